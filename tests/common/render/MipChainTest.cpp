// The smaller copies of a picture sampled when it is drawn small.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/render/MipChain.h"
#include "support/CaseName.h"

namespace nf {
namespace {

using Pixels = std::vector<std::uint8_t>;

// Pixels are four bytes each, packed row after row with no padding. `in` must hold exactly width *
// height * 4 bytes, since the function under test gets a bare pointer and the two sides.
struct HalveCase {
    const char* name;
    int width, height;
    Pixels in;
    // A side of 1 stays 1 instead of dropping to 0, so a 1 x 4 input gives 1 x 2 pixels, 8 bytes.
    Pixels expected;  // (width/2 or 1) x (height/2 or 1)
};

class HalveRgbaTest : public ::testing::TestWithParam<HalveCase> {};

TEST_P(HalveRgbaTest, EveryPixelIsTheRoundedMeanOfTheBlockItCovers) {
    const HalveCase& c = GetParam();
    Pixels out;
    HalveRgba(c.in.data(), c.width, c.height, out);
    // Comparing whole vectors checks the length too, so a result with a row too many or too few
    // fails even if its first bytes match.
    EXPECT_EQ(out, c.expected);
}

// In the first case green sums to 10 + 20 + 30 + 41 = 101, a mean of 25.25 that gives 25, while
// alpha sums to 10, a mean of 2.5 that gives 3. Four white pixels sum to 1020, which a byte can't
// hold, yet must still come out as 255.
INSTANTIATE_TEST_SUITE_P(Shapes, HalveRgbaTest,
                         ::testing::Values(
                             // Channels do not leak into each other, and a mean halfway rounds up.
                             HalveCase{"SquareBlockPerChannel",
                                       2,
                                       2,
                                       {0, 10, 255, 1, 0, 20, 255, 2, 1, 30, 255, 3, 1, 41, 255, 4},
                                       {1, 25, 255, 3}},
                             HalveCase{"FullWhiteStaysWhite", 2, 2, Pixels(16, 255), Pixels(4, 255)},
                             HalveCase{"WideRowOfBlocks",
                                       4,
                                       2,
                                       {10, 0, 0, 255, 20, 0, 0, 255, 100, 0, 0, 0, 200, 0, 0, 0,  //
                                        30, 0, 0, 255, 40, 0, 0, 255, 0,   0, 0, 0, 100, 0, 0, 0},
                                       {25, 0, 0, 255, 100, 0, 0, 0}},
                             // The odd last row and column are left out.
                             HalveCase{"OddSidesDropTheirLastLine",
                                       3,
                                       3,
                                       {4,  4,  4,  4,  8,  8,  8,  8,  99, 99, 99, 99,  //
                                        4,  4,  4,  4,  8,  8,  8,  8,  99, 99, 99, 99,  //
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99},
                                       {6, 6, 6, 6}},
                             HalveCase{"ColumnPairsAlongIt",
                                       1,
                                       4,
                                       {0, 0, 0, 0, 10, 10, 10, 11, 50, 0, 0, 0, 60, 0, 0, 0},
                                       {5, 5, 5, 6, 55, 0, 0, 0}},
                             HalveCase{"RowPairsAlongIt",
                                       4,
                                       1,
                                       {0, 0, 0, 0, 3, 3, 3, 3, 200, 0, 0, 0, 100, 0, 0, 0},
                                       {2, 2, 2, 2, 150, 0, 0, 0}},
                             HalveCase{"OnePixelStaysItself", 1, 1, {7, 8, 9, 10}, {7, 8, 9, 10}}),
                         test::CaseName());

TEST(MipLevelCount, CountsDownToOnePixelAlongTheLongerSide) {
    // The full-size picture counts as a level, so code that stores only the smaller copies needs
    // one fewer.
    EXPECT_EQ(MipLevelCount(1, 1), 1);
    // 4096 takes 12 halvings to reach 1, plus the full size; the shorter side gets to 1 a step
    // sooner and waits there.
    EXPECT_EQ(MipLevelCount(4096, 2048), 13);
    EXPECT_EQ(MipLevelCount(64, 64), 7);
    // Odd sides round down: 5 x 3, 2 x 1, 1 x 1. Rounding up would go 5, 3, 2, 1 and give 4.
    EXPECT_EQ(MipLevelCount(5, 3), 3);
}

}  // namespace
}  // namespace nf
