/*
 * Resamples 16-bit clips into a float mix, turns that mix back into 16-bit samples, and stores
 * samples as a WAV file. MixClip converts seconds to a frame position and hands over to
 * MixSamples, which adds to what the buffer already holds, so several sounds can share one buffer
 * that must start out zeroed. Sums may pass full scale until ToInt16 clamps them. The writer
 * expects Open, Write, Close: it puts down a provisional header, counts the bytes written, then
 * seeks back to replace the header.
 */
#include "common/audio/SoftwareMix.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace nf::audio_detail {

void MixClip(const AudioClip& clip, double startSeconds, bool loop, float gain, int outChannels,
             std::span<float> out) {
    if (clip.sampleRate <= 0 || clip.channels <= 0) return;  // (a streamed clip is mixed from its feed)
    MixSamples(clip.samples.data(), clip.samples.size() / std::size_t(clip.channels), clip.channels,
               clip.sampleRate, std::max(0.0, startSeconds) * clip.sampleRate, loop, gain, outChannels, out);
}

void MixSamples(const int16_t* s, std::size_t frames, int inChannels, int rate, double startFrame, bool loop,
                float gain, int outChannels, std::span<float> out) {
    if (frames == 0 || rate <= 0 || gain == 0.0f) return;
    // Source frames advanced per output frame: a 22050 Hz clip gives 0.5, so every second output
    // frame lies halfway between two source frames.
    const double step = double(rate) / kMixRate;
    const double length = double(frames);
    const float scale = gain / 32768.0f;
    double position = std::max(0.0, startFrame);
    if (loop) position = std::fmod(position, length);
    const std::size_t outFrames = out.size() / outChannels;
    for (std::size_t k = 0; k < outFrames; ++k, position += step) {
        if (position >= length) {
            if (!loop) break;
            // A remainder rather than one subtraction, because a step may be longer than a tiny
            // clip: position 5.0 in a clip of 2 frames becomes 1.0.
            position = std::fmod(position, length);
        }
        std::size_t i = std::size_t(position);
        float t = float(position - double(i));
        // The frame after the last one is the first again when looping, silence otherwise.
        std::size_t next = i + 1 < frames ? i + 1 : (loop ? 0 : frames);
        // The index `frames` stands for silence, so the last frame of a clip that does not loop
        // fades towards zero instead of reading past the array.
        auto sample = [&](std::size_t frame, int channel) -> float {
            return frame < frames ? float(s[frame * inChannels + channel]) : 0.0f;
        };
        float left = sample(i, 0) + (sample(next, 0) - sample(i, 0)) * t;
        float right = left;
        if (inChannels == 2) right = sample(i, 1) + (sample(next, 1) - sample(i, 1)) * t;
        if (outChannels == 2) {
            out[2 * k] += left * scale;
            out[2 * k + 1] += right * scale;
        } else {
            out[k] += 0.5f * (left + right) * scale;
        }
    }
}

void ToInt16(std::span<const float> in, std::span<int16_t> out) {
    std::size_t n = std::min(in.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Clamping before scaling keeps the result within -32767 to 32767, so the narrowing cast
        // below cannot wrap.
        float v = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = int16_t(std::lround(v));
    }
}

namespace {

void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

void MakeHeader(std::uint8_t* h, int channels, int sampleRate, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data.
    PutLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);  // PCM
    PutLe16(h + 22, std::uint32_t(channels));
    PutLe32(h + 24, std::uint32_t(sampleRate));
    PutLe32(h + 28, std::uint32_t(sampleRate * channels * 2));
    PutLe16(h + 32, std::uint32_t(channels * 2));
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes);
}

constexpr std::size_t kHeaderBytes = 44;
// RIFF sizes are 32-bit; longer captures stop growing rather than write a broken file.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 64;

}  // namespace

WavWriter::~WavWriter() { Close(nullptr); }

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, std::string* error) {
    Close(nullptr);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        if (error) *error = path + ": cannot create file (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = path;
    dataBytes_ = 0;
    failed_ = false;
    std::uint8_t header[kHeaderBytes];
    MakeHeader(header, channels, sampleRate, 0);
    // A failed header write does not fail Open; it is remembered in failed_, which makes Write do
    // nothing and Close return false.
    if (std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes) failed_ = true;
    channels_ = channels;
    sampleRate_ = sampleRate;
    return true;
}

void WavWriter::Write(std::span<const int16_t> samples) {
    if (!file_ || failed_ || samples.empty()) return;
    // The block is refused whole and the failure sticks, so no later, smaller block can follow a
    // gap.
    if (dataBytes_ + samples.size() * 2 > kMaxDataBytes) {
        failed_ = true;
        return;
    }
    std::uint8_t bytes[4096];
    std::size_t i = 0;
    while (i < samples.size()) {
        std::size_t n = std::min(samples.size() - i, sizeof bytes / 2);
        for (std::size_t j = 0; j < n; ++j) PutLe16(bytes + 2 * j, std::uint16_t(samples[i + j]));
        if (std::fwrite(bytes, 1, n * 2, file_) != n * 2) {
            failed_ = true;
            return;
        }
        i += n;
    }
    // Counted only once the whole block is out; after a write error the header covers just the
    // complete blocks before it.
    dataBytes_ += samples.size() * 2;
}

bool WavWriter::Close(std::string* error) {
    if (!file_) return true;
    std::uint8_t header[kHeaderBytes];
    MakeHeader(header, channels_, sampleRate_, std::uint32_t(dataBytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes)
        failed_ = true;
    // Buffered data may only reach the disk here, so a full disk can first show up as a failed
    // fclose.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_ && error) *error = path_ + ": could not write the whole capture";
    return !failed_;
}

}  // namespace nf::audio_detail
