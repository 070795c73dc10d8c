/*
 * Builds sound clips from files, from bytes in memory, from ready samples or from a stream source.
 * A file is first read whole into memory; then Decode picks a decoder by the leading bytes and
 * fills in PCM, while LoadStreamed hands the compressed bytes to a source that decodes them later.
 * Failures come back as a null clip, and the loading paths also put a message starting with the
 * path into the caller's optional error string.
 */
#include "common/audio/AudioClip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/audio/ClipDecoders.h"

namespace nf {

namespace {

// Returns false in every case, so a bool function can report and leave in one statement; those
// returning a clip call it and then return nullptr.
bool Fail(std::string* error, const std::string& source, const std::string& what) {
    if (error) *error = source + ": " + what;
    return false;
}

// The size is checked before the compare, so input shorter than the tag is a plain mismatch and
// nothing is read past the end.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::size_t offset, const char* tag) {
    std::size_t n = std::strlen(tag);
    return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, tag, n) == 0;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Fail(error, path, std::string("cannot open file (") + std::strerror(errno) + ")");
    // Sized to the file up front: a streamed clip keeps these bytes as long as it lives, and growing the
    // vector chunk by chunk would leave up to twice the file's size allocated.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);  // fails for a folder
    // Only a hint: when the size is unknown or 1 GiB and up, nothing is reserved and the loop
    // below still reads to the end.
    if (!ec && size < (std::uintmax_t(1) << 30)) bytes.reserve(std::size_t(size));
    std::uint8_t buffer[64 * 1024];
    std::size_t n;
    // fread gives 0 both at the end of the file and on an error; ferror below tells them apart.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    bytes.shrink_to_fit();
    int readErrno = std::ferror(file) ? errno : 0;
    // Closed only after errno was saved, since fclose may overwrite it.
    std::fclose(file);
    if (readErrno != 0)
        return Fail(error, path, std::string("cannot read file (") + std::strerror(readErrno) + ")");
    return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return nullptr;
    return Decode(path, bytes, error);
}

std::shared_ptr<AudioClip> AudioClip::LoadStreamed(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return nullptr;
    if (bytes.empty()) {
        Fail(error, path, "file is empty");
        return nullptr;
    }
    if (!StartsWith(bytes, 0, "OggS")) {
        Fail(error, path, "not an Ogg Vorbis file (only those are streamed)");
        return nullptr;
    }
    std::string what;
    int rate = 0, channels = 0;
    std::size_t frames = 0;
    // The bytes are moved into the source and must not be used here afterwards.
    auto source = audio_detail::OggStreamSource(std::move(bytes), rate, channels, frames, what);
    if (source && frames == 0) what = "holds no sound (zero samples)";
    auto clip = source && frames > 0 ? FromStream(std::filesystem::path(path).stem().string(), rate, channels,
                                                  frames, std::move(source))
                                     : nullptr;
    // The fallback text covers a failure that left no reason, such as FromStream refusing the rate
    // or channel count.
    if (!clip) Fail(error, path, what.empty() ? "cannot be streamed" : what);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromStream(std::string name, int sampleRate, int channels,
                                                 std::size_t frames,
                                                 std::shared_ptr<const AudioStreamSource> source) {
    if (sampleRate <= 0 || (channels != 1 && channels != 2) || frames == 0 || !source) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    // Setting the stream is what makes isStreamed() true and frameCount() use streamFrames instead
    // of the empty samples.
    clip->stream = std::move(source);
    clip->streamFrames = frames;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Decode(const std::string& source,
                                             const std::vector<std::uint8_t>& bytes, std::string* error) {
    if (bytes.empty()) {
        Fail(error, source, "file is empty");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    // "music/theme.ogg" becomes "theme", so files of the same name in different folders share a
    // clip name.
    clip->name = std::filesystem::path(source).stem().string();
    std::string what;
    bool ok;
    if (StartsWith(bytes, 0, "RIFF")) {
        ok = audio_detail::DecodeWav(bytes.data(), bytes.size(), *clip, what);
    } else if (StartsWith(bytes, 0, "OggS")) {
        ok = audio_detail::DecodeOgg(bytes.data(), bytes.size(), *clip, what);
    } else {
        ok = false;
        what = "not an Ogg Vorbis or WAV file";
    }
    // A file can decode without error and still hold no frames; AudioDevice::Play would refuse
    // such a clip, so it fails here with a reason.
    if (ok && clip->frameCount() == 0) {
        ok = false;
        what = "holds no sound (zero samples)";
    }
    if (!ok) {
        Fail(error, source, what);
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples) {
    if (sampleRate <= 0 || (channels != 1 && channels != 2)) return nullptr;
    // Seven stereo samples become 7 - 7 % 2 = 6, three whole frames. The channel check above must
    // come first, as it rules out a division by zero.
    samples.resize(samples.size() - samples.size() % channels);
    if (samples.empty()) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    clip->samples = std::move(samples);
    return clip;
}

}  // namespace nf
