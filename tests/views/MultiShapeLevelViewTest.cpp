// Set-up, reset, the first pick, the moves between places and the per-frame input of a building puzzle.
#include <gtest/gtest.h>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"
#include "common/sprite/SlicedSprite.h"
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

// Drives the level view through the Puzzle fixture, which builds a small scene from a count of
// needed nets and a count of distractors. A test changes the scene before p.Start(), picks a first
// net to reach the Folding state, then feeds presses, drags or keys and lets frames pass. It reads
// the outcome from the level's state, the views' states and transforms, and the messages sent. A
// message check takes p.Mark() before the action and p.Since(mark) after it, so that earlier
// messages are not counted.
constexpr LevelStates kLevelFolding = LevelStates::Folding;
constexpr ShapeViewState kViewLibrary = ShapeViewState::Library;
constexpr ShapeViewState kViewFolding = ShapeViewState::Folding;
const Vec3 kFolding{0, 0.5f, 0};

// Turn about the vertical axis as a signed angle, so a quarter turn one way reads as -90 and not
// as 270.
float Yaw(const GameObject* g) { return NormalizeAngle180(g->transform().localEulerAngles().y); }

TEST(MultiShapeLevelViewTest, SetUpFindsTheLibraryStackAndPlaces) {
    struct Case {
        int needed, distractors;
        // Depends on the needed nets alone: one needed net with two distractors still counts as a
        // single-shape stack, while two needed nets without distractors do not.
        bool single;
    } cases[] = {{1, 0, true}, {1, 2, true}, {2, 0, false}, {3, 1, false}};
    for (const Case& c : cases) {
        Puzzle p({c.needed, c.distractors, {}});
        p.Start();
        EXPECT_FALSE(p.quiet.Contains("MultiShapeLevelView")) << "a consistent scene reports nothing";
        MultiShapeLevelView* level = p.level;
        EXPECT_EQ(level->IsSingleShapeStack(), c.single) << c.needed << "+" << c.distractors;
        // There are four slots whatever the puzzle's size; the cases run from one net to four.
        ASSERT_EQ(level->LibraryButtons().size(), 4u);
        for (auto& b : level->LibraryButtons()) {
            ASSERT_TRUE(b);
            EXPECT_FALSE(b->enabled());  // a hit area, not drawn
        }
        EXPECT_EQ(level->TheStack(), p.stack);
        EXPECT_TRUE(level->WorkArea());
        // These objects only mark places. Set-up hides them, but their transforms still say where
        // the nets belong, and the tests below read them for the expected positions.
        for (auto* list : {&p.initialNets, &p.libraryNets, &p.libraryShapes})
            for (GameObject* g : *list) EXPECT_FALSE(g->activeSelf());
        EXPECT_EQ(p.preview->layer(), 20);
        // A node below the preview is checked as well, because moving just the root to the layer
        // would not be enough.
        EXPECT_EQ(p.previewShapes[0]->transform().Find("Base")->gameObject().layer(), 20);
        for (std::size_t i = 0; i < p.views.size(); ++i) {
            // Needed views come first in the list and distractors last: with one needed and two
            // distractors, view 0 counts and views 1 and 2 are ignored. The stacked shape, the net
            // and the level must agree on this.
            bool distractor = int(i) >= c.needed;
            EXPECT_EQ(p.stacked[i]->shouldIgnore, distractor);
            EXPECT_EQ(p.nets[i]->shouldIgnore, distractor);
            EXPECT_EQ(level->ShouldIgnoreShapeView(p.views[i]), distractor);
        }
    }
}

