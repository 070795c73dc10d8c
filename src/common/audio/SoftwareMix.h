// The software side of audio: the mix that capture records (and that stands for what the null device
// would sound like), and the WAV file it goes into.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "common/audio/AudioClip.h"

namespace nf::audio_detail {

constexpr int kMixRate = 44100;

// Adds `clip`, starting `startSeconds` into it and scaled by `gain`, to `out`: interleaved frames at
// kMixRate with `outChannels` (1 or 2) channels. Resamples by linear interpolation; a looping clip wraps,
// otherwise the rest after its end stays as it was. Mono clips go to both channels, stereo ones are
// averaged for a mono mix.
void MixClip(const AudioClip& clip, double startSeconds, bool loop, float gain, int outChannels,
             std::span<float> out);

// The same over bare samples: `frames` interleaved frames at `rate`, from frame `startFrame` (fractional)
// on. A piece of a longer sound (a stream's window) is mixed with loop false: after its last frame, the
// mix stops.
void MixSamples(const int16_t* samples, std::size_t frames, int channels, int rate, double startFrame,
                bool loop, float gain, int outChannels, std::span<float> out);

// Full scale is 1.0; louder sums are clipped.
void ToInt16(std::span<const float> in, std::span<int16_t> out);

// A 16-bit PCM WAV written as it goes; the sizes in the header are filled in on Close.
class WavWriter {
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool Open(const std::string& path, int channels, int sampleRate, std::string* error);
    bool isOpen() const { return file_ != nullptr; }
    void Write(std::span<const int16_t> samples);
    // False (with the reason) when anything could not be written.
    bool Close(std::string* error);

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    int channels_ = 0;
    int sampleRate_ = 0;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace nf::audio_detail
