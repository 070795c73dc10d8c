// A hint must show on every net a child can meet: the flash stands out from the face's resting colour by
// at least 3:1, on each colour of the table and on the grey of puzzles with distractors.
#include <gtest/gtest.h>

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

TEST(FlashColorTest, ContrastRunsFromOneForEqualColoursToTwentyOneForBlackAndWhite) {
    EXPECT_NEAR(ShapeSettings::Contrast({0.3f, 0.5f, 0.7f, 1}, {0.3f, 0.5f, 0.7f, 1}), 1.0f, 1e-5f);
    EXPECT_NEAR(ShapeSettings::Contrast({0, 0, 0, 1}, {1, 1, 1, 1}), 21.0f, 1e-3f);
    EXPECT_NEAR(ShapeSettings::Contrast({1, 1, 1, 1}, {0, 0, 0, 1}), 21.0f, 1e-3f) << "either order";
}

}  // namespace
}  // namespace nf