TEST(MultiShapeLevelViewTest, MissingSceneContentIsReportedNotFatal) {
    Puzzle p;
    p.world.Destroy(p.world.Find("Library"));
    p.Frame();
    // The entries count shapes from 1. The second slot asks for shape 5 where the puzzle has two,
    // so that slot is reported while the first stays valid.
    p.level->libraryButtonIndices = {1, 5};
    p.Start();
    EXPECT_TRUE(p.quiet.Contains("no object named \"Library\""));
    EXPECT_TRUE(p.quiet.Contains("libraryButtonIndices names shape 5 of 2 for slot 2"));
    // Pressing where a slot would have been must do no harm: the pick that follows still brings
    // the level to Folding.
    p.TapAt(Puzzle::SlotPixel(0));
    p.PickFirst(0);
    EXPECT_EQ(p.State(), kLevelFolding);
}

TEST(MultiShapeLevelViewTest, ResetPutsEveryNetAtItsInitialPlace) {
    Puzzle p({2, 1, {}});
    // Called directly instead of through p.Start(), so that the test can look at the level while
    // it is still in Transition.
    p.level->StartLevel(nullptr, nullptr);
    p.Frame();
    EXPECT_EQ(p.State(), LevelStates::Transition);
    for (std::size_t i = 0; i < p.views.size(); ++i) {
        EXPECT_TRUE(
            PositionsEqual(p.views[i]->transform().position(), p.initialNets[i]->transform().position()));
        EXPECT_EQ(p.ViewState(int(i)), ShapeViewState::Initial);
        EXPECT_TRUE(p.nets[i]->startGrey) << "puzzles with distractors start every net grey";
        EXPECT_FALSE(p.stacked[i]->gameObject().activeSelf());
    }
    // Brackets the length of the transition without fixing its exact frame: after 1 + 13 = 14
    // frames it still runs, and after 17 it is over.
    p.Frames(13);
    EXPECT_EQ(p.State(), LevelStates::Transition);
    p.Frames(3);
    EXPECT_EQ(p.State(), LevelStates::Initial);

    Puzzle plain;
    plain.Start();
    EXPECT_FALSE(plain.nets[0]->startGrey);
}

TEST(MultiShapeLevelViewTest, TappingANetPicksItAndSendsTheOthersToTheLibrary) {
    Puzzle p({3, 0, {}});
    p.Start();
    EXPECT_EQ(p.interactions, 0);
    std::size_t mark = p.Mark();
    p.TapAt(p.NetPixel(1));
    EXPECT_EQ(p.interactions, 2) << "the press and the first pick";
    EXPECT_EQ(p.State(), LevelStates::Transition);
    // Long enough for the nets to arrive, but not for the level to leave Transition. That happens
    // within the following 0.2 seconds, so a net's own state changes before the level's.
    p.Seconds(0.4f);
    EXPECT_EQ(p.ViewState(1), kViewFolding);
    EXPECT_EQ(p.level->ActiveShapeView(), p.views[1]);
    EXPECT_TRUE(PositionsEqual(p.views[1]->transform().position(), kFolding));
    for (int i : {0, 2}) {
        EXPECT_EQ(p.ViewState(i), kViewLibrary);
        EXPECT_TRUE(PositionsEqual(p.views[std::size_t(i)]->transform().position(),
                                   p.libraryNets[std::size_t(i)]->transform().position()));
        EXPECT_NEAR(p.views[std::size_t(i)]->transform().localScale().x, 0.5f, 1e-5);
    }
    auto sent = p.Since(mark);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), LevelMessage::ShapeDropped), 1);
    // With three nets, two dock sounds match the two nets that went to the library.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), LevelMessage::PlayDockSound), 2);
    EXPECT_EQ(p.State(), LevelStates::Transition);
    p.Seconds(0.2f);
    EXPECT_EQ(p.State(), kLevelFolding);

    // Later presses are reported one by one; a reset does not make a pick "first" again.
    p.TapAt({900, 600});
    EXPECT_EQ(p.interactions, 3);
    p.level->StartRoutine("ResetLevel", p.level->ResetLevel());
    p.Seconds(0.4f);
    p.PickFirst(0);
    // The count was 3 before this pick and its press adds one. Had the pick counted as the first
    // again, the result would be 5.
    EXPECT_EQ(p.interactions, 4);
}

