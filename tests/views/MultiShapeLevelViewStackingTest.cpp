// The stacking rules, completion and the input on the stack of a building puzzle.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "support/CaseName.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/ViewFixture.h"

namespace nf {
namespace {

using viewtest::Puzzle;
using viewtest::PuzzleOptions;

constexpr LevelStates kStacking = LevelStates::Stacking;
constexpr LevelStates kComplete = LevelStates::Complete;

bool Sent(const std::vector<std::string>& messages, std::string_view what) {
    return std::find(messages.begin(), messages.end(), what) != messages.end();
}
template <std::size_t N>
bool Sent(const std::vector<std::string>&, const char (&)[N]) = delete;  // name messages by LevelMessage

// Presses on stacked view i and drags sideways by `dx` pixels, `steps` frames of equal moves.
void DragOnStacked(Puzzle& p, int i, float dx, int steps, bool release = true) {
    Vec2 at = p.StackedPixel(i);
    p.MouseDown(at);
    p.Frame();
    for (int k = 1; k <= steps; ++k) {
        p.MouseMove(at + Vec2(dx * float(k) / float(steps), 0));
        p.Frame();
    }
    if (release) {
        p.MouseUp(at + Vec2(dx, 0));
        p.Frame();
    }
}

TEST(StackingTest, TwoShapesInOrderFinishTheBuilding) {
    Puzzle p;
    p.Start();
    // The top shape first: it lands on the empty stack, out of order, on the pile.
    p.PickFirst(1);
    std::size_t mark = p.Mark();
    p.FoldAndStack(1);
    auto first = p.Since(mark);
    EXPECT_EQ(first.front(), "ShapeCompleted false false false");
    EXPECT_TRUE(Sent(first, LevelMessage::ShapeDropped));
    EXPECT_EQ(p.State(), kStacking);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 1u);
    EXPECT_EQ(p.level->ShapesOnStack()[0].get(), p.stacked[1]);
    EXPECT_TRUE(p.stacked[1]->gameObject().activeSelf());
    EXPECT_EQ(p.ViewState(1), ShapeViewState::Stacking);
    EXPECT_FALSE(p.views[1]->net->activeSelf());
    EXPECT_FALSE(p.level->ActiveShapeView());
    EXPECT_TRUE(p.level->IsRoutineRunning("RemindAboutMoreShapes"));

    // A net dragged near the folding position clears the stack before it is let go.
    p.DragFromSlot(0, p.NetAim(0, 3), false);
    EXPECT_TRUE(p.level->ShapesOnStack().empty());
    p.MouseUp(p.OnScreen(p.NetAim(0, 3)));
    p.Frame();
    p.Seconds(0.5f);
    EXPECT_EQ(p.level->ActiveShapeView(), p.views[0]);
    EXPECT_EQ(p.ViewState(1), ShapeViewState::Library);
    EXPECT_TRUE(
        PositionsEqual(p.views[1]->transform().position(), p.libraryShapes[1]->transform().position()));

    mark = p.Mark();
    p.FoldAndStack(0);
    EXPECT_EQ(p.Since(mark).front(), "ShapeCompleted true true false");
    ASSERT_EQ(p.level->ShapesOnStack().size(), 1u);
    EXPECT_TRUE(p.stacked[0]->IsComplete());
    EXPECT_FALSE(p.level->IsRoutineRunning("RemindAboutMoreShapes")) << "every needed net is folded";

