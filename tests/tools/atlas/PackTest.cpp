// The atlas packer puts every picture of a collection into one picture as small as it can be, which is
// what a collection costs in memory once decoded on a tablet.
#include <gtest/gtest.h>

#include <algorithm>

#include "atlas/Pack.h"
#include "support/CaseName.h"

namespace nf {
namespace {

struct PackCase {
    const char* name;
    std::vector<atlas::Size> pictures;
    // The packed atlas may be at most this much larger than the least it could be: the padded pictures'
    // area, or the widest by the tallest.
    double slack;
};

std::vector<atlas::Size> Repeat(atlas::Size s, int n) { return std::vector<atlas::Size>(std::size_t(n), s); }

std::vector<atlas::Size> BackdropAndButtons() {
    std::vector<atlas::Size> p = {{3600, 540}, {1120, 640}, {1120, 640}, {480, 220}, {300, 300}};
    for (int i = 0; i < 8; ++i) p.push_back({256, 256});
    return p;
}

class AtlasPackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(AtlasPackTest, EveryPictureFitsWithItsPaddingInAnAtlasNoBiggerThanNeeded) {
    const PackCase& c = GetParam();
    const int padding = 2;
    int w = 0, h = 0;
    std::string error;
    const std::vector<atlas::Placement> at = atlas::Pack(c.pictures, padding, w, h, &error);
    ASSERT_EQ(at.size(), c.pictures.size()) << error;
    EXPECT_LE(std::max(w, h), atlas::kMaxAtlasSide);
    EXPECT_EQ(w % atlas::kSideStep, 0);
    EXPECT_EQ(h % atlas::kSideStep, 0);

    double padded = 0;
    int widest = 0, tallest = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const atlas::Size& p = c.pictures[i];
        padded += double(p.width + 2 * padding) * double(p.height + 2 * padding);
        widest = std::max(widest, p.width + 2 * padding);
        tallest = std::max(tallest, p.height + 2 * padding);
        // The padding is there to repeat the picture's edge into, inside the atlas.
        EXPECT_GE(at[i].x, padding) << "picture " << i;
        EXPECT_GE(at[i].y, padding) << "picture " << i;
        EXPECT_LE(at[i].x + p.width + padding, w) << "picture " << i;
        EXPECT_LE(at[i].y + p.height + padding, h) << "picture " << i;
        for (std::size_t j = 0; j < i; ++j) {
            const atlas::Size& q = c.pictures[j];
            const bool apart = at[i].x + p.width + padding <= at[j].x - padding ||
                               at[j].x + q.width + padding <= at[i].x - padding ||
                               at[i].y + p.height + padding <= at[j].y - padding ||
                               at[j].y + q.height + padding <= at[i].y - padding;
            EXPECT_TRUE(apart) << "pictures " << j << " and " << i << " overlap";
        }
    }
    const double least = std::max(padded, double(widest) * double(tallest));
    EXPECT_LE(double(w) * double(h), least * c.slack) << w << "x" << h;
}

INSTANTIATE_TEST_SUITE_P(
    Collections, AtlasPackTest,
    ::testing::Values(
        // A power-of-two atlas would be 8192x4096 (eight times the pictures) for a 4800-wide backdrop.
        PackCase{"AWideBackdropWithButtons", BackdropAndButtons(), 1.35},
        PackCase{"ThreeHelpSlides", Repeat({1280, 760}, 3), 1.05},
        PackCase{"ManyButtons", Repeat({256, 256}, 42), 1.15}, PackCase{"OnePicture", {{32, 32}}, 1.3},
        PackCase{
            "PicturesOfEverySize", {{700, 20}, {20, 700}, {333, 333}, {64, 900}, {5, 5}, {1000, 180}}, 1.2}),
    test::CaseName());

TEST(AtlasPackFailureTest, PicturesThatCannotFitAreReportedNotCut) {
    int w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(atlas::Pack({{atlas::kMaxAtlasSide, 100}}, 2, w, h, &error).empty());
    EXPECT_NE(error.find("wider than"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(atlas::Pack(Repeat({3000, 3000}, 2), 2, w, h, &error).empty());
    EXPECT_NE(error.find("do not fit"), std::string::npos) << error;
    error.clear();
    EXPECT_TRUE(atlas::Pack({}, 2, w, h, &error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nf