TEST(MultiShapeLevelViewTest, MovesToWhereAViewAlreadyIsMakeNoSound) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    // After the first pick view 0 is at the folding position and view 1 in the library, so both
    // moves below ask for the place the view already has.
    std::size_t mark = p.Mark();
    p.level->StartRoutine("MoveShapeToFolding", p.level->MoveShapeToFolding(p.views[0], false));
    p.level->StartRoutine("MoveShapeToLibrary", p.level->MoveShapeToLibrary(p.views[1], false));
    p.Seconds(0.5f);
    EXPECT_TRUE(p.Since(mark).empty());
    EXPECT_EQ(p.ViewState(0), kViewFolding);
    EXPECT_EQ(p.ViewState(1), kViewLibrary);
    // Absent views end the moves at once.
    p.level->StartRoutine("MoveShapeToFolding", p.level->MoveShapeToFolding(nullptr, false));
    // No frame has run since the start, so the routine must have ended inside StartRoutine itself.
    EXPECT_FALSE(p.level->IsRoutineRunning("MoveShapeToFolding"));
}

TEST(MultiShapeLevelViewTest, NetDoubleTapSendsTheFoldingNetBack) {
    Puzzle p;
    p.Start();
    p.level->NetDoubleTap();  // nothing at the folding position yet
    EXPECT_EQ(p.ViewState(0), ShapeViewState::Initial);
    p.PickFirst(0);
    p.level->NetDoubleTap();
    // The active view is cleared at once, while the net still has its way back to the library
    // ahead of it. The level stays in Folding with nothing at the folding position.
    EXPECT_FALSE(p.level->ActiveShapeView());
    EXPECT_EQ(p.State(), kLevelFolding);
    p.Seconds(0.4f);
    EXPECT_EQ(p.ViewState(0), kViewLibrary);
    EXPECT_EQ(p.State(), kLevelFolding);
}

TEST(MultiShapeLevelViewTest, ADistractorAtTheFoldingPositionEndsThePendingReminder) {
    Puzzle p({1, 1, {}});
    p.Start();
    p.level->StartReminder("RemindAboutMoreShapes");
    // Without this check the last one would also pass if the reminder had never started.
    EXPECT_TRUE(p.level->IsRoutineRunning("RemindAboutMoreShapes"));
    p.PickFirst(1);
    EXPECT_EQ(p.level->ActiveShapeView(), p.views[1]);
    EXPECT_FALSE(p.level->IsRoutineRunning("RemindAboutMoreShapes"));
}

struct ReleaseCase {
    const char* name;
    float distance;  // from the folding position when the finger lifts
    // Whether the dragged net takes the folding position. If not, the net that was there before
    // must end up there again.
    bool arrives;
};
class NetDragTest : public ::testing::TestWithParam<ReleaseCase> {};

// A net dragged out of the library lands at the folding position only when let go within 7 units of it.
TEST_P(NetDragTest, LandsWithinTheReleaseRadius) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    ASSERT_EQ(p.ViewState(1), kViewLibrary);
    // The last argument keeps the finger down, so the hovering can be checked before MouseUp below
    // ends the drag.
    p.DragFromSlot(1, p.NetAim(1, GetParam().distance), false);
    EXPECT_EQ(p.State(), LevelStates::Adding);
    EXPECT_EQ(p.level->AddingShapeView(), p.views[1]);
    // Hovering near the folding position sends the net there towards its slot; further off it stays.
    bool near = GetParam().distance < 7;
    EXPECT_EQ(!PositionsEqual(p.views[0]->transform().position(), kFolding), near);
    std::size_t mark = p.Mark();
    p.MouseUp(p.OnScreen(p.NetAim(1, GetParam().distance)));
    p.Frame();
    auto sent = p.Since(mark);
    // Only a release that is accepted sends StopScaffolding, and it does so once.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), LevelMessage::StopScaffolding), near ? 1 : 0);
    p.Seconds(0.5f);
    EXPECT_EQ(p.State(), kLevelFolding);
    // Both outcomes meet the same checks with the roles swapped: one net at the folding position
    // in full size, the other in the library.
    ShapeView* atFolding = GetParam().arrives ? p.views[1] : p.views[0];
    ShapeView* inLibrary = GetParam().arrives ? p.views[0] : p.views[1];
    EXPECT_EQ(atFolding->GetState(), kViewFolding);
    EXPECT_TRUE(PositionsEqual(atFolding->transform().position(), kFolding));
    EXPECT_NEAR(atFolding->transform().localScale().x, 1, 1e-5);
    EXPECT_EQ(inLibrary->GetState(), kViewLibrary);
    EXPECT_EQ(p.level->ActiveShapeView(), atFolding);
}

