// A sound: 16-bit PCM, mono or stereo, shared by every voice that plays it. Short ones (voices, effects)
// are decoded whole; long ones (music) are streamed: decoded a little ahead of what plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioStream.h"

namespace nf {

struct AudioClip {
    std::string name;              // the asset name: the file name without folder and extension
    int sampleRate = 0;            // frames per second
    int channels = 0;              // 1 or 2
    std::vector<int16_t> samples;  // interleaved; the content must not change once the clip has played
    // A streamed clip has no samples: each voice reads `stream` as it plays, `streamFrames` long.
    std::shared_ptr<const AudioStreamSource> stream;
    std::size_t streamFrames = 0;

    bool isStreamed() const { return stream != nullptr; }
    std::size_t frameCount() const {
        return stream ? streamFrames : channels > 0 ? samples.size() / channels : 0;
    }
    // Seconds.
    float length() const { return sampleRate > 0 ? float(double(frameCount()) / sampleRate) : 0.0f; }

    // Ogg Vorbis or WAV (PCM 8- or 16-bit, or 32-bit float; mono or stereo), told apart by content.
    // Null on failure, with `error` (if given) naming the file and what is wrong with it.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path, std::string* error);
    // The same from bytes already in memory (Android assets); `source` is the file's path, used for the
    // clip's name and in errors.
    static std::shared_ptr<AudioClip> Decode(const std::string& source,
                                             const std::vector<std::uint8_t>& bytes, std::string* error);
    // An Ogg Vorbis file kept compressed and decoded as it plays (the music). Null on failure, like
    // LoadFile; the file's headers are checked here, so a broken one fails now, not when it plays.
    static std::shared_ptr<AudioClip> LoadStreamed(const std::string& path, std::string* error);
    // A clip over a stream of `frames` frames. Null when the rate or channel count is wrong, there are no
    // frames or there is no source.
    static std::shared_ptr<AudioClip> FromStream(std::string name, int sampleRate, int channels,
                                                 std::size_t frames,
                                                 std::shared_ptr<const AudioStreamSource> source);
    // Null when the rate is not positive, the channel count is not 1 or 2, or there is no whole frame.
    // A trailing partial frame is dropped.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples);
};

}  // namespace nf
