#include "common/audio/StreamFeed.h"

#include <algorithm>

namespace nf::audio_detail {

namespace {
constexpr std::size_t kDecodeStep = 4096;  // frames per call into the decoder
}

StreamFeed::StreamFeed(std::unique_ptr<AudioStream> reader, int channels, bool loop)
    : reader_(std::move(reader)), channels_(channels), loop_(loop) {}

void StreamFeed::DecodeTo(std::uint64_t to) {
    const std::size_t ch = std::size_t(channels_);
    bool rewound = false;  // a sound with nothing in it must not spin here
    while (!ended_ && decodedTo() < to) {
        const std::size_t at = window_.size();
        window_.resize(at + kDecodeStep * ch);
        const std::size_t got = reader_->Read(window_.data() + at, kDecodeStep);
        window_.resize(at + got * ch);
        if (got > 0) {
            rewound = false;
            continue;
        }
        if (!reader_->ended()) return;  // nothing ready yet; more comes later
        if (!loop_ || rewound || !reader_->Rewind()) {
            ended_ = true;
            return;
        }
        rewound = true;
    }
}

std::span<const int16_t> StreamFeed::Get(std::uint64_t from, std::size_t count) {
    const std::size_t ch = std::size_t(channels_);
    from = std::max(from, start_);
    // Frames far ahead of what is kept (a capture started late) are decoded and dropped on the way.
    while (!ended_ && decodedTo() < from) {
        const std::uint64_t was = decodedTo();
        DecodeTo(std::min<std::uint64_t>(from, was + 16 * kDecodeStep));
        Forget(std::min<std::uint64_t>(from, decodedTo()));
        if (decodedTo() == was) break;  // nothing ready yet
    }
    DecodeTo(from + count);
    if (decodedTo() <= from) return {};
    const std::size_t offset = head_ + std::size_t(from - start_) * ch;
    const std::size_t frames = std::min<std::uint64_t>(count, decodedTo() - from);
    return {window_.data() + offset, frames * ch};
}

void StreamFeed::Forget(std::uint64_t before) {
    const std::size_t ch = std::size_t(channels_);
    before = std::min(before, decodedTo());
    if (before <= start_) return;
    head_ += std::size_t(before - start_) * ch;
    start_ = before;
    // Moved down only now and then, so forgetting stays cheap.
    if (head_ >= 32 * kDecodeStep * ch || head_ * 2 >= window_.size()) {
        window_.erase(window_.begin(), window_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
}

}  // namespace nf::audio_detail