INSTANTIATE_TEST_SUITE_P(Radius, NetDragTest,
                         ::testing::Values(ReleaseCase{"OnTheFoldingPosition", 0, true},
                                           ReleaseCase{"SixAndAHalfUnitsAway", 6.5f, true},
                                           ReleaseCase{"SevenAndAHalfUnitsAway", 7.5f, false},
                                           ReleaseCase{"TenUnitsAway", 10, false}),
                         test::CaseName());

TEST(MultiShapeLevelViewTest, ADraggedNetFollowsTheFingerAndGrowsTowardsTheFoldingPosition) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    p.DragFromSlot(1, p.NetAim(1, 4), false);
    // Gives the net time to settle under the finger before its position is compared.
    p.Frames(90);
    Vec3 at = p.views[1]->transform().position();
    // Between the slot and the target, lifted a unit, and scaled between the slot's 0.5 and 1.
    Vec3 aim = p.NetAim(1, 4);
    EXPECT_NEAR(at.x, aim.x, 0.05f);
    EXPECT_NEAR(at.z, aim.z, 0.05f);
    // The folding position's height of 0.5 plus the lift of 1.
    EXPECT_NEAR(at.y, 1.5f, 0.05f);
    float full = glm::distance(p.libraryNets[1]->transform().position(), kFolding);
    // The scale grows evenly with the part of the way covered. If the slot were 8 units from the
    // target, a net 4 units away would be halfway: 0.5 + (1 - 4 / 8) * 0.5 = 0.75.
    EXPECT_NEAR(p.views[1]->transform().localScale().x, 0.5f + (1 - 4 / full) * 0.5f, 1e-3);
    p.MouseUp(p.OnScreen(aim));
    p.Frame();
}

TEST(MultiShapeLevelViewTest, ALibraryBeyondTheTargetStillFollowsTheFinger) {
    Puzzle p;
    // Slot 1 to the right of and behind the folding position: both of its axes run the other way.
    p.libraryNets[1]->transform().setPosition({12, 0.5f, 4});
    p.Start();
    p.PickFirst(0);
    // Five units is inside the release radius of 7, so letting go here must land the net.
    Vec3 aim = p.NetAim(1, 5);
    p.DragFromSlot(1, aim, false);
    p.Frames(90);
    Vec3 at = p.views[1]->transform().position();
    EXPECT_NEAR(at.x, aim.x, 0.05f);
    EXPECT_NEAR(at.z, aim.z, 0.05f);
    p.MouseUp(p.OnScreen(aim));
    p.Frame();
    p.Seconds(0.5f);
    EXPECT_EQ(p.ViewState(1), kViewFolding);
}

TEST(MultiShapeLevelViewTest, ADragWhoseFingerNeverMeetsItsPlaneEndsWithTheRelease) {
    Puzzle p;
    // The slot straight above the folding position: the drag plane has no sides.
    p.libraryNets[1]->transform().setPosition({0, 3, 0});
    p.Start();
    p.PickFirst(0);
    p.level->StartRoutine("MoveShapeToLibrary", p.level->MoveShapeToLibrary(p.views[1], false));
    p.Seconds(0.5f);
    // The finger is let go on the folding position itself, which would normally land the net. Here
    // view 1 stays in the library and view 0 keeps its place.
    p.DragFromSlot(1, kFolding);
    EXPECT_NE(p.State(), LevelStates::Adding);
    p.Seconds(0.5f);
    EXPECT_EQ(p.State(), kLevelFolding);
    EXPECT_EQ(p.ViewState(1), kViewLibrary);
    EXPECT_EQ(p.ViewState(0), kViewFolding);
}