    mark = p.Mark();
    p.PlaceShape(1);
    auto last = p.Since(mark);
    EXPECT_TRUE(Sent(last, LevelMessage::StopScaffolding));
    EXPECT_TRUE(Sent(last, LevelMessage::PlayBuildingCompleteSound));
    EXPECT_EQ(p.completions, 1);
    EXPECT_EQ(p.State(), kComplete);
    // Nothing more is read once complete.
    p.TapAt(p.StackedPixel(1));
    p.TapAt(p.StackedPixel(1));
    EXPECT_EQ(p.level->ShapesOnStack().size(), 2u);
}

struct TurnRuleCase {
    const char* name;
    std::vector<float> yaw;    // building yaw of each needed shape
    int turned;                // the shape placed turned away from it (every shape below it is placed first)
    std::string_view message;  // what its landing sends, if anything
    bool completes;
};
class TurnRuleTest : public ::testing::TestWithParam<TurnRuleCase> {};

// A shape placed in order but 15 degrees or more away from its building orientation cannot snap.
TEST_P(TurnRuleTest, InOrderButTurnedAway) {
    const TurnRuleCase& c = GetParam();
    Puzzle p({int(c.yaw.size()), 0, c.yaw});
    p.Start();
    p.FoldEverything();
    for (int i = 1; i < c.turned; ++i) p.PlaceShape(i);
    std::size_t mark = p.Mark();
    p.PlaceShape(c.turned);
    auto sent = p.Since(mark);
    for (std::string_view m : {LevelMessage::RotateTop, LevelMessage::RotateLast})
        EXPECT_EQ(Sent(sent, m), c.message == m) << m;
    EXPECT_EQ(p.State(), c.completes ? kComplete : kStacking);
    EXPECT_EQ(p.stacked[std::size_t(c.turned)]->IsRotatedCorrectly(), c.completes);
    if (!c.completes) {
        EXPECT_TRUE(p.level->IsRoutineRunning("RemindRotate"));
        EXPECT_EQ(p.level->IsRoutineRunning("FlashPreview"), c.message == LevelMessage::RotateTop);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TurnRuleTest,
    ::testing::Values(TurnRuleCase{"LastOfTwo", {0, 90}, 1, LevelMessage::RotateLast, false},
                      TurnRuleCase{"SecondOfThree", {0, 90, 0}, 1, LevelMessage::RotateTop, false},
                      TurnRuleCase{"LastOfThree", {0, 0, 90}, 2, LevelMessage::RotateLast, false},
                      TurnRuleCase{"SecondOfFour", {0, 90, 0, 0}, 1, {}, false},
                      TurnRuleCase{"WithinFifteenDegreesSnaps", {0, 14}, 1, {}, true}),
    test::CaseName());

TEST(StackingTest, OutOfOrderShapesPileUpAndTheSecondIsReported) {
    Puzzle p({3, 0, {}});
    p.Start();
    p.FoldEverything();
    ASSERT_EQ(p.level->ShapesOnStack().size(), 1u);
    std::size_t mark = p.Mark();
    p.DragFromSlot(2, p.stack->transform().position());
    p.Seconds(0.33f + 0.3f);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::IncorrectlyStacked));
    p.Seconds(0.2f);
    EXPECT_TRUE(p.SentSince(mark, LevelMessage::IncorrectlyStacked));
    EXPECT_FALSE(p.level->IsStackedInOrder(p.stacked[2]));
    EXPECT_EQ(p.State(), kStacking);
    // On the pile: its centre half its height above the base shape's top.
    EXPECT_TRUE(PositionsEqual(p.stacked[2]->transform().position(),
                               p.stack->transform().TransformPoint({0, 1.5f, 0})));
    EXPECT_FALSE(p.stacked[2]->IsComplete());
}

TEST(StackingTest, TheFirstShapeOnAnEmptyStackIsNeverReportedAsWrong) {
    Puzzle p;
    p.Start();
    p.PickFirst(1);
    std::size_t mark = p.Mark();
    p.FoldAndStack(1);
    p.Seconds(1);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::IncorrectlyStacked));
    EXPECT_TRUE(PositionsEqual(p.stacked[1]->transform().position(),
                               p.stack->transform().TransformPoint({0, 0.5f, 0})));
}

