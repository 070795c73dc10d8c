// Sounds decoded as they play instead of all at once: the music tracks (kept compressed, a few hundred
// kilobytes instead of ten megabytes of PCM each) and a movie's sound (decoded beside its pictures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nf {

// One reader of a streamed sound: 16-bit frames in order, interleaved with the clip's channel count.
class AudioStream {
  public:
    virtual ~AudioStream() = default;
    // Up to `frames` frames into `out`. Fewer (even none) when no more is ready yet; ended() says whether
    // more will come.
    virtual std::size_t Read(int16_t* out, std::size_t frames) = 0;
    virtual bool ended() const = 0;
    // Back to the first frame, for a loop. False when the sound cannot go back (it then plays once).
    virtual bool Rewind() = 0;
};

// What a streamed clip keeps: every voice that plays it opens a reader of its own.
class AudioStreamSource {
  public:
    virtual ~AudioStreamSource() = default;
    // Null, with the reason, when the sound cannot be read (any more).
    virtual std::unique_ptr<AudioStream> Open(std::string* error) const = 0;
};

}  // namespace nf
