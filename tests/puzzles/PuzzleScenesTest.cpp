// Every puzzle scene the build makes from assets/puzzles is played inside the real scene "level": the
// level manager loads it (with its help scene), the bot plays it to the end through real input (the mouse
// for some, a finger for others), and the best time the level records earns all three stars.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/store/KeyValueStore.h"
#include "level/LevelManager.h"
#include "progress/GameData.h"
#include "puzzles/Puzzle.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"

namespace nf {
namespace {

struct PuzzleCase {
    int level;
    int subLevel;
};

void PrintTo(const PuzzleCase& c, std::ostream* os) { *os << "Level " << c.level << "-" << c.subLevel; }

std::vector<PuzzleCase> AllPuzzles() {
    std::vector<PuzzleCase> all;
    for (int l = 1; l <= kPuzzleLevels; ++l)
        for (int s = 1; s <= kPuzzlesPerLevel; ++s) all.push_back({l, s});
    return all;
}

class PuzzleSceneTest : public ::testing::TestWithParam<PuzzleCase> {};

TEST_P(PuzzleSceneTest, IsPlayedInTheLevelForThreeStars) {
    const PuzzleCase c = GetParam();
    const std::string name = "Level " + std::to_string(c.level) + "-" + std::to_string(c.subLevel);
    KeyValueStore::Default().DeleteAll();
    GameData::ResetForNewProcess();
    World world;
    test::LogCapture log;
    auto logText = [&] {
        std::string all;
        for (const auto& l : log.lines) all += l + "\n";
        return all;
    };
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize({1280, 720});
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    GameData::levelIndex = c.level - 1;
    GameData::subLevelIndex = c.subLevel - 1;
    ASSERT_TRUE(world.scenes().LoadSceneNow("level")) << logText();
    PlayerBot bot(world, /*useTouch=*/(c.level + c.subLevel) % 2 == 0);
    PuzzleSolver solver(world, bot);
    for (int i = 0; i < 600 && (GameData::paused || !world.Find(name)); ++i) bot.Frame();
    ASSERT_TRUE(world.Find(name)) << "the level never loaded " << name << "\n" << logText();
    ASSERT_FALSE(GameData::paused) << "the level never let the child play";

    std::string failure;
    EXPECT_TRUE(solver.Solve(&failure)) << name << ": " << failure << "\n" << logText();
    const SubLevelData& record =
        GameData::levels[std::size_t(c.level - 1)].sublevels[std::size_t(c.subLevel - 1)];
    for (int i = 0; i < 600 && !record.completed; ++i) bot.Frame();
    ASSERT_TRUE(record.completed) << name << " was never recorded";
    // A puzzle even the bot cannot finish inside its third goal time is too big for its place in the table.
    EXPECT_EQ(record.numStars, 3) << name << ": best time " << record.bestTime << " s against goals "
                                  << record.goalTimes[0] << " / " << record.goalTimes[1] << " / "
                                  << record.goalTimes[2];
    EXPECT_EQ(KeyValueStore::Default().GetInt(
                  "Level " + std::to_string(c.level - 1) + "-" + std::to_string(c.subLevel - 1) + "Time", -1),
              record.bestTime);
    for (const std::string& e : log.errors) ADD_FAILURE() << name << ": " << e;
    GameData::paused = true;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PuzzleSceneTest, ::testing::ValuesIn(AllPuzzles()),
                         [](const ::testing::TestParamInfo<PuzzleCase>& info) {
                             return "Level" + std::to_string(info.param.level) + "_" +
                                    std::to_string(info.param.subLevel);
                         });

}  // namespace
}  // namespace nf