TEST(StackingTest, ADistractorIsWrongAndRemindedAbout) {
    Puzzle p({1, 1, {}});
    p.Start();
    p.PickFirst(1);
    std::size_t mark = p.Mark();
    p.FoldAll(1);
    auto sent = p.Since(mark);
    EXPECT_TRUE(Sent(sent, LevelMessage::WrongAction));
    EXPECT_EQ(
        std::count_if(sent.begin(), sent.end(), [](auto& m) { return m.rfind("ShapeCompleted", 0) == 0; }),
        0);
    p.Seconds(1.8f);
    EXPECT_TRUE(p.level->IsRoutineRunning("RemindWrongShape"));
    mark = p.Mark();
    p.Seconds(14.5f);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::WrongShapeOnStack));
    p.Seconds(0.6f);
    EXPECT_TRUE(p.SentSince(mark, LevelMessage::WrongShapeOnStack));
    EXPECT_TRUE(p.stacked[1]->gameObject().GetComponentInChildren<Shape>()->flashing);
    EXPECT_NE(p.State(), kComplete);
}

TEST(StackingTest, ASingleShapeFinishesWhateverItsTurnAndThenTurnsRight) {
    Puzzle p({1, 0, {90}});
    p.Start();
    p.PickFirst(0);
    std::size_t mark = p.Mark();
    p.FoldAll(0);
    EXPECT_EQ(p.Since(mark).front(), "ShapeCompleted true false true");
    p.Frames(62);
    // Turned away again before it reaches the stack.
    p.views[0]->transform().setLocalRotation(kIdentityRotation);
    p.Seconds(0.8f);
    EXPECT_EQ(p.State(), kComplete);
    EXPECT_EQ(p.completions, 1);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::PlayBuildingCompleteSound));
    EXPECT_FALSE(p.stacked[0]->IsRotatedCorrectly());
    p.Seconds(1.4f);
    EXPECT_FALSE(p.stacked[0]->IsRotatedCorrectly());
    p.Seconds(1.2f);
    EXPECT_TRUE(p.stacked[0]->IsRotatedCorrectly());
    EXPECT_TRUE(PositionsEqual(p.level->GetCompletePosition(), p.nets[0]->transform().position()));
}

TEST(StackingTest, AFinishedShapeFromTheLibraryMakesRoomOnAFullStack) {
    Puzzle p({2, 1, {0, 90}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 2u);
    ASSERT_EQ(p.State(), kStacking);
    // The stack holds as many shapes as the picture: dragging another one out sends the top one back.
    p.DragFromSlot(2, p.stack->transform().position(), false);
    ASSERT_EQ(p.State(), LevelStates::Adding);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 1u);
    EXPECT_EQ(p.level->ShapesOnStack()[0].get(), p.stacked[0]);
    p.MouseUp(p.OnScreen(p.stack->transform().position()));
    p.Frame();
    p.Seconds(0.8f);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 2u);
    EXPECT_EQ(p.level->ShapesOnStack()[1].get(), p.stacked[2]);
    EXPECT_EQ(p.ViewState(1), ShapeViewState::Library);
    EXPECT_TRUE(p.level->IsRoutineRunning("RemindWrongShape"));
    EXPECT_EQ(p.State(), kStacking);
}

TEST(StackingTest, AShapeLetGoFarFromTheStackGoesBack) {
    Puzzle p;
    p.Start();
    p.FoldEverything();
    std::size_t mark = p.Mark();
    Vec3 slot = p.libraryShapes[1]->transform().position();
    p.DragFromSlot(1, glm::mix(slot, p.stack->transform().position(), 0.2f));
    p.Seconds(0.5f);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::StopScaffolding));
    EXPECT_EQ(p.ViewState(1), ShapeViewState::Library);
    EXPECT_EQ(p.level->ShapesOnStack().size(), 1u);
    EXPECT_EQ(p.State(), kStacking);
}

