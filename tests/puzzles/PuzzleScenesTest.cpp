// Every puzzle scene the build makes from assets/puzzles loads without a fault and is played to the end
// by the bot through real input (the mouse for some, a finger for others), with a stand-in level manager,
// inside its third goal time.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "demo/PuzzleStandIn.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "puzzles/Puzzle.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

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

TEST_P(PuzzleSceneTest, LoadsAndIsPlayedToTheEnd) {
    const PuzzleCase c = GetParam();
    const std::string name = "Level " + std::to_string(c.level) + "-" + std::to_string(c.subLevel);
    World world;
    test::LogCapture log;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize({1280, 720});
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    GameData::levelIndex = c.level - 1;
    GameData::subLevelIndex = c.subLevel - 1;
    auto logText = [&] {
        std::string all;
        for (const auto& l : log.lines) all += l + "\n";
        return all;
    };
    ASSERT_TRUE(world.scenes().LoadSceneNow(name)) << logText();
    EXPECT_TRUE(world.Find(name)) << "the puzzle's root object is named like the scene";

    GameObject* manager = world.CreateObject("Level Manager");
    manager->setTag("LevelManager");
    manager->AddComponent<AudioSource>();
    auto* standIn = manager->AddComponent<PuzzleStandIn>();
    PlayerBot bot(world, /*useTouch=*/(c.level + c.subLevel) % 2 == 0);
    PuzzleSolver solver(world, bot);
    bot.Frames(2);

    // Every net starts where the child can see and reach it.
    if (auto* building = world.FindObjectOfType<MultiShapeLevelView>()) {
        bot.Frames(30);
        for (auto& view : building->shapeViews) {
            const Vec2 at = bot.OnScreen(view->netShape->transform().position());
            EXPECT_TRUE(at.x > 0 && at.x < 1280 && at.y > 0 && at.y < 720)
                << view->gameObject().name() << " starts off screen at " << at.x << "," << at.y;
        }
    }
    std::string failure;
    EXPECT_TRUE(solver.Solve(&failure)) << name << ": " << failure;
    const double taken = world.time().time - solver.firstTouchTime;
    GameData::SetupLevels();
    const auto& goals =
        GameData::levels[std::size_t(c.level - 1)].sublevels[std::size_t(c.subLevel - 1)].goalTimes;
    // A puzzle even the bot cannot finish inside its third goal time is too big for its place in the table.
    EXPECT_LT(taken, goals[2]) << name << " took " << taken << " s";
    bot.Frames(120);
    EXPECT_EQ(standIn->completions, 1) << name;
    EXPECT_FALSE(log.Contains("error")) << logText();
    GameData::paused = true;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PuzzleSceneTest, ::testing::ValuesIn(AllPuzzles()),
                         [](const ::testing::TestParamInfo<PuzzleCase>& info) {
                             return "Level" + std::to_string(info.param.level) + "_" +
                                    std::to_string(info.param.subLevel);
                         });

}  // namespace
}  // namespace nf
