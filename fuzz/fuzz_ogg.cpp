// Ogg Vorbis clips, decoded from memory as on a phone: whole (voices, effects) and streamed (music: read
// in pieces, then rewound for the loop, by two voices at once).
#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "common/audio/AudioClip.h"
#include "common/audio/AudioStream.h"
#include "common/audio/ClipDecoders.h"

namespace {

// Reads up to `limit` frames in pieces of varied size; a damaged file may claim any length.
void ReadSome(nf::AudioStream& stream, int channels, std::size_t limit) {
    std::vector<int16_t> buffer(4096 * std::size_t(channels));
    std::size_t got = 0, piece = 1;
    while (got < limit && !stream.ended()) {
        const std::size_t n = stream.Read(buffer.data(), std::min<std::size_t>(piece, 4096));
        got += n;
        piece = piece * 3 % 4093 + 1;
        if (n == 0 && !stream.ended()) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::fuzz::QuietLog();
    nf::AudioClip clip;
    std::string what;
    nf::audio_detail::DecodeOgg(data, size, clip, what);
    std::string error;
    (void)nf::AudioClip::Decode("fuzz.ogg", std::vector<std::uint8_t>(data, data + size), &error);

    int rate = 0, channels = 0;
    std::size_t frames = 0;
    auto source = nf::audio_detail::OggStreamSource(std::vector<std::uint8_t>(data, data + size), rate,
                                                    channels, frames, what);
    if (!source || channels < 1 || channels > 2) return 0;
    auto first = source->Open(&error);
    auto second = source->Open(&error);
    if (!first || !second) return 0;
    ReadSome(*first, channels, 50000);
    ReadSome(*second, channels, 1000);
    if (first->Rewind()) ReadSome(*first, channels, 20000);
    return 0;
}