TEST(StackingTest, TheBaseTurnsToItsBuildingOrientationWhileDragged) {
    Puzzle p({2, 0, {30, 0}});
    p.Start();
    p.PickFirst(0);
    p.FoldAndStack(0);
    EXPECT_TRUE(p.stacked[0]->IsRotatedCorrectly()) << "turned to its building orientation as it finished";
    p.TapAt(p.StackedPixel(0));
    p.TapAt(p.StackedPixel(0));
    p.Seconds(0.5f);
    ASSERT_EQ(p.ViewState(0), ShapeViewState::Library);
    p.stack->transform().setLocalEulerAngles({0, 40, 0});
    p.DragFromSlot(0, p.stack->transform().position(), false);
    Quat expected = p.stacked[0]->GetCompleteRotation() * AngleAxis(40, {0, 1, 0});
    EXPECT_TRUE(RotationsEqual(p.views[0]->transform().localRotation(), expected));
    p.MouseUp(p.OnScreen(p.stack->transform().position()));
    p.Frame();
    p.Seconds(0.8f);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 1u);
    EXPECT_TRUE(p.level->IsStackedInOrder(p.stacked[0]));
    EXPECT_TRUE(p.stacked[0]->IsComplete());
}

TEST(StackingTest, TheCoachingNamesTheBaseAndTheSecondShape) {
    struct Case {
        int level;
        std::vector<std::string> coaching;  // for folding shapes 2, 1 and 0, in that order
    } cases[] = {{0,
                  {"ShapeCompleted false false false", "ShapeCompleted false true false",
                   "ShapeCompleted true false false"}},
                 // The eighth level coaches its third finished shape as the second.
                 {7,
                  {"ShapeCompleted false false false", "ShapeCompleted false false false",
                   "ShapeCompleted true true false"}}};
    for (const Case& c : cases) {
        Puzzle p({3, 0, {}});
        GameData::levelIndex = c.level;
        p.Start();
        std::vector<std::string> coaching;
        auto record = [&](std::size_t mark) {
            for (auto& m : p.Since(mark))
                if (m.rfind("ShapeCompleted", 0) == 0) coaching.push_back(m);
        };
        p.PickFirst(2);
        std::size_t mark = p.Mark();
        p.FoldAndStack(2);
        record(mark);
        for (int i : {1, 0}) {
            p.BringNet(i);
            mark = p.Mark();
            p.FoldAndStack(i);
            record(mark);
        }
        EXPECT_EQ(coaching, c.coaching) << "level index " << c.level;
    }
}

TEST(StackingTest, InTheThirdLevelEveryFinishedShapeTurnsToItsBuildingOrientation) {
    for (int level : {0, 2}) {
        Puzzle p({2, 0, {0, 90}});
        GameData::levelIndex = level;
        p.Start();
        p.PickFirst(1);
        p.FoldAndStack(1);
        EXPECT_EQ(p.stacked[1]->IsRotatedCorrectly(), level == 2) << level;
    }
}

TEST(StackingTest, APuzzlePlayedThroughTouchesAlone) {
    Puzzle p;
    p.Start();
    p.Seconds(3.0f);  // the faces learn their up direction
    std::string failure;
    p.PickFirst(1);
    ASSERT_TRUE(p.bot.FoldNet(*p.nets[1], &failure)) << failure;
    p.Seconds(1.8f);
    p.BringNet(0);
    ASSERT_TRUE(p.bot.FoldNet(*p.nets[0], &failure)) << failure;
    p.Seconds(1.8f);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 1u);
    p.PlaceShape(1);
    EXPECT_EQ(p.State(), kComplete);
    EXPECT_EQ(p.completions, 1);
    EXPECT_EQ(p.Count(LevelMessage::FoldFolded), 2);
}

// --- input on the stack

