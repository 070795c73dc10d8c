// The 15-second reminders and the flashing hints of a building puzzle.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/core/GameObject.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/ViewFixture.h"

namespace nf {
namespace {

using viewtest::Puzzle;

// The result of the search is used without a check, so the node must have a Shape on it or below
// it.
bool Flashing(GameObject* node) { return node->GetComponentInChildren<Shape>(true)->flashing; }
bool Flashing(StackedShapeView* s) { return Flashing(&s->gameObject()); }

// These strings are the routine names the view is asked about, so they must match its names
// exactly; a misspelt one would simply count as not running.
const char* const kReminders[] = {"RemindAboutMoreShapes", "RemindWrongShape", "RemindRotate"};

// Gives 0 to 3. A routine missing from kReminders is not counted, even while it runs.
int PendingReminders(MultiShapeLevelView* level) {
    return int(std::count_if(std::begin(kReminders), std::end(kReminders),
                             [&](const char* r) { return level->IsRoutineRunning(r); }));
}

TEST(RemindersTest, AnotherNetToFoldIsRemindedAfterFifteenSeconds) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    p.FoldAll(0);
    p.Seconds(1.0f);  // the glide: the reminder starts as the shape leaves for the stack
    ASSERT_TRUE(p.level->IsRoutineRunning("RemindAboutMoreShapes"));
    // The mark is set once the reminder is already waiting, so its 15 seconds began slightly
    // earlier. Checking at 14.8 s and again at 15.1 s brackets the moment it fires.
    std::size_t mark = p.Mark();
    p.Seconds(14.8f);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::MoreShapesToFold));
    p.Seconds(0.3f);
    EXPECT_TRUE(p.SentSince(mark, LevelMessage::MoreShapesToFold));
    // The unfolded net flashes at once, the picture a second later.
    EXPECT_TRUE(p.nets[1]->flashing);
    // This net is already folded, so only the one still to be folded is pointed out.
    EXPECT_FALSE(p.nets[0]->flashing);
    EXPECT_FALSE(Flashing(p.previewShapes[0]));
    p.Seconds(1.0f);
    EXPECT_TRUE(Flashing(p.previewShapes[0]));
    EXPECT_TRUE(Flashing(p.previewShapes[1]));
    // Each net flash ends by itself after two seconds.
    p.Seconds(2.1f);
    // The picture began to flash about a second after the message and the net with it; 3.1 s after
    // the check above, both two-second flashes are over.
    EXPECT_FALSE(Flashing(p.previewShapes[0]));
    EXPECT_FALSE(p.nets[1]->flashing);
}

TEST(RemindersTest, OnlyOneReminderWaitsAtATime) {
    Puzzle p;
    p.Start();
    for (const char* r : kReminders) {
        p.level->StartReminder(r);
        EXPECT_TRUE(p.level->IsRoutineRunning(r));
        // The count stays at 1 on every pass, so starting a reminder stops the one started before
        // it.
        EXPECT_EQ(PendingReminders(p.level), 1);
    }
    // This name is not in kReminders, so a count of 0 shows that the last of the three was
    // stopped; it says nothing about whether this one runs.
    p.level->StartReminder("RemindToBuildCorrectShape");
    EXPECT_EQ(PendingReminders(p.level), 0);
    p.level->StartReminder("NoSuchReminder");
    EXPECT_TRUE(p.quiet.Contains("no reminder named NoSuchReminder"));
}

TEST(RemindersTest, TheWrongShapeReminderNeedsAShapeOnTheStack) {
    Puzzle p;
    p.Start();
    std::size_t mark = p.Mark();
    p.level->StartReminder("RemindWrongShape");
    // The wait runs past 15 s with an empty stack: the routine must end by itself and send no
    // message of any kind.
    p.Seconds(15.5f);
    EXPECT_TRUE(p.Since(mark).empty());
    EXPECT_EQ(PendingReminders(p.level), 0);
}

TEST(RemindersTest, PausingDropsAWaitingReminderForGood) {
    Puzzle p;
    p.Start();
    p.level->StartReminder("RemindRotate");
    GameData::paused = true;
    // One paused frame is enough to drop the reminder. The 16 s that follow exceed a full wait, so
    // it was neither resumed nor started over.
    p.Frame();
    GameData::paused = false;
    std::size_t mark = p.Mark();
    p.Seconds(16);
    EXPECT_FALSE(p.SentSince(mark, LevelMessage::HowToRotate));
}

