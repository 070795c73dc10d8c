// Sprite atlas definitions, read without their picture.
#include "FuzzSupport.h"
#include "common/sprite/SpriteCollection.h"

// Parses the input as an atlas definition with no picture, then looks up each sprite of a sheet
// that parsed by its own name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::fuzz::QuietLog();
    std::string error;
    auto sheet =
        nf::SpriteSheet::Parse(std::string(nf::fuzz::AsText(data, size)), "fuzz.json", nullptr, error);
    if (sheet)
        for (const auto& s : sheet->sprites) (void)sheet->Find(s.name);
    return 0;
}