TEST(StackInputTest, ADoubleTapSendsTheShapeAndEverythingAboveItBack) {
    Puzzle p({3, 0, {0, 90, 0}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 2u);
    // Single presses on two different shapes are no double tap.
    p.TapAt(p.StackedPixel(1));
    p.TapAt(p.StackedPixel(0));
    p.Seconds(0.4f);
    EXPECT_EQ(p.level->ShapesOnStack().size(), 2u);
    p.TapAt(p.StackedPixel(0));
    p.TapAt(p.StackedPixel(0));
    EXPECT_TRUE(p.level->ShapesOnStack().empty());
    EXPECT_FALSE(p.stacked[0]->gameObject().activeSelf());
    EXPECT_FALSE(p.stacked[1]->gameObject().activeSelf());
    EXPECT_FALSE(p.level->IsRoutineRunning("RemindRotate"));
    p.Seconds(0.4f);
    EXPECT_EQ(p.ViewState(0), ShapeViewState::Library);
    EXPECT_EQ(p.ViewState(1), ShapeViewState::Library);
    EXPECT_EQ(p.State(), kStacking);
}

TEST(StackInputTest, DraggingTheBottomShapeTurnsTheStackAndThePicture) {
    Puzzle p({2, 0, {0, 90}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    Quat s1 = p.stacked[1]->transform().localRotation();
    DragOnStacked(p, 0, 100, 10);
    // A rightward drag turns the other way round: 100 pixels at 0.33 degrees each.
    EXPECT_NEAR(NormalizeAngle180(p.stack->transform().localEulerAngles().y), -33, 0.1f);
    EXPECT_TRUE(RotationsEqual(p.preview->transform().localRotation(), p.stack->transform().localRotation()));
    EXPECT_TRUE(RotationsEqual(p.stacked[1]->transform().localRotation(), s1));
}

TEST(StackInputTest, AShapeStandingRightDoesNotTurn) {
    Puzzle p({3, 0, {}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_TRUE(p.stacked[1]->IsRotatedCorrectly());
    Quat before = p.stacked[1]->transform().localRotation();
    Quat stack = p.stack->transform().localRotation();
    DragOnStacked(p, 1, -100, 10);
    EXPECT_TRUE(RotationsEqual(p.stacked[1]->transform().localRotation(), before));
    EXPECT_TRUE(RotationsEqual(p.stack->transform().localRotation(), stack));
}

TEST(StackInputTest, AShapeTurnedIntoPlaceSnapsAndPlaysTheSnap) {
    Puzzle p({3, 0, {0, 90, 0}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_FALSE(p.stacked[1]->IsRotatedCorrectly());
    std::size_t mark = p.Mark();
    // Leftward: +3.3 degrees a frame; it snaps once within 15 degrees of its building orientation and
    // then stays put however far the finger goes on.
    DragOnStacked(p, 1, -400, 40);
    EXPECT_TRUE(
        RotationsEqual(p.stacked[1]->transform().localRotation(), p.stacked[1]->GetCompleteRotation()));
    auto sent = p.Since(mark);
    auto snap = std::find(sent.begin(), sent.end(), LevelMessage::PlaySnapSound);
    ASSERT_NE(snap, sent.end());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), LevelMessage::PlaySnapSound), 1);
    EXPECT_NE(std::find(snap, sent.end(), LevelMessage::SecondShapeSnapped), sent.end());
    EXPECT_TRUE(Sent(sent, LevelMessage::StopScaffolding));
    EXPECT_FALSE(p.level->IsRoutineRunning("RemindRotate"));
    EXPECT_EQ(p.State(), kStacking);
}

TEST(StackInputTest, SnappingTheLastShapeFinishesTheBuildingEvenWithADistractorOnTop) {
    Puzzle p({2, 1, {0, 90}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    // Straight onto the stack, as from the folding position: a full stack makes no room then.
    p.level->StartRoutine("MoveShapeToStack", p.level->MoveShapeToStack(p.views[2]));
    p.Seconds(0.8f);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 3u);
    std::size_t mark = p.Mark();
    DragOnStacked(p, 1, -400, 40);
    auto sent = p.Since(mark);
    EXPECT_EQ(p.State(), kComplete);
    EXPECT_EQ(p.completions, 1);
    EXPECT_FALSE(Sent(sent, LevelMessage::PlaySnapSound));
    EXPECT_TRUE(Sent(sent, LevelMessage::PlayBuildingCompleteSound));
}

TEST(StackInputTest, OutOfOrderShapesAndDistractorsTurnFreelyWithoutSnapping) {
    struct Case {
        int needed, distractors, placed;
    } cases[] = {{3, 0, 2}, {2, 1, 2}};
    for (const Case& c : cases) {
        Puzzle p({c.needed, c.distractors, {}});
        p.Start();
        p.FoldEverything();
        p.PlaceShape(c.placed);
        ASSERT_EQ(p.level->ShapesOnStack().size(), 2u);
        StackedShapeView* s = p.stacked[std::size_t(c.placed)];
        Quat start = s->transform().localRotation();
        std::size_t mark = p.Mark();
        // It stands at its building orientation already, and turns on through it.
        DragOnStacked(p, c.placed, -60, 20);
        EXPECT_NEAR(AngleBetween(s->transform().localRotation(), start), 19.8f, 0.1f) << c.needed;
        EXPECT_FALSE(p.SentSince(mark, LevelMessage::PlaySnapSound)) << c.needed;
        EXPECT_EQ(p.State(), kStacking);
    }
}

TEST(StackInputTest, AFinishedBuildingIsNoticedWithoutInput) {
    Puzzle p({2, 0, {0, 90}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_EQ(p.State(), kStacking);
    p.stacked[1]->transform().setLocalRotation(p.stacked[1]->GetCompleteRotation());
    p.Frame();
    EXPECT_EQ(p.State(), kComplete);
}

TEST(StackInputTest, ShiftAndTheMouseTurnTheStackWhileStacking) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    p.FoldAndStack(0);
    Vec2 center = picking::TurnCenter(p.world);
    p.bot.input().KeyEvent(Key::LeftShift, true);
    p.MouseDown({100, 100});
    p.Frame();
    EXPECT_TRUE(p.level->IsRotatingStack());
    EXPECT_FALSE(p.level->JustTappedStackedShapeView());
    Vec2 r = Vec2(100, 100) - center;
    p.MouseMove(center + Vec2(r.y, -r.x));  // a quarter turn clockwise
    p.Frame();
    EXPECT_NEAR(NormalizeAngle180(p.stack->transform().localEulerAngles().y), 90, 0.5f);
    p.MouseUp(center + Vec2(r.y, -r.x));
    p.Frame();
    p.bot.input().KeyEvent(Key::LeftShift, false);
    EXPECT_FALSE(p.level->IsRotatingStack());
}

}  // namespace
}  // namespace nf

// --- the rules of the stack, each held by a test that fails when it is broken
namespace nf {
namespace {

using viewtest::Puzzle;
using viewtest::PuzzleOptions;

float StackYaw(const Puzzle& p) { return NormalizeAngle180(p.stack->transform().localEulerAngles().y); }
float PreviewYaw(const Puzzle& p) { return NormalizeAngle180(p.preview->transform().localEulerAngles().y); }

// Two presses on the same stacked shape make a double tap only within 0.3 s.
struct StackDoubleTapCase {
    const char* name;
    int framesApart;  // from the first press to the second, at 60 frames a second
    bool sendsBack;
};
class StackDoubleTapTest : public ::testing::TestWithParam<StackDoubleTapCase> {};

TEST_P(StackDoubleTapTest, OnlyQuickPressesSendTheShapesBack) {
    Puzzle p({3, 0, {0, 90, 0}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_EQ(p.level->ShapesOnStack().size(), 2u);
    p.TapAt(p.StackedPixel(0));  // two frames
    p.Frames(GetParam().framesApart - 2);
    p.TapAt(p.StackedPixel(0));
    EXPECT_EQ(p.level->ShapesOnStack().empty(), GetParam().sendsBack);
}

INSTANTIATE_TEST_SUITE_P(Window, StackDoubleTapTest,
                         ::testing::Values(StackDoubleTapCase{"AQuarterSecondApart", 15, true},
                                           StackDoubleTapCase{"JustUnderTheWindow", 17, true},
                                           StackDoubleTapCase{"JustOverTheWindow", 20, false},
                                           StackDoubleTapCase{"HalfASecondApart", 30, false}),
                         test::CaseName());

// Two fingers about the turn point turn the whole stack, and the picture with it, whether a net is being
// folded or shapes are being stacked.
struct TouchTurnCase {
    const char* name;
    bool stacking;
};
class TwoFingerStackTurnTest : public ::testing::TestWithParam<TouchTurnCase> {};

TEST_P(TwoFingerStackTurnTest, TurnsTheStackAndThePicture) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    if (GetParam().stacking) {
        p.FoldAndStack(0);
        ASSERT_EQ(p.State(), LevelStates::Stacking);
    }
    Vec2 c = picking::TurnCenter(p.world);
    InputBuilder& in = p.bot.input();
    auto finger = [&](float degrees, float side) {
        float a = degrees * kDegToRad;
        return c + side * 150.0f * Vec2(std::cos(a), std::sin(a));
    };
    in.TouchDown(0, finger(0, -1));
    p.Frame();
    in.TouchDown(1, finger(0, 1));
    p.Frame();
    EXPECT_TRUE(p.level->IsRotatingStack());
    for (int k = 1; k <= 10; ++k) {
        in.TouchMove(0, finger(6.0f * float(k), -1));
        in.TouchMove(1, finger(6.0f * float(k), 1));
        p.Frame();
    }
    // The fingers turned 60 degrees counter-clockwise on the screen.
    EXPECT_NEAR(StackYaw(p), -60, 0.5f);
    EXPECT_NEAR(PreviewYaw(p), -60, 0.5f);
    in.TouchUp(0, finger(60, -1));
    in.TouchUp(1, finger(60, 1));
    p.Frame();
    EXPECT_FALSE(p.level->IsRotatingStack());
}

INSTANTIATE_TEST_SUITE_P(States, TwoFingerStackTurnTest,
                         ::testing::Values(TouchTurnCase{"WhileFolding", false},
                                           TouchTurnCase{"WhileStacking", true}),
                         test::CaseName());

// The stack and the picture turn back to face the child when the base is finished, once the building is
// complete, and when the puzzle starts again.
struct TurnBackCase {
    const char* name;
    void (*act)(Puzzle&);
    float seconds;  // how long the turn back may take
};
class StackTurnsBackTest : public ::testing::TestWithParam<TurnBackCase> {};

TEST_P(StackTurnsBackTest, TheStackAndThePictureFaceTheChildAgain) {
    Puzzle p({2, 0, {}});
    p.Start();
    GetParam().act(p);
    p.Seconds(GetParam().seconds);
    EXPECT_NEAR(StackYaw(p), 0, 0.5f);
    EXPECT_NEAR(PreviewYaw(p), 0, 0.5f);
}

void TurnStackAway(Puzzle& p) {
    p.stack->transform().setLocalEulerAngles({0, 70, 0});
    p.preview->transform().setLocalEulerAngles({0, 70, 0});
}
void FinishTheBase(Puzzle& p) {
    p.PickFirst(0);
    TurnStackAway(p);
    p.FoldAll(0);
}
void CompleteTheBuilding(Puzzle& p) {
    p.FoldEverything();
    p.PlaceShape(1);
    ASSERT_EQ(p.State(), LevelStates::Complete);
    TurnStackAway(p);  // as the child left it before the last snap
}
void StartAgain(Puzzle& p) {
    p.FoldEverything();
    TurnStackAway(p);
    p.level->StartRoutine("ResetLevel", p.level->ResetLevel());
}

INSTANTIATE_TEST_SUITE_P(Moments, StackTurnsBackTest,
                         ::testing::Values(TurnBackCase{"WhenTheBaseIsFinished", FinishTheBase, 1.2f},
                                           TurnBackCase{"OnceTheBuildingIsComplete", CompleteTheBuilding,
                                                        2.7f},
                                           TurnBackCase{"WhenThePuzzleStartsAgain", StartAgain, 0.1f}),
                         test::CaseName());

// Moving on after a drag ends takes 0.3 s, whether it goes on to folding or to stacking.
struct SettleCase {
    const char* name;
    void (*drag)(Puzzle&);
    LevelStates after;
};
class SettleAfterDragTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleAfterDragTest, TakesAThirdOfASecond) {
    Puzzle p;
    p.Start();
    GetParam().drag(p);
    ASSERT_EQ(p.State(), LevelStates::Transition);
    p.Frames(16);
    EXPECT_EQ(p.State(), LevelStates::Transition);
    p.Frames(4);
    EXPECT_EQ(p.State(), GetParam().after);
}

void LetAShapeGoFarFromTheStack(Puzzle& p) {
    p.FoldEverything();
    Vec3 slot = p.libraryShapes[1]->transform().position();
    p.DragFromSlot(1, glm::mix(slot, p.stack->transform().position(), 0.2f));
}
void BringANetToTheFoldingPosition(Puzzle& p) {
    p.PickFirst(1);
    p.FoldAndStack(1);  // the other net waits flat in the library
    p.DragFromSlot(0, p.NetAim(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Drags, SettleAfterDragTest,
                         ::testing::Values(SettleCase{"AShapeLetGoFarFromTheStack",
                                                      LetAShapeGoFarFromTheStack, LevelStates::Stacking},
                                           SettleCase{"ANetBroughtToTheFoldingPosition",
                                                      BringANetToTheFoldingPosition, LevelStates::Folding}),
                         test::CaseName());

// While more than one finger is down, a finger dragging across a stacked shape does not turn it.
TEST(StackInputTest, MoreFingersStopAShapeTurning) {
    Puzzle p({3, 0, {}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(2);  // out of order: it turns freely
    StackedShapeView* s = p.stacked[2];
    InputBuilder& in = p.bot.input();
    Vec2 at = p.StackedPixel(2);
    in.TouchDown(0, at);
    p.Frame();
    for (int k = 1; k <= 3; ++k) {
        in.TouchMove(0, at + Vec2(-10.0f * float(k), 0));
        p.Frame();
    }
    Quat turned = s->transform().localRotation();
    ASSERT_GT(AngleBetween(turned, p.stacked[2]->GetCompleteRotation()), 5.0f) << "one finger turns it";
    // Two more fingers land at once, far from the turn point.
    in.TouchDown(1, {40, 40});
    in.TouchDown(2, {90, 40});
    p.Frame();
    for (int k = 4; k <= 10; ++k) {
        in.TouchMove(0, at + Vec2(-10.0f * float(k), 0));
        p.Frame();
    }
    EXPECT_TRUE(RotationsEqual(s->transform().localRotation(), turned));
    for (int f = 0; f < 3; ++f) in.TouchUp(f, at);
    p.Frame();
}

// Finished shapes wait in the library at the size of the finished-shape places, flat nets at the size
// of the net places.
TEST(StackingTest, TheLibraryKeepsFinishedShapesAtTheirOwnSize) {
    PuzzleOptions options;
    options.shapeSlotScale = 0.35f;
    Puzzle p(options);
    p.Start();
    p.PickFirst(1);
    EXPECT_NEAR(p.views[0]->transform().localScale().x, 0.5f, 1e-4f) << "a flat net";
    p.FoldAndStack(1);
    p.BringNet(0);
    p.FoldAndStack(0);
    // The base went onto the stack and sent the finished roof to the library.
    ASSERT_EQ(p.ViewState(1), ShapeViewState::Library);
    EXPECT_NEAR(p.views[1]->transform().localScale().x, 0.35f, 1e-4f) << "a finished shape";
}

}  // namespace
}  // namespace nf