TEST(RemindersTest, TheRotateReminderFlashesTheShapesTurnedAway) {
    // Three needed shapes, no distractor, and a building yaw of 90 degrees for the second: placed
    // unturned, it is in order but cannot snap.
    Puzzle p({3, 0, {0, 90, 0}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(1);
    EXPECT_TRUE(p.level->IsRoutineRunning("RemindRotate"));
    // Dragging another shape out of the library stops the reminder; it is started again by hand.
    p.PlaceShape(2);  // out of order: not one to turn
    EXPECT_FALSE(p.level->IsRoutineRunning("RemindRotate"));
    p.level->StartReminder("RemindRotate");
    std::size_t mark = p.Mark();
    p.Seconds(15.1f);
    EXPECT_TRUE(p.SentSince(mark, LevelMessage::HowToRotate));
    // Only shape 1 is both in order and turned away. The base stands right, and shape 2 is out of
    // order, so turning it would not help.
    EXPECT_TRUE(Flashing(p.stacked[1]));
    EXPECT_FALSE(Flashing(p.stacked[0]));
    EXPECT_FALSE(Flashing(p.stacked[2]));
}

TEST(RemindersTest, WrongStackedShapesAreTheDistractorsAndAnOutOfOrderTop) {
    // Shapes 0 to 2 are needed and shape 3 is the distractor. Shape 2 is out of order below
    // because shape 1 is not on the stack yet.
    Puzzle p({3, 1, {}});
    p.Start();
    p.FoldEverything();
    p.PlaceShape(2);  // out of order, on top
    p.level->FlashWrongStackedShapes(0);
    // Even a delay of 0 is given a frame to take effect before the flashes are read.
    p.Frame();
    EXPECT_TRUE(Flashing(p.stacked[2]));
    EXPECT_FALSE(Flashing(p.stacked[0]));
    p.level->CancelFlashing();
    p.PlaceShape(3);  // the distractor, on top of it
    // Whatever placing the distractor set flashing is cleared, so the flashes checked next come
    // from the request below alone.
    p.level->CancelFlashing();
    p.level->FlashWrongStackedShapes(0);
    p.Frame();
    EXPECT_TRUE(Flashing(p.stacked[3]));
    EXPECT_FALSE(Flashing(p.stacked[2])) << "out of order, but no longer the top";
    EXPECT_FALSE(Flashing(p.stacked[0]));
}

TEST(RemindersTest, FlashRequestsWaitTheirDelayAndCanBeCancelled) {
    Puzzle p;
    p.Start();
    struct Case {
        // A pointer to the member function lets both requests, which take a delay in seconds, go
        // through the same steps.
        void (MultiShapeLevelView::*request)(float);
        const char* routine;
        int flashes;  // preview shapes that flash: all, or only the base
    } cases[] = {{&MultiShapeLevelView::FlashPreviewShapes, "FlashPreview", 2},
                 {&MultiShapeLevelView::FlashBaseShape, "FlashBase", 1}};
    for (const Case& c : cases) {
        (p.level->*c.request)(2.0f);
        EXPECT_TRUE(p.level->IsRoutineRunning(c.routine));
        // With a delay of 2 s, nothing flashes at 1.9 s and the base does at 2.1 s.
        p.Seconds(1.9f);
        EXPECT_FALSE(Flashing(p.previewShapes[0]));
        p.Seconds(0.2f);
        EXPECT_TRUE(Flashing(p.previewShapes[0])) << c.routine;
        EXPECT_EQ(Flashing(p.previewShapes[1]), c.flashes == 2) << c.routine;
        // The first cancel ends a flash that is already showing; the second, below, drops a
        // request still waiting out its 1 s, and 1.5 s later nothing has flashed.
        p.level->CancelFlashing();
        EXPECT_FALSE(Flashing(p.previewShapes[0]));
        (p.level->*c.request)(1.0f);
        p.level->CancelFlashing();
        EXPECT_FALSE(p.level->IsRoutineRunning(c.routine));
        p.Seconds(1.5f);
        EXPECT_FALSE(Flashing(p.previewShapes[0])) << c.routine;
    }
}

TEST(RemindersTest, TheTopShapeFlashesUntilCancelled) {
    Puzzle p;
    p.Start();
    p.level->StartFlashingTopShape();  // nothing on the stack: nothing to point at
    p.PickFirst(0);
    p.FoldAndStack(0);
    p.level->StartFlashingTopShape();
    // Five seconds is well beyond the two seconds after which a net's flash ends by itself, so
    // this flash lasts until it is cancelled.
    p.Seconds(5);
    EXPECT_TRUE(Flashing(p.stacked[0]));
    p.level->CancelFlashing();
    EXPECT_FALSE(Flashing(p.stacked[0]));
}

TEST(RemindersTest, AFinishedBuildingTakesNoMoreHints) {
    // With a single needed shape, stacking it completes the building at once.
    Puzzle p({1, 0, {}});
    p.Start();
    p.PickFirst(0);
    p.FoldAndStack(0);
    ASSERT_EQ(p.State(), LevelStates::Complete);
    p.level->FlashPreviewShapes(0);
    p.level->FlashBaseShape(0);
    p.level->FlashWrongStackedShapes(0);
    // The routines are checked without running a frame first, so the requests must be refused on
    // the spot, not merely end early.
    for (const char* r : {"FlashPreview", "FlashBase", "FlashWrongStacked"})
        EXPECT_FALSE(p.level->IsRoutineRunning(r));
    p.level->StartReminder("RemindRotate");
    // The reminder is checked only after a frame, so the test asks that none is left waiting by
    // then.
    p.Frame();
    EXPECT_EQ(PendingReminders(p.level), 0);
}

TEST(RemindersTest, DoNotWarnStartsEveryReminderAndFlash) {
    Puzzle p;
    p.Start();
    p.level->DoNotWarn();
    EXPECT_TRUE(p.quiet.Contains("DO NOT WARN"));
    // All three wait side by side here, unlike after StartReminder, where each new one replaces
    // the last.
    EXPECT_EQ(PendingReminders(p.level), 3);
    p.Frame();
    EXPECT_TRUE(Flashing(p.previewShapes[0]));
}

}  // namespace
}  // namespace nf
