// One voice's view of a streamed clip: the frames decoded so far that someone still needs (the sound
// card's queue, the capture), numbered from the voice's start across loops, so a loop joins its end to its
// start without a gap and the capture hears exactly what was queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/audio/AudioStream.h"

namespace nf::audio_detail {

class StreamFeed {
  public:
    StreamFeed(std::unique_ptr<AudioStream> reader, int channels, bool loop);

    void setLoop(bool loop) { loop_ = loop; }
    // Up to `count` frames from frame `from` on (interleaved samples), decoding as far as needed; fewer
    // at the end, or when the sound is not ready yet. Valid until the next call. Frames already forgotten
    // are not there any more: the result then starts at the first one kept.
    std::span<const int16_t> Get(std::uint64_t from, std::size_t count);
    // Nobody needs the frames before this one any more.
    void Forget(std::uint64_t before);
    // The sound has ended (and does not loop): no frame at or after end() will come.
    bool ended() const { return ended_; }
    std::uint64_t end() const { return decodedTo(); }
    // The first frame still kept.
    std::uint64_t first() const { return start_; }

  private:
    std::uint64_t decodedTo() const { return start_ + (window_.size() - head_) / std::size_t(channels_); }
    // Decodes on until `to` or until the reader has nothing ready.
    void DecodeTo(std::uint64_t to);

    std::unique_ptr<AudioStream> reader_;
    int channels_;
    bool loop_;
    bool ended_ = false;
    std::uint64_t start_ = 0;      // frame number of the first frame kept, window_[head_]
    std::vector<int16_t> window_;  // decoded frames; those before head_ are forgotten
    std::size_t head_ = 0;
};

}  // namespace nf::audio_detail
