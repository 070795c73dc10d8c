// Every scene we ship suits small fingers: on a 6.5-inch phone each thing a child touches (net faces as
// they start and where they are folded, finished shapes, library slots, buttons) is at least 9 mm across,
// on a 10-inch tablet 15 mm; and no net lies under a library slot or a button.
// Scenes join by being shipped: every scene file in assets/scenes and the build's content/scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "targets/Targets.h"

namespace nf {
namespace {

// The scenes the build made and those kept in assets. The same list serves to find scene names and
// to load them, so a name found in either folder can be measured.
std::vector<std::string> SceneFolders() {
    return {std::string(NETFOLD_CONTENT_DIR) + "/scenes", std::string(NETFOLD_ASSET_DIR) + "/scenes"};
}

// The set merges a scene present in both folders into one name and keeps the order sorted, so runs
// report in the same order. A folder that does not exist is skipped.
std::vector<std::string> ShippedScenes() {
    std::set<std::string> names;
    for (const std::string& f : SceneFolders())
        if (std::filesystem::is_directory(f))
            for (auto& e : std::filesystem::directory_iterator(f))
                if (e.path().extension() == ".json") names.insert(e.path().stem().string());
    return {names.begin(), names.end()};
}

TEST(TargetsTest, EveryShippedSceneHasTargetsBigEnoughForAFinger) {
    test::LogCapture quiet;
    for (const std::string& scene : ShippedScenes()) {
        for (const Screen& screen : ReferenceScreens()) {
            // The limit belongs to the screen, since the phone and the tablet ask for different
            // sizes.
            const float need = screen.needMillimetres;
            SCOPED_TRACE(scene + " on a " + screen.name);
            std::string error;
            Measurement measured = MeasureScene(scene, SceneFolders(), screen, error);
            const auto& targets = measured.targets;
            EXPECT_TRUE(error.empty()) << error;
            // Non-fatal on purpose: one run lists all the overlaps of a scene and still checks its
            // sizes.
            for (const Overlap& o : measured.overlaps)
                ADD_FAILURE() << o.under << " lies under " << o.over << ": a tap on it would press that";
            // A scene with nothing to touch has no smallest target, and front() on an empty vector
            // is undefined.
            if (targets.empty()) continue;
            // Looking at one target is enough as long as MeasureScene returns them smallest first;
            // in another order this would check an arbitrary one.
            const Target& smallest = targets.front();
            EXPECT_GE(smallest.millimetres, need) << "the smallest is the " << smallest.what << " "
                                                  << smallest.path << ", " << smallest.pixels << " px";
        }
    }
}

TEST(TargetsTest, AScreenKnowsHowManyPixelsMakeAMillimetre) {
    // 2400 x 1080 over 6.5 inches: 2632 px along 165 mm.
    EXPECT_NEAR(ReferenceScreens()[0].PixelsPerMillimetre(), 15.94f, 0.05f);
    // Ten inches are 254 mm, so this stands for a diagonal of about 2560 px. The tests index the
    // screens directly: phone first, tablet second.
    EXPECT_NEAR(ReferenceScreens()[1].PixelsPerMillimetre(), 10.08f, 0.05f);
}

// Exact counts, so a face that goes unmeasured fails here, where a check of the smallest size
// would not notice it.
TEST(TargetsTest, TheTestPuzzleFacesAreMeasuredAsTheyStart) {
    std::string error;
    auto targets = MeasureScene("Test Single", SceneFolders(), ReferenceScreens()[0], error).targets;
    ASSERT_TRUE(error.empty()) << error;
    int faces = 0, buttons = 0;
    for (const Target& t : targets) {
        // Each comparison adds 0 or 1; targets of other kinds count towards neither sum.
        faces += t.what == "net face";
        buttons += t.what == "button";
    }
    EXPECT_EQ(faces, 5) << "the five faces round the cube's base";
    EXPECT_EQ(buttons, 1) << "the back arrow";
}

TEST(TargetsTest, EveryNetOfABuildingIsMeasuredWhereItIsFolded) {
    test::LogCapture quiet;
    std::string error;
    auto targets = MeasureScene("Test Building", SceneFolders(), ReferenceScreens()[1], error).targets;
    ASSERT_TRUE(error.empty()) << error;
    // Cuts each path before " View/", so "Test Building/Cube View/Cube/Base" becomes "Test
    // Building/Cube" and all the faces of a net fold into one entry. A path without that part is
    // kept whole and would fail the comparison.
    std::set<std::string> folded;
    for (const Target& t : targets)
        if (t.what == "face to fold") folded.insert(t.path.substr(0, t.path.find(" View/")));
    // Comparing whole sets catches a net that is missing as well as one that should not be there.
    EXPECT_EQ(folded, (std::set<std::string>{"Test Building/Block", "Test Building/Cube",
                                             "Test Building/Pyramid", "Test Building/Roof"}));
}

TEST(TargetsTest, ANetUnderASlotOrAButtonIsReported) {
    // Lists the corners in order round the square, starting from the one at the lowest x and y.
    auto square = [](Vec2 at, float side) {
        return std::vector<Vec2>{at, at + Vec2(side, 0), at + Vec2(side, side), at + Vec2(0, side)};
    };
    const Target slot{"library slot", "Library/Slot2", 150, 15, {square({0, 0}, 150)}, true};
    struct Case {
        const char* name;
        Vec2 faceAt;
        bool under;
    };
    // The slot spans 0 to 150 both ways. A face at x 100 shares a strip 50 px wide with it; at x
    // 150 they have just an edge in common, which must not count.
    for (const Case& c : {Case{"a face half under the slot", {100, 40}, true},
                          Case{"a face touching the slot's edge", {150, 40}, false},
                          Case{"a face well beside the slot", {400, 40}, false}}) {
        SCOPED_TRACE(c.name);
        const Target face{"face to fold", "Level 7-1/Cube View/Cube/Base", 160, 16, {square(c.faceAt, 160)},
                          false};
        auto overlaps = FindOverlaps({face, slot});
        // Fatal, because the next check reads the first overlap.
        ASSERT_EQ(overlaps.size(), c.under ? 1u : 0u);
        if (c.under) {
            EXPECT_EQ(overlaps[0].over, "library slot Library/Slot2");
        }
    }
}

// Two nets waiting on the table must not lie across each other: a press there could pick either.
TEST(TargetsTest, NetsWaitingAcrossEachOtherAreReported) {
    auto square = [](Vec2 at, float side) {
        return std::vector<Vec2>{at, at + Vec2(side, 0), at + Vec2(side, side), at + Vec2(0, side)};
    };
    // Covers 0 to 200 both ways, the fixed net that each case lays a second one against.
    const Target cube{"net to pick", "Test Building/Cube View", 300, 19, {square({0, 0}, 200)}, false};
    struct Case {
        const char* name;
        const char* what;
        Vec2 at;
        bool reported;
    };
    // At x 150 the squares share 50 by 150 px; at x 200 they merely touch. The last case repeats
    // the first position with another kind of target, so it is the kind, not the geometry, that
    // keeps it from being reported.
    for (const Case& c :
         {Case{"an arm over the other net", "net to pick", {150, 50}, true},
          Case{"side by side, edges touching", "net to pick", {200, 50}, false},
          Case{"a face of the same puzzle's folding net", "face to fold", {150, 50}, false}}) {
        SCOPED_TRACE(c.name);
        const Target block{c.what, "Test Building/Block View", 300, 19, {square(c.at, 200)}, false};
        auto overlaps = FindOverlaps({cube, block});
        ASSERT_EQ(overlaps.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_TRUE(overlaps[0].betweenNets);
            // For two nets the one named as over is the second in the list passed in.
            EXPECT_EQ(overlaps[0].over, "net to pick Test Building/Block View");
        }
    }
}

}  // namespace
}  // namespace nf
