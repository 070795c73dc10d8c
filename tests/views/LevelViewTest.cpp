// The single-net puzzle view and the stand-alone start of a building puzzle.
#include <gtest/gtest.h>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "folding/Fold.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ViewFixture.h"

namespace nf {
namespace {

using viewtest::BuildTestNet;

// A puzzle of one two-flap net in front of the folding camera.
struct SingleNet {
    // The world must stay declared above the bot: members are built in declaration order, and the
    // bot is initialised from the world.
    World world;
    PlayerBot bot{world};
    test::LogCapture quiet;
    test::MessageLog* log = nullptr;
    LevelView* view = nullptr;
    Shape* net = nullptr;
    GameObject* library = nullptr;
    GameObject* complete = nullptr;
    GameObject* preview = nullptr;
    int interactions = 0;
    int completions = 0;

    SingleNet() {
        // GameData::paused is static and outlives the fixture, so it is cleared here for the
        // puzzle to run and set again in the destructor.
        GameData::paused = false;
        // A fixed step of 1/60 s turns frame counts into times: the 200 frames at the end of this
        // constructor are about 3.3 s.
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.BeginBatch();
        log = viewtest::AddLevelManager(world);
        viewtest::AddFoldingCamera(world, {0, 5, -5}, {0, 0, 0}, 50);
        library = world.CreateObject("Library");
        GameObject* root = world.CreateObject("Level 1-1");
        GameObject* n = BuildTestNet(world, "Net", root, 2, viewtest::kFoldingLayer);
        complete = world.CreateObject("Complete", root);
        // This pose is the target of the glide. It differs from the net's start by a lift of 0.25
        // and a turn of 45 degrees, so a net that never moved cannot pass for one that arrived.
        complete->transform().setLocalPosition({0, 0.25f, 0});
        complete->transform().setLocalEulerAngles({0, 45, 0});
        preview = world.CreateObject("Preview", root);
        // The child is there so that a test can check that the layer set on the preview reaches
        // the objects below it too.
        world.CreateObject("Picture", preview);
        // The view's three references are filled in before the batch ends and before StartLevel
        // uses them; keep that order when adding another.
        view = root->AddComponent<LevelView>();
        view->net = n;
        view->complete = complete;
        view->preview = preview;
        net = n->GetComponent<Shape>();
        world.EndBatch();
        // Both callbacks capture this, so a SingleNet has to stay where it was built: a copy or a
        // move would leave them counting in the old object.
        view->StartLevel([this] { ++interactions; }, [this] { ++completions; });
        bot.Frames(200);  // the faces learn their up direction
    }
    ~SingleNet() { GameData::paused = true; }

