// The decoders behind AudioClip::Decode. Each fills `clip` (rate, channels, samples) or says in `what`
// what is wrong with the data; the caller adds the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"

namespace nf::audio_detail {

bool DecodeWav(const std::uint8_t* data, std::size_t size, AudioClip& clip, std::string& what);
// The most memory the Ogg decoder may hold for one clip. The game's clips need about 200 KB (codebook
// and transform tables); a damaged setup header can claim 256 codebooks of 16 million entries each.
inline constexpr std::size_t kOggDecoderMemoryLimit = std::size_t(4) << 20;

bool DecodeOgg(const std::uint8_t* data, std::size_t size, AudioClip& clip, std::string& what,
               std::size_t memoryLimit = kOggDecoderMemoryLimit);
// Keeps an Ogg Vorbis file's bytes and decodes them as they play, each reader on its own decoder (held to
// kOggDecoderMemoryLimit). The headers are checked now: null, with `what`, when they are broken.
std::shared_ptr<const AudioStreamSource> OggStreamSource(std::vector<std::uint8_t> bytes, int& rate,
                                                         int& channels, std::size_t& frames,
                                                         std::string& what);

}  // namespace nf::audio_detail
