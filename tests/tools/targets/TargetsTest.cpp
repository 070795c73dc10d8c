// Every scene we ship suits small fingers: on a 6.5-inch phone each thing a child touches (net faces as
// they start, finished shapes, library slots, buttons) is at least 9 mm across, on a 10-inch tablet 15 mm.
// Scenes join by being shipped: every scene file in assets/scenes and the build's content/scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "targets/Targets.h"

namespace nf {
namespace {

std::vector<std::string> SceneFolders() {
    return {std::string(NETFOLD_CONTENT_DIR) + "/scenes", std::string(NETFOLD_ASSET_DIR) + "/scenes"};
}

std::vector<std::string> ShippedScenes() {
    std::set<std::string> names;
    for (const std::string& f : SceneFolders())
        if (std::filesystem::is_directory(f))
            for (auto& e : std::filesystem::directory_iterator(f))
                if (e.path().extension() == ".json") names.insert(e.path().stem().string());
    return {names.begin(), names.end()};
}

// Scenes whose smallest target is still below the mark, each with what is too small; the list may only
// shrink (a listed scene that has grown big enough fails here until it is taken off).
const std::set<std::string> kStillTooSmall = {
    "Fold Sandbox",  // the pyramid's triangles and the brick's ends, with four nets on one table
    "Level 2-3",     // the hexagonal prism's strip is long, so its faces are framed small
    "Level 2-4",     // the 2x1x1 box's end faces
    "Level 2-5",     // the triangular prism's end triangles
    "Level 6-3",     // a thin net waiting at its start place among three others
    "Level 8-2",     // a thin net waiting at its start place among four others
};

TEST(TargetsTest, EveryShippedSceneHasTargetsBigEnoughForAFinger) {
    test::LogCapture quiet;
    const std::vector<std::string> scenes = ShippedScenes();
    for (const std::string& listed : kStillTooSmall)
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), listed), scenes.end())
            << listed << " is not shipped";
    for (const std::string& scene : scenes) {
        bool allBigEnough = true;
        for (const Screen& screen : ReferenceScreens()) {
            const float need = screen.inches < 8 ? 9.0f : 15.0f;
            SCOPED_TRACE(scene + " on a " + screen.name);
            std::string error;
            auto targets = MeasureScene(scene, SceneFolders(), screen, error);
            EXPECT_TRUE(error.empty()) << error;
            if (targets.empty()) continue;
            const Target& smallest = targets.front();
            allBigEnough = allBigEnough && smallest.millimetres >= need;
            if (!kStillTooSmall.count(scene)) {
                EXPECT_GE(smallest.millimetres, need) << "the smallest is the " << smallest.what << " "
                                                      << smallest.path << ", " << smallest.pixels << " px";
            }
        }
        if (kStillTooSmall.count(scene)) {
            EXPECT_FALSE(allBigEnough) << scene << " is big enough now: take it off the list";
        }
    }
}

TEST(TargetsTest, AScreenKnowsHowManyPixelsMakeAMillimetre) {
    // 2400 x 1080 over 6.5 inches: 2632 px along 165 mm.
    EXPECT_NEAR(ReferenceScreens()[0].PixelsPerMillimetre(), 15.94f, 0.05f);
    EXPECT_NEAR(ReferenceScreens()[1].PixelsPerMillimetre(), 10.08f, 0.05f);
}

TEST(TargetsTest, TheTestPuzzleFacesAreMeasuredAsTheyStart) {
    std::string error;
    auto targets = MeasureScene("Test Single", SceneFolders(), ReferenceScreens()[0], error);
    ASSERT_TRUE(error.empty()) << error;
    int faces = 0, buttons = 0;
    for (const Target& t : targets) {
        faces += t.what == "net face";
        buttons += t.what == "button";
    }
    EXPECT_EQ(faces, 5) << "the five faces round the cube's base";
    EXPECT_EQ(buttons, 1) << "the back arrow";
}

}  // namespace
}  // namespace nf
