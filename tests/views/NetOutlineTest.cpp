// Every net stands out from the table it lies on: a dark line rings each face, so a child sees the grey
// nets of a puzzle with distractors (grey on the light table) as clearly as the coloured ones. Measured on
// real frames of the shipped puzzles inside the level, on a phone's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/render/Camera.h"
#include "folding/Shape.h"
#include "folding/ShapeSettings.h"
#include "progress/GameData.h"
#include "support/CaseName.h"
#include "support/Offscreen.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {
namespace {

struct Frame {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    Color At(int x, int y) const {
        const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
};

// How far apart two pixels are: the largest difference of a channel, 0 to 255.
int Distance(Color a, Color b) {
    return int(
        std::lround(255 * std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)})));
}

// Walks from a point inside a net outwards along a screen row, over the lines between its faces, to the
// table beyond its edge: the first run of pixels of one colour that is not the net's own. Gives the
// table's colour there and how many pixels of the net's rim just before it stand out from the table by
// `contrast` or more; false when the walk never reaches the table.
bool MeasureRim(const Frame& f, Vec2 inside, int step, float contrast, Color& table, int& rimPixels,
                float& bestContrast) {
    const int y = int(inside.y);
    const Color face = f.At(int(inside.x), y);
    const int run = 6;
    for (int x = int(inside.x); x + step * run >= 0 && x + step * run < f.width; x += step) {
        const Color first = f.At(x, y);
        if (Distance(first, face) <= 4) continue;
        bool plain = true;
        for (int k = 1; k < run && plain; ++k) plain = Distance(first, f.At(x + step * k, y)) <= 2;
        if (!plain) continue;
        table = first;
        rimPixels = 0;
        bestContrast = 1;
        for (int k = 1; k <= 12; ++k) {
            const int at = x - step * k;
            const float c = ShapeSettings::Contrast(table, f.At(at, y));
            bestContrast = std::max(bestContrast, c);
            if (c >= contrast) ++rimPixels;
        }
        return true;
    }
    return false;
}

struct RimCase {
    const char* name;
    int level, subLevel;
    bool grey;  // the puzzle starts every net grey
};
const RimCase kCases[] = {
    {"GreyNetsOfADistractorPuzzle", 7, 1, true},
    {"ColouredNetsOfABuilding", 3, 1, false},
};

class NetOutlineTest : public ::testing::TestWithParam<RimCase> {};

TEST_P(NetOutlineTest, EveryNetIsRingedByALineThatStandsOutFromTheTable) {
    const RimCase c = GetParam();
    std::string reason;
    auto platform = test::MakeOffscreenPlatform(2400, 1080, &reason);
    if (!platform) GTEST_SKIP() << reason;
    World world;
    test::LogCapture quiet;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize(platform->drawableSize());
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    GameData::levelIndex = c.level - 1;
    GameData::subLevelIndex = c.subLevel - 1;
    ASSERT_TRUE(world.scenes().LoadSceneNow("level"));
    // Until the level has faded in and the nets lie at their starting places.
    for (int i = 0; i < 90; ++i) world.Frame(1.0f / 60.0f);
    auto* view = world.FindObjectOfType<MultiShapeLevelView>();
    ASSERT_TRUE(view);
    view->CancelFlashing();
    world.Frame(1.0f / 60.0f);
    platform->Render(world);
    Frame f;
    ASSERT_TRUE(platform->ReadPixels(f.rgba, f.width, f.height));
    GameObject* eye = world.FindWithTag("FoldingCamera");
    ASSERT_TRUE(eye);
    const Camera& cam = *eye->GetComponent<Camera>();

    int measured = 0;
    for (auto& v : view->shapeViews) {
        Shape* net = v ? v->netShape.get() : nullptr;
        if (!net || !net->baseFold) continue;
        SCOPED_TRACE(net->gameObject().path());
        EXPECT_EQ(net->startGrey, c.grey);
        const Vec2 centre(cam.WorldToScreenPoint(net->baseFold->transform().position()));
        for (int step : {-1, 1}) {
            Color table;
            int rim = 0;
            float best = 1;
            ASSERT_TRUE(MeasureRim(f, centre, step, 3.0f, table, rim, best))
                << "no table beside the net at row " << int(centre.y);
            EXPECT_GE(rim, 3) << rim << " px; the net's edge towards "
                              << (step < 0 ? "the left" : "the right")
                              << " stands out from the table by at most " << best << ":1";
            ++measured;
        }
    }
    EXPECT_GE(measured, 4) << "every net of the puzzle measured on both sides";
    GameData::paused = true;
}

INSTANTIATE_TEST_SUITE_P(Shipped, NetOutlineTest, ::testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace nf