    // The angle is brought into the half-turn range around zero, so a small turn to the left reads
    // as -11 and not as 349.
    float Yaw() const { return NormalizeAngle180(view->transform().localEulerAngles().y); }
    Vec2 NetPixel() const { return bot.OnScreen(net->transform().position()); }
};

TEST(LevelViewTest, SetUpHidesTheLibraryAndLaysTheNetOutForTouch) {
    SingleNet s;
    EXPECT_FALSE(s.library->activeSelf());
    EXPECT_FALSE(s.complete->activeSelf());
    EXPECT_EQ(s.preview->layer(), 20);
    EXPECT_EQ(s.preview->transform().GetChild(0)->gameObject().layer(), 20);
    EXPECT_TRUE(s.net->AllFoldsIncomplete());
    EXPECT_TRUE(s.net->acceptInput);
    EXPECT_TRUE(s.net->enabled());
    EXPECT_TRUE(s.view->allowDragging);
}

TEST(LevelViewTest, EveryPressIsReported) {
    SingleNet s;
    // The taps land at x = 100, 150 and 200, far left of the screen's centre at 640, so a press
    // counts as an interaction without touching the net.
    for (int i = 0; i < 3; ++i) s.bot.Tap({100.0f + 50.0f * float(i), 600});
    EXPECT_EQ(s.interactions, 3);
}

TEST(LevelViewTest, AFarTwoFingerGestureTurnsNothingButHoldsTheNetUntilRelease) {
    SingleNet s;
    InputBuilder& in = s.bot.input();
    in.TouchDown(0, {40, 650});
    s.bot.Frame();
    in.TouchDown(1, {140, 650});
    s.bot.Frame();
    EXPECT_FALSE(s.view->dragging);
    EXPECT_FALSE(s.net->acceptInput);
    // Seen from the first finger, the second swings from (100, 0) to (0, 100), a quarter turn. The
    // yaw must still be 0, because the gesture began too far away to become a drag.
    in.TouchMove(1, {40, 750});
    s.bot.Frame();
    EXPECT_NEAR(s.Yaw(), 0, 1e-3);
    // Both fingers lift before the next frame runs, so that single frame has to give input back to
    // the net.
    in.TouchUp(1, {40, 750});
    in.TouchUp(0, {40, 650});
    s.bot.Frame();
    EXPECT_TRUE(s.net->acceptInput);
}

TEST(LevelViewTest, TurningElevenDegreesIsRememberedForGood) {
    SingleNet s;
    Vec2 center = picking::TurnCenter(s.world);
    InputBuilder& in = s.bot.input();
    in.KeyEvent(Key::LeftShift, true);
    // The press starts 200 pixels to the right of the turn centre, at angle zero, so the angle of
    // the next mouse position is the whole turn.
    Vec2 from = center + Vec2(200, 0);
    s.bot.input().MouseMove(from);
    s.bot.input().MouseButton(0, true);
    s.bot.Frame();
    EXPECT_TRUE(s.view->dragging);
    // The mouse goes to about (196, 38) from the centre, 11 degrees counter-clockwise, which turns
    // the view by -11.
    float a = 11 * kDegToRad;
    s.bot.input().MouseMove(center + 200.0f * Vec2(std::cos(a), std::sin(a)));
    s.bot.Frame();
    EXPECT_NEAR(s.Yaw(), -11, 0.1f);
    EXPECT_TRUE(s.view->HasRotated());
    // Going back to the starting point undoes the yaw but not the memory of it: HasRotated stays
    // true at yaw 0 and even after ResetLevel.
    s.bot.input().MouseMove(from);
    s.bot.Frame();
    s.bot.input().MouseButton(0, false);
    s.bot.Frame();
    in.KeyEvent(Key::LeftShift, false);
    EXPECT_NEAR(s.Yaw(), 0, 0.1f);
    EXPECT_TRUE(s.view->HasRotated());
    s.view->ResetLevel();
    EXPECT_TRUE(s.view->HasRotated());
}

TEST(LevelViewTest, FoldingTheNetFinishesAtOnceAndGlidesLater) {
    SingleNet s;
    // Turn the view a little first: the glide turns it back.
    s.view->transform().setLocalEulerAngles({0, 30, 0});
    // Messages logged while the level was set up are skipped by searching only from this index on.
    std::size_t mark = s.log->received.size();
    std::string failure;
    ASSERT_TRUE(s.bot.FoldNet(*s.net, &failure)) << failure;
    EXPECT_EQ(s.completions, 1);
    std::vector<std::string> coaching;
    for (std::size_t i = mark; i < s.log->received.size(); ++i)
        if (s.log->received[i].rfind("ShapeCompleted", 0) == 0) coaching.push_back(s.log->received[i]);
    // Comparing the whole list checks the three flags and also that the message was sent exactly
    // once.
    EXPECT_EQ(coaching, std::vector<std::string>{"ShapeCompleted false false true"});
    EXPECT_FALSE(s.net->enabled());
    EXPECT_FALSE(s.view->allowDragging);
    Vec3 start = s.view->netStartPosition;
    // After 85 frames, about 1.4 s, the net must still be at its start; 70 more, about 2.6 s in
    // all, must be enough for the glide to end.
    s.bot.Frames(85);
    EXPECT_TRUE(PositionsEqual(s.net->transform().position(), start));
    s.bot.Frames(70);
    EXPECT_TRUE(PositionsEqual(s.net->transform().localPosition(), s.complete->transform().localPosition()));
    EXPECT_TRUE(RotationsEqual(s.net->transform().localRotation(), s.complete->transform().localRotation()));
    // The 30 degrees set at the top of the test are gone, so the glide moves the view as well as
    // the net.
    EXPECT_TRUE(RotationsEqual(s.view->transform().localRotation(), kIdentityRotation));
    EXPECT_TRUE(PositionsEqual(s.view->GetCompletePosition(), s.net->transform().position()));

    s.view->ResetLevel();
    EXPECT_TRUE(PositionsEqual(s.net->transform().position(), start));
    EXPECT_TRUE(s.net->AllFoldsIncomplete());
    EXPECT_TRUE(s.net->enabled());
    EXPECT_TRUE(s.view->allowDragging);
}

TEST(LevelViewTest, ARestartBeforeTheGlideKeepsTheNetWhereItStarts) {
    SingleNet s;
    // The folds are closed directly, without touches, so the check for completion has to be called
    // by hand.
    for (auto& f : s.net->folds) f->fold();
    s.net->checkForComplete();
    // Half a second falls inside the wait before the glide. The 180 frames after the reset outlast
    // wait and glide together, so a glide left pending would have moved the net by then.
    s.bot.Frames(30);
    s.view->ResetLevel();
    s.bot.Frames(180);
    EXPECT_TRUE(PositionsEqual(s.net->transform().position(), s.view->netStartPosition));
}

TEST(LevelViewTest, FoldFlashesAreStartedAndStopped) {
    SingleNet s;
    s.view->StartFlashingFold();
    int flashing = 0;
    // Each flag adds 0 or 1, so the sum shows that a single fold flashes, not merely that some
    // fold does.
    for (auto& f : s.net->folds) flashing += f->flashing;
    EXPECT_EQ(flashing, 1);
    s.view->StopFlashingFold();
    for (auto& f : s.net->folds) EXPECT_FALSE(f->flashing);
}

TEST(LevelSetupTest, StartsABuildingPuzzleWithoutALevelManager) {
    viewtest::Puzzle p;
    GameObject* g = p.world.CreateObject("Setup");
    // The fixture's own Start is not called here, so it is this component that has to start the
    // puzzle. The fixture's interaction counter therefore stays at 0 even after PickFirst.
    g->AddComponent<LevelSetup>()->levelView = p.level;
    p.Seconds(0.5f);
    EXPECT_TRUE(p.level->DidSetup());
    EXPECT_EQ(p.State(), LevelStates::Initial);
    p.PickFirst(0);
    EXPECT_EQ(p.State(), LevelStates::Folding);
    EXPECT_EQ(p.interactions, 0);
}

}  // namespace
}  // namespace nf
