// A hint must show on every net a child can meet: the flash stands out from the face's resting colour by
// at least 3:1, on each colour of the table and on the grey of puzzles with distractors.
#include <gtest/gtest.h>

#include <algorithm>

#include "folding/Shape.h"
#include "folding/ShapeSettings.h"

namespace nf {
namespace {

TEST(FlashColorTest, EveryRestingColourFlashesToAClearlyDifferentColour) {
    std::vector<std::pair<std::string, Color>> resting;
    for (std::size_t i = 0; i < ShapeSettings::colors().size(); ++i)
        resting.push_back({ShapeSettings::names()[i], ShapeSettings::colors()[i]});
    resting.push_back({"grey of a distractor puzzle", Shape().greyColor});
    for (const auto& [name, colour] : resting) {
        Color flash = ShapeSettings::FlashColor(colour);
        EXPECT_GE(ShapeSettings::Contrast(flash, colour), 3.0f) << name;
    }
}

// The blink runs from the flash colour back to the resting one; halfway it must still read as a bright
// colour, never as olive, brown or grey (yellow blinking through deep blue looked olive).
TEST(FlashColorTest, TheBlinkBackToAColourNeverPassesThroughAMuddyOne) {
    auto chroma = [](Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    auto brightness = [](Color c) { return std::max({c.r, c.g, c.b}); };
    for (std::size_t i = 0; i < ShapeSettings::colors().size(); ++i) {
        const Color colour = ShapeSettings::colors()[i];
        if (chroma(colour) < 0.3f) continue;  // white: any blink of it is a tint or a shade of blue
        const Color flash = ShapeSettings::FlashColor(colour);
        const Color halfway{(colour.r + flash.r) / 2, (colour.g + flash.g) / 2, (colour.b + flash.b) / 2, 1};
        const bool tint = brightness(halfway) >= brightness(colour);
        EXPECT_TRUE(tint || chroma(halfway) >= 0.3f) << ShapeSettings::names()[i] << " blinks through "
                                                     << halfway.r << ", " << halfway.g << ", " << halfway.b;
    }
}

TEST(FlashColorTest, ContrastRunsFromOneForEqualColoursToTwentyOneForBlackAndWhite) {
    EXPECT_NEAR(ShapeSettings::Contrast({0.3f, 0.5f, 0.7f, 1}, {0.3f, 0.5f, 0.7f, 1}), 1.0f, 1e-5f);
    EXPECT_NEAR(ShapeSettings::Contrast({0, 0, 0, 1}, {1, 1, 1, 1}), 21.0f, 1e-3f);
    EXPECT_NEAR(ShapeSettings::Contrast({1, 1, 1, 1}, {0, 0, 0, 1}), 21.0f, 1e-3f) << "either order";
}

}  // namespace
}  // namespace nf
