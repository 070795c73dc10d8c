// A player bot plays the first puzzles of levels 1 and 3 inside the shipped scene "level", through the
// same touches a child makes, from the first frame to the completion panel, and presses on. The stored
// best time and stars are what the goal times give for the time taken, and a later run only improves them.
#include <gtest/gtest.h>

#include "common/core/GameObject.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/TextMesh.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "level/CompleteOverlay.h"
#include "level/LevelCompleteStar.h"
#include "level/LevelFixture.h"
#include "level/LevelManager.h"
#include "level/LevelTimer.h"
#include "progress/GameData.h"
#include "support/PuzzleSolver.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"

namespace nf {
namespace {

using leveltest::FreshProgress;
using leveltest::LevelRun;

struct Result {
    int seconds = -1;  // what the timer read at completion, in whole seconds
    int starsShown = 0;
    bool newBestShown = false;
    std::string timeShown;
    std::string leavesFor;
};

// Waits for the completion panel, reads it, and presses "next".
Result FinishAndPressOn(LevelRun& r) {
    Result out;
    CompleteOverlay* panel = r.manager->completeOverlay.get();
    for (int i = 0; i < 600 && r.manager->currentOverlay.get() != panel; ++i) r.bot.Frame();
    EXPECT_EQ(r.manager->currentOverlay.get(), panel) << "the completion panel came up";
    EXPECT_TRUE(GameData::paused);
    out.seconds = int(r.timer->GetTime());
    r.Seconds(2.5f);  // the stars have popped in
    for (auto& s : panel->stars) out.starsShown += s->star->activeSelf();
    out.newBestShown = panel->newBestTag->activeSelf();
    out.timeShown = panel->time->text;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(panel->goals[std::size_t(k)]->text,
                  FormatLevelTime(
                      GameData::GoalTimes(GameData::levelIndex, GameData::subLevelIndex)[std::size_t(k)]));
    r.world.scenes().RegisterBuilder("level", [](World&, Scene&) { return true; });
    r.Press("Overlays/Complete Overlay/Next Button");
    out.leavesFor = r.LeavingFor();
    return out;
}

int StarsFor(int l, int sl, int seconds) {
    return CompleteOverlay::StarsFor(seconds, GameData::GoalTimes(l, sl));
}

// Folds the single puzzle's net face by face, resting `rest` seconds after the first face.
Result PlayCube(float rest) {
    LevelRun r(0, 0);
    EXPECT_TRUE(r.loaded);
    for (int i = 0; i < 120 && !(r.manager->levelView && r.manager->levelView->shape); ++i) r.bot.Frame();
    Shape* net = r.manager->levelView->shape.get();
    if (!net) {
        ADD_FAILURE() << "no net in Level 1-1";
        return {};
    }
    // Straight in: the child's first touches come while the opening line plays.
    for (int i = 0; i < 60 && GameData::paused; ++i) r.bot.Frame();
    // One face nearest the base first, as a child would, then a rest, then the others.
    std::string failure;
    Fold* first = net->folds.back().get();
    EXPECT_TRUE(first && r.bot.FoldFace(*first, &failure)) << failure;
    r.Seconds(rest);
    EXPECT_TRUE(r.bot.FoldNet(*net, &failure)) << failure;
    r.Seconds(0.2f);
    EXPECT_EQ(r.CountSounds("fold"), int(net->folds.size()));
    return FinishAndPressOn(r);
}

TEST(LevelPlayTest, TheCubeIsFoldedByTouchAndItsBestTimeOnlyImproves) {
    FreshProgress progress;
    struct Run {
        const char* name;
        float rest;
    };
    int best = -1;
    for (const Run& run : {Run{"slow", 6.0f}, Run{"quick", 0.0f}, Run{"slow again", 6.0f}}) {
        Result res = PlayCube(run.rest);
        ASSERT_GT(res.seconds, 0) << run.name;
        const SubLevelData& sub = GameData::levels[0].sublevels[0];
        EXPECT_EQ(res.newBestShown, best >= 0 && res.seconds < best) << run.name;
        best = best < 0 ? res.seconds : std::min(best, res.seconds);
        EXPECT_EQ(sub.bestTime, best) << run.name;
        EXPECT_EQ(sub.numStars, StarsFor(0, 0, best)) << run.name;
        EXPECT_EQ(res.starsShown, StarsFor(0, 0, res.seconds)) << run.name;
        EXPECT_EQ(res.timeShown, FormatLevelTime(res.seconds)) << run.name;
        EXPECT_EQ(res.leavesFor, "level") << run.name;
        EXPECT_EQ(GameData::subLevelIndex, 1) << run.name << ": on to the next puzzle of the level";
        progress.Reopen();  // the game is started again: what was stored is read back
        GameData::SetupLevels();
        EXPECT_EQ(GameData::levels[0].sublevels[0].bestTime, best) << run.name;
    }
}

// The centre of the library slot that holds shape `shape` (2D units are pixels on a 1280 x 720 screen).
Vec2 SlotCentre(const MultiShapeLevelView& level, int shape) {
    for (std::size_t k = 0; k < level.libraryButtonIndices.size() && k < level.LibraryButtons().size(); ++k)
        if (level.libraryButtonIndices[k] - 1 == shape)
            if (SlicedSprite* slot = level.LibraryButtons()[k].get())
                return Vec2(slot->transform().position()) + 0.5f * slot->dimensions();
    ADD_FAILURE() << "no library slot for shape " << shape;
    return {-1, -1};
}

TEST(LevelPlayTest, TheHouseOfLevelThreeIsBuiltByTouch) {
    FreshProgress progress;
    LevelRun r(2, 0);
    ASSERT_TRUE(r.loaded);
    ASSERT_TRUE(r.StartPlay());
    MultiShapeLevelView* level = r.manager->multiShapeLevelView.get();
    ASSERT_TRUE(level);
    r.Seconds(0.5f);
    ASSERT_EQ(level->GetState(), LevelStates::Initial);
    ShapeView* cube = level->shapeViews[0].get();
    ShapeView* roof = level->shapeViews[1].get();
    std::string failure;

    Vec2 roofNet = r.bot.OnScreen(roof->netShape->transform().position());
    r.bot.Tap(roofNet);
    r.Seconds(0.6f);
    ASSERT_EQ(level->ActiveShapeView(), roof)
        << roofNet.x << "," << roofNet.y << " state " << int(level->GetState());
    ASSERT_TRUE(r.bot.FoldNet(*roof->netShape, &failure)) << failure;
    r.Seconds(2);
    ASSERT_EQ(level->GetState(), LevelStates::Stacking);
    r.bot.Drag(SlotCentre(*level, 0), r.bot.OnScreen(cube->originalPosition));
    r.Seconds(0.6f);
    ASSERT_EQ(level->ActiveShapeView(), cube);
    ASSERT_TRUE(r.bot.FoldNet(*cube->netShape, &failure)) << failure;
    r.Seconds(2);
    ASSERT_EQ(level->ShapesOnStack().size(), 1u);
    r.bot.Drag(SlotCentre(*level, 1), r.bot.OnScreen(level->TheStack()->transform().position()));
    r.Seconds(1);
    ASSERT_EQ(level->ShapesOnStack().size(), 2u);
    StackedShapeView* stackedRoof = level->stackedShapeViews[1].get();
    Vec2 roofAt = r.bot.OnScreen(stackedRoof->transform().position());
    for (int attempt = 0; attempt < 4 && level->GetState() != LevelStates::Complete; ++attempt) {
        r.bot.Drag(roofAt, roofAt + Vec2(-300, 0), 40);
        r.Seconds(0.5f);
    }
    ASSERT_EQ(level->GetState(), LevelStates::Complete);
    EXPECT_GE(r.CountLines("ToStack") + r.CountLines("GreatJobThatsTheBottomToChangeShapes") +
                  r.CountLines("GreatJobToChangeShapes"),
              1)
        << "a fresh level 3 coaches its shapes";
    EXPECT_EQ(r.CountSounds("building_complete"), 1);

    Result res = FinishAndPressOn(r);
    const SubLevelData& sub = GameData::levels[2].sublevels[0];
    EXPECT_EQ(sub.bestTime, res.seconds);
    EXPECT_EQ(sub.numStars, StarsFor(2, 0, res.seconds));
    EXPECT_EQ(res.starsShown, sub.numStars);
    EXPECT_FALSE(res.newBestShown);
    EXPECT_EQ(res.leavesFor, "level");
    EXPECT_EQ(GameData::levelIndex, 2);
    EXPECT_EQ(GameData::subLevelIndex, 1);
}

TEST(LevelPlayTest, AHouseReplayedFromTheCompletionPanelCanBeBuiltAgain) {
    // The shapes of a finished house hide their nets on the stack; a replay must give every net its touch
    // back, or the child taps a net that does not answer.
    FreshProgress progress;
    LevelRun r(2, 0);
    ASSERT_TRUE(r.StartPlay());
    PuzzleSolver solver(r.world, r.bot);
    std::string failure;
    ASSERT_TRUE(solver.Solve(&failure)) << failure;
    CompleteOverlay* panel = r.manager->completeOverlay.get();
    for (int i = 0; i < 600 && r.manager->currentOverlay.get() != panel; ++i) r.bot.Frame();
    ASSERT_EQ(r.manager->currentOverlay.get(), panel);
    r.Seconds(2.5f);
    r.Press("Overlays/Complete Overlay/Restart Button");
    r.Seconds(1.5f);
    MultiShapeLevelView* level = r.manager->multiShapeLevelView.get();
    ASSERT_EQ(level->GetState(), LevelStates::Initial);
    ASSERT_TRUE(solver.Solve(&failure)) << "the replay: " << failure;
    EXPECT_EQ(level->GetState(), LevelStates::Complete);
    EXPECT_EQ(r.CountSounds("building_complete"), 2);
    GameData::paused = true;
}

}  // namespace
}  // namespace nf
