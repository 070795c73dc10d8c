// The decoders behind AudioClip::Decode. Each fills `clip` (rate, channels, samples) or says in `what`
// what is wrong with the data; the caller adds the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/audio/AudioClip.h"

namespace nf::audio_detail {

bool DecodeWav(const std::uint8_t* data, std::size_t size, AudioClip& clip, std::string& what);
bool DecodeOgg(const std::uint8_t* data, std::size_t size, AudioClip& clip, std::string& what);

}  // namespace nf::audio_detail
