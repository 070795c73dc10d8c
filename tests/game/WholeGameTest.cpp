// The whole game, as a child plays it from the first start: the splash, the title's play button, the story
// movie (skipped with a tap), then every level from the level select, every puzzle from the sub-level
// select and on through each completion overlay's next button, until the eighth level ends on the end
// screen and its panel leads back to the level select. Everything goes through real taps and drags, and
// the taps and drags are kept as an input script that the game itself then plays again from a fresh start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/sprite/Camera2D.h"
#include "common/store/KeyValueStore.h"
#include "progress/GameData.h"
#include "support/GameWalker.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"

namespace nf {
namespace {

struct WholeGame : test::GameWalker {
    WholeGame() {
        KeyValueStore::Default().DeleteAll();
        GameData::ResetForNewProcess();
        settleSeconds = 1.2f;
    }
    PuzzleSolver solver{world, bot};
};

TEST(WholeGameTest, FromTheSplashThroughEveryLevelToTheEnd) {
    WholeGame g;
    std::vector<std::string> script;
    g.bot.Record(&script);
    ASSERT_TRUE(g.world.scenes().LoadSceneNow("splash"));
    ASSERT_TRUE(g.WaitForScene("title")) << g.Trail();
    ASSERT_TRUE(g.Tap("Play Button"));
    ASSERT_TRUE(g.WaitForScene("introVideo")) << g.Trail();
    g.Seconds(1.0f);
    g.bot.Tap({640, 360});  // a tap skips the story
    ASSERT_TRUE(g.WaitForScene("levelSelect", 60)) << g.Trail();

    for (int level = 1; level <= GameData::kLevelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_TRUE(g.Showing("levelSelect")) << g.Trail();
        ASSERT_TRUE(g.Tap("Level Buttons/Level " + std::to_string(level)));
        ASSERT_TRUE(g.WaitForScene("subLevelSelect")) << g.Trail();
        g.Seconds(1.0f);
        ASSERT_TRUE(g.Tap("HUD/Play Button"));
        for (int sub = 1; sub <= GameData::kSubLevelCount; ++sub) {
            const std::string puzzle = "Level " + std::to_string(level) + "-" + std::to_string(sub);
            SCOPED_TRACE(puzzle);
            for (int i = 0; i < 600 && (!g.world.Find(puzzle) || GameData::paused); ++i) g.bot.Frame();
            ASSERT_TRUE(g.world.Find(puzzle)) << "expected " << puzzle << "\n" << g.Trail();
            std::string failure;
            ASSERT_TRUE(g.solver.Solve(&failure)) << failure << "\n" << g.Trail();
            const SubLevelData& record =
                GameData::levels[std::size_t(level - 1)].sublevels[std::size_t(sub - 1)];
            for (int i = 0; i < 600 && !record.completed; ++i) g.bot.Frame();
            ASSERT_TRUE(record.completed) << g.Trail();
            EXPECT_EQ(record.numStars, 3) << "best time " << record.bestTime;
            g.Seconds(4.0f);  // the stars pop in and the hosts cheer
            ASSERT_TRUE(g.Tap("Overlays/Complete Overlay/Next Button"));
            g.Seconds(0.5f);
        }
        if (level < GameData::kLevelCount) {
            ASSERT_TRUE(g.WaitForScene("levelSelect")) << g.Trail();
            EXPECT_TRUE(GameData::levels[std::size_t(level)].unlocked)
                << "level " << level + 1 << " stays locked";
        }
    }
    ASSERT_TRUE(g.WaitForScene("end")) << g.Trail();
    EXPECT_TRUE(GameData::gameComplete);
    g.Seconds(23.0f);  // the fireworks, then the panel rises
    ASSERT_TRUE(g.Tap("Call To Action/Continue"));
    EXPECT_TRUE(g.WaitForScene("levelSelect")) << g.Trail();
    for (int l = 0; l < GameData::kLevelCount; ++l)
        for (int s = 0; s < GameData::kSubLevelCount; ++s)
            EXPECT_EQ(KeyValueStore::Default().GetInt(
                          "Level " + std::to_string(l) + "-" + std::to_string(s) + "Time", -1),
                      GameData::levels[std::size_t(l)].sublevels[std::size_t(s)].bestTime);
    GameData::paused = true;

    // The same taps, played by the game from its own first frame with the same fixed step, finish the same
    // forty puzzles in the same times, and the store on disk keeps them.
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("netfold-whole-game-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream out(folder / "run.script");
        out << "# the whole game, recorded by the test bot\n";
        for (const std::string& line : script) out << line << "\n";
        out << g.bot.framesPlayed() << " quit\n";
    }
    char step[32];
    std::snprintf(step, sizeof step, "%.9g", 1.0f / 60.0f);  // exactly the bot's frame
    const std::string command = std::string("\"") + NETFOLD_GAME_EXE +
                                "\" --headless --no-audio --fixed-step " + step + " --script \"" +
                                (folder / "run.script").string() + "\" --data-dir \"" + folder.string() +
                                "\" --log \"" + (folder / "run.log").string() + "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    KeyValueStore stored((folder / "progress.store").string());
    for (int l = 0; l < GameData::kLevelCount; ++l)
        for (int s = 0; s < GameData::kSubLevelCount; ++s)
            EXPECT_EQ(stored.GetInt("Level " + std::to_string(l) + "-" + std::to_string(s) + "Time", -1),
                      GameData::levels[std::size_t(l)].sublevels[std::size_t(s)].bestTime)
                << "level " << l + 1 << "-" << s + 1 << " played again by the game; its log is in " << folder;
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);  // kept, with its log, when something failed
}

}  // namespace
}  // namespace nf
