// Sounds and files made on the spot for the audio tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"

namespace nf::test {

// A sine tone; with two channels the right one can be silent to tell the sides apart.
inline std::shared_ptr<AudioClip> Tone(int rate, int channels, double seconds, double hz, double amplitude,
                                       bool rightSilent = false) {
    std::size_t frames = std::size_t(std::llround(seconds * rate));
    std::vector<int16_t> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        auto v = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * double(i) / rate)));
        for (int c = 0; c < channels; ++c) s[i * channels + c] = (c == 1 && rightSilent) ? int16_t(0) : v;
    }
    return AudioClip::FromSamples("tone", rate, channels, std::move(s));
}

// A streamed clip read to its end into an ordinary one (null when its stream cannot be opened).
inline std::shared_ptr<AudioClip> DecodedWhole(const AudioClip& clip) {
    if (!clip.isStreamed()) return std::make_shared<AudioClip>(clip);
    std::unique_ptr<AudioStream> reader = clip.stream->Open(nullptr);
    if (!reader) return nullptr;
    std::vector<int16_t> samples;
    std::vector<int16_t> chunk(4096 * std::size_t(clip.channels));
    while (std::size_t got = reader->Read(chunk.data(), 4096))
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got * clip.channels));
    return AudioClip::FromSamples(clip.name, clip.sampleRate, clip.channels, std::move(samples));
}

// Root mean square of one channel (or all with -1), as a fraction of full scale.
inline double Rms(const AudioClip& clip, int channel = -1, std::size_t firstFrame = 0,
                  std::size_t endFrame = SIZE_MAX) {
    if (clip.isStreamed()) {
        auto whole = DecodedWhole(clip);
        return whole ? Rms(*whole, channel, firstFrame, endFrame) : 0.0;
    }
    endFrame = std::min(endFrame, clip.samples.size() / std::size_t(std::max(clip.channels, 1)));
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t f = firstFrame; f < endFrame; ++f) {
        for (int c = 0; c < clip.channels; ++c) {
            if (channel >= 0 && c != channel) continue;
            double v = clip.samples[f * clip.channels + c] / 32768.0;
            sum += v * v;
            ++n;
        }
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A WAV file of any (even invalid) format around the given sample bytes. `extraChunk` goes before the
// data chunk; `declaredData` overrides the data chunk's size field.
struct WavLayout {
    std::uint16_t tag = 1;
    int channels = 1;
    std::uint32_t rate = 8000;
    int bits = 16;
    bool extensible = false;
    std::vector<std::uint8_t> extraChunk = {};
    std::int64_t declaredData = -1;
};

inline std::vector<std::uint8_t> WavBytes(const WavLayout& w, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> fmt;
    int align = w.channels * w.bits / 8;
    PutLe(fmt, w.extensible ? 0xFFFEu : w.tag, 2);
    PutLe(fmt, std::uint32_t(w.channels), 2);
    PutLe(fmt, w.rate, 4);
    PutLe(fmt, w.rate * std::uint32_t(align), 4);
    PutLe(fmt, std::uint32_t(align), 2);
    PutLe(fmt, std::uint32_t(w.bits), 2);
    if (w.extensible) {
        PutLe(fmt, 22, 2);                         // extension size
        PutLe(fmt, std::uint32_t(w.bits), 2);      // valid bits
        PutLe(fmt, w.channels == 2 ? 3u : 4u, 4);  // speaker mask
        PutLe(fmt, w.tag, 2);                      // sub-format GUID, whose first two bytes matter
        for (int i = 0; i < 14; ++i) fmt.push_back(std::uint8_t(i));
    }
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutLe(out, std::uint32_t(fmt.size()), 4);
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), w.extraChunk.begin(), w.extraChunk.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, w.declaredData >= 0 ? std::uint32_t(w.declaredData) : std::uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t riff = std::uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(riff >> (8 * i));
    return out;
}

inline std::vector<std::uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (int16_t s : samples) PutLe(out, std::uint16_t(s), 2);
    return out;
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A fresh folder per test, removed afterwards.
class AudioFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() / ("netfold_audio_" + std::to_string(getpid())) / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::filesystem::remove(dir_.parent_path(), ignored);  // only once empty
    }
    std::string Path(const std::string& file) const { return (dir_ / file).string(); }

    std::filesystem::path dir_;
};

}  // namespace nf::test