TEST(MultiShapeLevelViewTest, ASlotPressWhileTheFoldedShapeGlidesStartsNoDrag) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    p.FoldAll(0);
    p.MouseDown(Puzzle::SlotPixel(1));
    p.Frame();
    // The press is still recorded for the slot; only the drag is held back, so the state does not
    // become Adding.
    EXPECT_EQ(p.level->LibraryButtonIndex(), 1);
    EXPECT_EQ(p.State(), kLevelFolding);
    p.MouseUp(Puzzle::SlotPixel(1));
    p.Frame();
    EXPECT_EQ(p.level->LibraryButtonIndex(), -1);
}

TEST(MultiShapeLevelViewTest, SlotsShowTheShapesTheSceneAssigns) {
    Puzzle p({3, 0, {}});
    p.level->libraryButtonIndices = {3, 1, 2, 4};
    p.Start();
    // Slots name shapes from 1, while the reported index counts from 0: the first slot names 3 and
    // gives 2. The fourth names shape 4 of three and gives -1, as does a press outside the slots.
    // The offsets of 49 and 51 pixels lie on either side of the hit area's edge, 50 pixels from
    // its centre.
    struct Case {
        Vec2 pixel;
        int index;
    } cases[] = {{Puzzle::SlotPixel(0), 2},
                 {Puzzle::SlotPixel(1), 0},
                 {Puzzle::SlotPixel(2), 1},
                 {Puzzle::SlotPixel(0) + Vec2(-49, -49), 2},
                 {Puzzle::SlotPixel(0) + Vec2(-51, 0), -1},
                 {Puzzle::SlotPixel(3), -1},
                 {{640, 300}, -1}};
    for (const Case& c : cases) {
        p.MouseDown(c.pixel);
        p.Frame();
        EXPECT_EQ(p.level->LibraryButtonIndex(), c.index) << c.pixel.x << "," << c.pixel.y;
        // Each press is released before the next, so that no case starts with a slot still held.
        p.MouseUp(c.pixel);
        p.Frame();
    }
}

TEST(MultiShapeLevelViewTest, ShiftAndTheMouseTurnTheWholeStack) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    Vec2 center = picking::TurnCenter(p.world);
    InputBuilder& in = p.bot.input();
    // Shift has to be down before the mouse is pressed for the press to start a turn.
    in.KeyEvent(Key::LeftShift, true);
    Vec2 a = center + Vec2(300, 0);
    p.MouseDown(a);
    p.Frame();
    EXPECT_TRUE(p.level->IsRotatingStack());
    p.MouseMove(center + Vec2(0, 300));  // a quarter turn counter-clockwise
    p.Frame();
    // A counter-clockwise turn on the screen is a negative yaw. The preview must follow, so that
    // the picture and the stack keep facing the same way.
    EXPECT_NEAR(Yaw(p.stack), -90, 0.5f);
    EXPECT_TRUE(RotationsEqual(p.preview->transform().localRotation(), p.stack->transform().localRotation()));
    p.MouseUp(center + Vec2(0, 300));
    p.Frame();
    in.KeyEvent(Key::LeftShift, false);
    EXPECT_FALSE(p.level->IsRotatingStack());

    // Two fingers far from the turn centre start nothing.
    in.TouchDown(0, {40, 40});
    // The fingers come down in separate frames, so the second one arrives while the first is
    // already held.
    p.Frame();
    in.TouchDown(1, {140, 40});
    p.Frame();
    EXPECT_FALSE(p.level->IsRotatingStack());
    in.TouchUp(0, {40, 40});
    in.TouchUp(1, {140, 40});
    p.Frame();
}

}  // namespace
}  // namespace nf
