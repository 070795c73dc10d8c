// The way back from a puzzle, as a child goes: from the level select into level 1, the first puzzle played
// through real touches, the back key out of the next puzzle, and the sub-level select showing the stars and
// best time earned, turned back to the first net by a swipe. After a restart (the progress read again
// from its file) the same stars and time are there.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/input/Input.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/TextMesh.h"
#include "common/store/KeyValueStore.h"
#include "menus/StatsDisplay.h"
#include "menus/StatsStar.h"
#include "progress/GameData.h"
#include "support/GameWalker.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"

namespace nf {
namespace {

struct Game : test::GameWalker {
    void BackKey() {
        bot.input().KeyEvent(Key::Escape, true);
        bot.Frame();
        bot.input().KeyEvent(Key::Escape, false);
        bot.Frame();
    }
    // Stars lit and the time shown on the panel.
    std::pair<int, std::string> Panel() {
        auto* stats = world.FindObjectOfType<StatsDisplay>();
        if (!stats) return {-1, "(no stats shown)"};
        int lit = 0;
        for (auto& s : stats->stars) lit += s && s->shown();
        return {lit, stats->time ? stats->time->text : ""};
    }
};

TEST(ReturnFromAPuzzleTest, TheSubLevelSelectShowsTheEarnedStarsAndTimeAlsoAfterARestart) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("netfold-return-" + std::to_string(::getpid()) + ".store"))
            .string();
    std::filesystem::remove(file);
    KeyValueStore::OpenDefault(file);
    GameData::ResetForNewProcess();
    std::pair<int, std::string> earned;
    {
        Game g;
        ASSERT_TRUE(g.world.scenes().LoadSceneNow("levelSelect"));
        g.Seconds(1.5f);
        ASSERT_TRUE(g.Tap("Level Buttons/Level 1"));
        ASSERT_TRUE(g.WaitForScene("subLevelSelect")) << g.Trail();
        ASSERT_TRUE(g.Tap("Carousel Area/Net Zone 0"));  // the front net: the first puzzle
        for (int i = 0; i < 600 && (!g.world.Find("Level 1-1") || GameData::paused); ++i) g.bot.Frame();
        ASSERT_NE(g.world.Find("Level 1-1"), nullptr) << g.Trail();
        PuzzleSolver solver{g.world, g.bot};
        std::string failure;
        ASSERT_TRUE(solver.Solve(&failure)) << failure << "\n" << g.Trail();
        const SubLevelData& record = GameData::levels[0].sublevels[0];
        for (int i = 0; i < 600 && !record.completed; ++i) g.bot.Frame();
        ASSERT_TRUE(record.completed) << g.Trail();
        g.Seconds(4.0f);
        ASSERT_TRUE(g.Tap("Overlays/Complete Overlay/Next Button"));
        for (int i = 0; i < 600 && (!g.world.Find("Level 1-2") || GameData::paused); ++i) g.bot.Frame();
        // Out of the next puzzle, back to the carousel (a first press may close its help).
        for (int press = 0; press < 4 && !g.Showing("subLevelSelect"); ++press) {
            g.BackKey();
            g.Seconds(1.5f);
        }
        ASSERT_TRUE(g.WaitForScene("subLevelSelect")) << g.Trail();
        EXPECT_EQ(GameData::subLevelIndex, 1) << "the screen opens on the next puzzle to do";
        ASSERT_TRUE(
            g.Swipe("Carousel Area/Net Zone 2", {-60, 0}));  // to the left on the far half: one net back
        g.Seconds(1.5f);
        ASSERT_EQ(GameData::subLevelIndex, 0);
        earned = g.Panel();
        EXPECT_EQ(earned.first, record.numStars);
        EXPECT_EQ(earned.second, StatsDisplay::FormatTime(record.bestTime));
        EXPECT_GE(earned.first, 1);
        GameData::paused = true;
    }

    // The game starts again: only the file remembers.
    KeyValueStore::OpenDefault(file);
    GameData::ResetForNewProcess();
    {
        Game g;
        ASSERT_TRUE(g.world.scenes().LoadSceneNow("levelSelect"));
        g.Seconds(1.5f);
        ASSERT_TRUE(g.Tap("Level Buttons/Level 1"));
        ASSERT_TRUE(g.WaitForScene("subLevelSelect")) << g.Trail();
        EXPECT_EQ(GameData::subLevelIndex, 1);
        ASSERT_TRUE(g.Swipe("Carousel Area/Net Zone 2", {-60, 0}));
        g.Seconds(1.5f);
        ASSERT_EQ(GameData::subLevelIndex, 0);
        EXPECT_EQ(g.Panel(), earned);
    }
    KeyValueStore::OpenDefault("");
    GameData::ResetForNewProcess();
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace nf
