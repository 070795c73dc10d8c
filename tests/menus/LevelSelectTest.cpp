// The shipped level select, played headless through real pointer events: locked levels refuse taps,
// only the first of two quick taps counts, the reset button and its hidden sequence, and the reset.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/store/KeyValueStore.h"
#include "menus/LevelSelectButton.h"
#include "menus/LevelSelectManager.h"
#include "menus/MenuFixture.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "transitions/Fader.h"

namespace nf {
namespace {

// The constructor prepares the world but opens nothing, so that a test can finish levels or allow
// cheats first. Open comes after that, as the scene reads the progress when it starts.
struct LevelSelect {
    World world;
    menutest::FreshProgress progress;
    test::LogCapture log;
    PlayerBot bot{world};
    LevelSelectManager* manager = nullptr;

    LevelSelect() {
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    }
    // ASSERT_NE needs a function that returns void, and when it fails it leaves only Open, not the
    // test that called it.
    void Open() {
        EXPECT_TRUE(world.scenes().LoadSceneNow("levelSelect"));
        manager = world.FindObjectOfType<LevelSelectManager>();
        ASSERT_NE(manager, nullptr);
        bot.Frames(90);  // faded in
    }
    // Returns a value and so cannot use ASSERT. A missing object is reported and gives (0, 0),
    // which lets the test go on without following a null pointer.
    Vec2 Centre(const std::string& path) {
        GameObject* g = world.Find(path);
        EXPECT_NE(g, nullptr) << path;
        return g ? world.FindObjectOfType<Camera2D>()->WorldToScreen(g->transform().position()) : Vec2(0);
    }
    void TapAt(const std::string& path) { bot.Tap(Centre(path)); }
    // Names the scene the fader is heading for, or nothing when there is no fader or no goal.
    // Tests can thus check a choice two frames after the tap, without waiting for the fade or
    // needing the next scene.
    std::string Leaving() {
        Fader* f = Fader::Find(world);
        return f ? f->gotoSceneID : "";
    }
    bool ResetShown() { return world.Find("Reset Button") != nullptr; }
};

TEST(LevelSelectTest, OnlyOpenLevelsTakeTaps) {
    struct Case {
        const char* name;
        int finishedLevels;
        int tapped;  // 1-based
        bool opens;
    };
    for (const Case& c :
         {Case{"level 1 is always open", 0, 1, true}, Case{"level 2 is locked at first", 0, 2, false},
          Case{"level 8 is locked at first", 0, 8, false},
          Case{"finishing level 1 opens level 2", 1, 2, true}, Case{"but not level 3", 1, 3, false}}) {
        LevelSelect s;
        for (int l = 0; l < c.finishedLevels; ++l) GameData::AutoCompleteLevel(l);
        s.Open();
        for (int n = 1; n <= 8; ++n) {
            auto* b =
                s.world.Find("Level Buttons/Level " + std::to_string(n))->GetComponent<LevelSelectButton>();
            // With one level finished, levels 1 and 2 are open and 3 to 8 are locked.
            EXPECT_EQ(b->locked(), n > c.finishedLevels + 1) << c.name << ", level " << n;
        }
        s.TapAt("Level Buttons/Level " + std::to_string(c.tapped));
        s.bot.Frames(2);
        EXPECT_EQ(s.Leaving(), c.opens ? "subLevelSelect" : "") << c.name;
        if (c.opens) {
            // Buttons count from 1 and the index from 0, so a tap on level 2 must leave 1 here. A
            // refused tap is judged by Leaving alone.
            EXPECT_EQ(GameData::levelIndex, c.tapped - 1) << c.name;
        }
    }
}

TEST(LevelSelectTest, OnlyTheFirstOfTwoQuickTapsCounts) {
    LevelSelect s;
    // Level 2 has to be open, or the first tap would be refused and the second would rightly
    // count.
    GameData::AutoCompleteLevel(0);
    s.Open();
    s.TapAt("Level Buttons/Level 2");
    s.TapAt("Level Buttons/Level 1");
    // Calls the manager directly, past the pointer and anything that lies over the buttons, so the
    // manager itself must refuse a second choice. The index stays 1, for level 2.
    s.manager->GotoLevel(0);
    s.bot.Frames(2);
    EXPECT_EQ(GameData::levelIndex, 1);
}

TEST(LevelSelectTest, TheButtonsSpreadOverTheWidthInTwoRowsOfFour) {
    LevelSelect s;
    s.Open();
    for (int n = 1; n <= 8; ++n) {
        const Vec2 c = s.Centre("Level Buttons/Level " + std::to_string(n));
        // The columns stand at fifths of the width: 256, 512, 768 and 1024. Level 6 is second in
        // its row, (5 % 4 + 1) / 5 * 1280 = 512.
        EXPECT_NEAR(c.x, float((n - 1) % 4 + 1) / 5.0f * 1280.0f, 1.0f) << n;
        // 360 is half the screen's height, and the first four buttons lie on the side where y is
        // greater.
        EXPECT_EQ(c.y > 360, n <= 4) << n;
    }
}

TEST(LevelSelectTest, TheResetButtonShowsOnceTheGameIsFinished) {
    LevelSelect s;
    for (int l = 0; l < GameData::kLevelCount; ++l) GameData::AutoCompleteLevel(l);
    GameData::ResetForNewProcess();  // the next start: every best time is in the store
    s.Open();
    // The test does not set this flag by hand, so it has to come out of the stored times while the
    // scene opens.
    ASSERT_TRUE(GameData::gameComplete);
    ASSERT_TRUE(s.ResetShown());
    s.TapAt("Reset Button");
    s.bot.Frames(2);
    EXPECT_EQ(s.Leaving(), "title");
    // Only two frames have passed since the tap, so the wipe does not wait for the fade to the
    // title.
    EXPECT_EQ(KeyValueStore::Default().size(), 0u);
    EXPECT_FALSE(GameData::levels[0].sublevels[0].completed);
    EXPECT_FALSE(GameData::levels[1].unlocked);
}

TEST(LevelSelectTest, TheHiddenResetSequenceNeedsCheatsAndTheRightOrder) {
    struct Case {
        const char* name;
        bool cheats;
        std::vector<int> spots;
        bool shown;
    };
    // A spot moves the count on only when it is the next one due. In 1, 3, 4 the three throws the
    // count back, so the four completes nothing. In 1, 2, 4, 3, 4 the early four leaves the count
    // at two, and the last two taps finish it. Backwards, only the final one counts.
    for (const Case& c : {Case{"cheats off, in order", false, {1, 2, 3, 4}, false},
                          Case{"cheats on, in order", true, {1, 2, 3, 4}, true},
                          Case{"step one may be repeated", true, {1, 1, 2, 3, 4}, true},
                          Case{"one then three starts over", true, {1, 3, 4}, false},
                          Case{"four too early leaves the count", true, {1, 2, 4, 3, 4}, true},
                          Case{"backwards", true, {4, 3, 2, 1}, false}}) {
        LevelSelect s;
        GameData::allowCheats = c.cheats;
        s.Open();
        // Each case must start with the button hidden, or the check after the taps would prove
        // nothing.
        ASSERT_FALSE(s.ResetShown()) << c.name;
        for (int spot : c.spots) {
            s.TapAt("Reset Areas/Reset Spot " + std::to_string(spot));
            s.bot.Frames(2);
        }
        EXPECT_EQ(s.ResetShown(), c.shown) << c.name;
        EXPECT_EQ(s.Leaving(), "") << c.name << ": the hidden spots lead nowhere";
    }
}

TEST(LevelSelectTest, TheBackKeyGoesToTheTitle) {
    LevelSelect s;
    s.Open();
    // The press alone is enough: one frame later the fader must have its goal, and the world goes
    // with the test, so the key is not released.
    s.bot.input().KeyEvent(Key::Escape, true);
    s.bot.Frame();
    EXPECT_EQ(s.Leaving(), "title");
}

}  // namespace
}  // namespace nf
