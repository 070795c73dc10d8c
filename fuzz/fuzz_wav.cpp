// WAV clips, decoded from memory as on a phone.
#include <vector>

#include "FuzzSupport.h"
#include "common/audio/AudioClip.h"
#include "common/audio/ClipDecoders.h"

// Decodes the same bytes twice, directly with the WAV decoder and through AudioClip::Decode under
// a .wav name, and ignores whether either one succeeds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::fuzz::QuietLog();
    nf::AudioClip clip;
    std::string what;
    nf::audio_detail::DecodeWav(data, size, clip, what);
    std::string error;
    (void)nf::AudioClip::Decode("fuzz.wav", std::vector<std::uint8_t>(data, data + size), &error);
    return 0;
}
