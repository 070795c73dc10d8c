// The level manager in the shipped scene "level", with the first puzzles of levels 1 and 3: start-up, the
// HUD and the overlays, the back key, restarts, the answers to gameplay messages and where "next" leads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/core/GameObject.h"
#include "common/sprite/Button.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteCollection.h"
#include "folding/LevelMessages.h"
#include "level/CompleteOverlay.h"
#include "level/HelpOverlay.h"
#include "level/LevelFixture.h"
#include "level/LevelManager.h"
#include "level/LevelTimer.h"
#include "level/PausedOverlay.h"
#include "level/Scaffolding.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "voice/VoiceoverSequence.h"

namespace nf {
namespace {

using leveltest::FreshProgress;
using leveltest::LevelRun;

// The menus the level leads to, as empty scenes, so the fader has somewhere to go.
void AddMenus(World& w) {
    // An empty builder that returns true counts as a scene that loaded, so the menus need no
    // files.
    for (const char* name : {"levelSelect", "subLevelSelect", "end"})
        w.scenes().RegisterBuilder(name, [](World&, Scene&) { return true; });
}

// Goes to the manager's game object by name, the way the puzzle's own messages reach it, so the
// dispatch is tested along with the answer.
void Send(LevelRun& r, std::string_view message) { SendMessage(&r.manager->gameObject(), message); }

bool Open(Component* overlay, LevelRun& r) { return r.manager->currentOverlay.get() == overlay; }

// As a fixture member, the progress is set up before the test body creates its LevelRun and is
// torn down after that run is gone.
struct LevelManagerTest : ::testing::Test {
    FreshProgress progress;
};

TEST_F(LevelManagerTest, AFreshFirstLevelLoadsItsPuzzleAndHelpAndCoachesTheFirstFold) {
    LevelRun r(0, 0);
    ASSERT_TRUE(r.loaded);
    ASSERT_TRUE(r.manager);
    EXPECT_FALSE(r.Logged("no voice-over sequence")) << "every coaching line has its sequence";
    // Read before the first frame, so the difference covers the whole start-up.
    double start = r.world.time().time;
    ASSERT_TRUE(r.StartPlay());
    EXPECT_FALSE(GameData::paused);
    EXPECT_TRUE(GameData::seenLevel);
    EXPECT_EQ(r.manager->levelName, "Level 1-1");
    ASSERT_TRUE(r.manager->levelView);
    EXPECT_FALSE(r.manager->multiShapeLevelView);
    ASSERT_TRUE(r.manager->helpOverlay);
    EXPECT_EQ(r.manager->helpOverlay->transform().parent(), &r.manager->helpHolder->transform());
    EXPECT_TRUE(r.world.Find("Scaffolding/Help1_1")) << "the help lines joined the coach";
    // The gate opens a quarter second after the fade in starts, while the opening line gets going.
    EXPECT_GE(r.world.time().time - start, 0.25);
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"Help1Combined"}));
    SpriteBase* arrow = r.manager->groundArrow.get();
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->gameObject().activeSelf());
    EXPECT_EQ(arrow->color().a, 0.0f) << "the arrow waits invisible";
    EXPECT_FALSE(r.manager->flashing);
    // The extra tenth of a second is a margin over the 12 s; the arrow then gets 0.3 s more to
    // become visible.
    r.Seconds(12.1f);
    EXPECT_TRUE(r.manager->flashing) << "the arrow flashes 12 s after the opening line";
    r.Seconds(0.3f);
    EXPECT_GT(arrow->color().a, 0.1f);

    // Turning the table stops the flashing; the arrow fades away and stays.
    Vec2 centre(640, 720 * 0.333f);
    // The drag runs from the right of the centre to a point above it, a quarter turn about the
    // middle of the table rather than a straight pull.
    r.bot.Drag(centre + Vec2(150, 0), centre + Vec2(0, 150), 20, /*shift=*/true);
    r.Seconds(0.1f);
    EXPECT_FALSE(r.manager->flashing);
    r.Seconds(0.3f);
    EXPECT_NEAR(arrow->color().a, 0.0f, 1e-3);
}

// The finished puzzle is 1-1 while 1-2 is played: one finished puzzle anywhere in the level is
// enough to end the coaching for all of it.
TEST_F(LevelManagerTest, ALevelWithAFinishedPuzzleStartsWithoutCoachingOrArrow) {
    LevelRun r(0, 1);
    // Has to come after the constructor and before the first frame, because the level decides
    // about coaching when it starts up.
    GameData::CompleteSubLevel(0, 0, 8);
    // Level 1-2 is not made yet: the designer's stand-in is the scene of 1-1 under the name the level asks.
    r.world.scenes().RegisterBuilder("Level 1-2", [](World& w, Scene&) {
        return w.scenes().LoadSceneNow("Level 1-1", LoadSceneMode::Additive);
    });
    r.Seconds(2);
    EXPECT_TRUE(r.Lines().empty());
    EXPECT_FALSE(r.manager->groundArrow->gameObject().activeSelf());
    // Together with the 2 s above this makes 14 s, past the 12 s after which a fresh level would
    // flash its arrow.
    r.Seconds(12);
    EXPECT_FALSE(r.manager->flashing);
}

// Walks through one chain of states, each step relying on the one before: play, pause, help over
// pause, a refused pause, help closed, play again.
TEST_F(LevelManagerTest, PauseAndHelpGateThePuzzleAndGiveItBackAQuarterSecondLater) {
    LevelRun r(0, 0);
    ASSERT_TRUE(r.StartPlay());
    PausedOverlay* paused = r.manager->pausedOverlay.get();
    HelpOverlay* help = r.manager->helpOverlay.get();
    Button* pauseButton = r.manager->pauseButton.get();

    r.Press("HUD/Pause Button");
    EXPECT_TRUE(GameData::paused);
    EXPECT_TRUE(Open(paused, r));
    EXPECT_FALSE(pauseButton->enabled());
    EXPECT_FALSE(r.scaffolding->currentVO) << "the opening line stopped";
    // Time for the panel to slide in, so that the next step finds a settled overlay.
    r.Seconds(0.6f);
    // While paused, the help button is off, but help may still be asked for (and the pause panel leaves).
    Send(r, "ShowHelp");
    EXPECT_TRUE(Open(help, r));
    r.Seconds(0.6f);
    EXPECT_LT(paused->transform().localPosition().x, -1000.0f) << "the pause panel went away";
    EXPECT_EQ(r.scaffolding->currentVO->gameObject().name(), "Help1_1");
    // A pause during help is ignored.
    Send(r, "PauseLevel");
    EXPECT_TRUE(Open(help, r));

    // Closing clears the overlay and the voice at once, but the puzzle stays gated. The 0.3 s
    // below reach just past the quarter second after which play resumes.
    r.Press("Overlays/Help Holder/Help Overlay/Close Button");
    EXPECT_FALSE(r.manager->currentOverlay);
    EXPECT_FALSE(r.scaffolding->currentVO) << "closing help silences its line";
    EXPECT_TRUE(GameData::paused);
    r.Seconds(0.3f);
    EXPECT_FALSE(GameData::paused);
    EXPECT_TRUE(pauseButton->enabled());
    EXPECT_FALSE(r.timer->counting) << "the clock waits for the next touch";
}

// The help's pages cost no memory until a child asks for help: their atlas is read then (on workers in
// the game, the panel sliding in once they are there; at once in a run with a fixed step), and the help is
// shown with its pages, not white.
TEST_F(LevelManagerTest, TheHelpPagesAreReadOnlyWhenHelpIsAskedFor) {
    // Both ways of reading are run on a new level each time, since the read done in the first pass
    // must not count for the second.
    for (const bool fixedStep : {true, false}) {
        SCOPED_TRACE(fixedStep ? "with a fixed step" : "in real time");
        LevelRun r(0, 0);
        ASSERT_TRUE(r.StartPlay());
        HelpOverlay* help = r.manager->helpOverlay.get();
        ASSERT_TRUE(help);
        ASSERT_FALSE(help->slides.empty());
        SpriteBase* page = help->slides[0].get();
        ASSERT_TRUE(page && page->collection() && page->collection()->sheet());
        // The texture is kept by pointer so that the same object can be watched before the press
        // and while the pages are being read.
        Texture* pages = page->collection()->sheet()->texture.get();
        ASSERT_TRUE(pages);
        r.Seconds(2);
        EXPECT_TRUE(pages->rgba.empty()) << "not read while the puzzle plays";
        EXPECT_FALSE(pages->pixelsRead);
        // The panel's resting place outside the view, against which the slide is measured at the
        // end.
        const float parked = help->transform().position().x;

        // Switched only after the start-up, so the puzzle itself comes in the same way in both
        // passes; from here the pages are read by workers.
        if (!fixedStep) r.world.time().fixedStep = 0;
        r.Press("HUD/Help Button");
        EXPECT_TRUE(Open(help, r)) << "the puzzle is gated at once";
        int frames = 0;
        // The limit is wall-clock time, as the number of frames says nothing about how long the
        // workers take. The sleep in the loop leaves them room to run.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (; !pages->pixelsRead && std::chrono::steady_clock::now() < giveUp; ++frames) {
            r.world.Frame(leveltest::kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(pages->pixelsRead);
        EXPECT_FALSE(pages->rgba.empty()) << "read (nothing draws here to take them to a GPU)";
        // The loop tests pixelsRead before its first frame, so frames stays 0 only if the pages
        // were there when Press returned.
        if (fixedStep) {
            EXPECT_EQ(frames, 0) << "read before the press returned";
        }
        r.Seconds(1);
        EXPECT_GT(help->transform().position().x, parked + 100) << "slid in once read";
        EXPECT_EQ(r.scaffolding->currentVO->gameObject().name(), "Help1_1")
            << "and its first page read aloud";
    }
}

// Guards against a help sequence that was stopped but still moves on to the next slide when the
// game is paused later.
TEST_F(LevelManagerTest, AHelpLineStoppedByClosingStaysStoppedThroughAPause) {
    LevelRun r(0, 0);
    ASSERT_TRUE(r.StartPlay());
    r.Press("HUD/Help Button");
    // With clips of one second, 5 s are enough for the first page to finish and the second to
    // start speaking.
    r.Seconds(5);
    ASSERT_EQ(r.scaffolding->currentVO->gameObject().name(), "Help1_2");
    // Must be taken before the back key, because closing help clears currentVO.
    VoiceoverSequence* line = r.scaffolding->currentVO.get();
    r.BackKey();
    r.Seconds(0.4f);
    // The 0.4 s let the gate open again first, and the mark leaves out all lines spoken before the
    // pause.
    r.Mark();
    r.Press("HUD/Pause Button");
    EXPECT_FALSE(line->IsRoutineRunning("PlayRoutine"));
    r.Seconds(10);
    EXPECT_TRUE(r.Lines().empty()) << "no slide moves on behind the pause panel";
}

TEST_F(LevelManagerTest, BackKeyClosesWhatIsOpenAndOtherwiseLeavesForTheSubLevelSelect) {
    struct Case {
        const char* name;
        std::function<void(LevelRun&)> before;
        std::string leavesFor;
        bool overlayOpen;  // when the key goes down
    };
    // An open overlay usually takes the key for itself and leavesFor stays empty. The completion
    // panel is the exception: it is open and the key still leaves the level. While a fade runs the
    // key does nothing.
    const Case cases[] = {
        {"nothing open", [](LevelRun&) {}, "subLevelSelect", false},
        {"help open", [](LevelRun& r) { r.Press("HUD/Help Button"); }, "", true},
        {"paused", [](LevelRun& r) { r.Press("HUD/Pause Button"); }, "", true},
        {"help opened and closed",
         [](LevelRun& r) {
             r.Press("HUD/Help Button");
             r.Seconds(0.6f);
             r.BackKey();
             r.Seconds(0.5f);
         },
         "subLevelSelect", false},
        {"the completion panel up",
         [](LevelRun& r) {
             // The panel does not come up at once after completion; with the wait after the setup
             // step, 4.1 s pass before the key is pressed.
             r.manager->LevelComplete();
             r.Seconds(3.5f);
         },
         "subLevelSelect", true},
        {"a fade running",
         [](LevelRun& r) {
             r.manager->fader->FadeOut("");
             r.Seconds(0.2f);
         },
         "", false},
    };
    for (const Case& c : cases) {
        // A new store for each case, because the completion case records a finished puzzle that
        // would change the start of the next one.
        FreshProgress fresh;
        LevelRun r(0, 0);
        AddMenus(r.world);
        ASSERT_TRUE(r.StartPlay()) << c.name;
        r.Seconds(1);  // the back key waits for the fade in
        c.before(r);
        // Lets an opening panel settle. In the fade case the key comes 0.8 s after the fade began,
        // and it must still be ignored.
        r.Seconds(0.6f);
        EXPECT_EQ(bool(r.manager->currentOverlay), c.overlayOpen) << c.name;
        r.BackKey();
        // The fader's target counts only if the manager says it is leaving, so a fade started for
        // another reason reads as no destination.
        EXPECT_EQ(r.manager->leaving() ? r.LeavingFor() : "", c.leavesFor) << c.name;
        EXPECT_EQ(GameData::returningFromLevel, !c.leavesFor.empty()) << c.name;
        // The fade case had no overlay to close and leaves the game in the middle of a fade, so
        // only the real overlays are checked for giving play back.
        if (c.leavesFor.empty() && std::string(c.name) != "a fade running") {
            EXPECT_FALSE(r.manager->currentOverlay) << c.name << ": the overlay closed";
            r.Seconds(0.3f);
            EXPECT_FALSE(GameData::paused) << c.name;
        }
    }
}

// Shows both sides of a restart: it clears what belongs to one try (the clock, the overlay, the
// lines already taught), and it does nothing once the manager is leaving.
TEST_F(LevelManagerTest, RestartStartsTheSameTryAgainAndIsRefusedOnTheWayOut) {
    LevelRun r(0, 0);
    AddMenus(r.world);
    ASSERT_TRUE(r.StartPlay());
    Send(r, LevelMessage::NoFoldForLongTime);
    Send(r, LevelMessage::NoFoldForLongTime);
    EXPECT_EQ(r.CountLines("SwipeTheGround"), 1) << "once per try";
    // Started by hand, as no touch has started the clock; without it the check for 0 after the
    // restart would prove nothing.
    r.timer->UnPauseTimer();
    r.Seconds(3);
    r.Press("HUD/Pause Button");
    r.Seconds(0.6f);
    r.Press("Overlays/Paused Overlay/Restart Button");
    // The two log lines lie at different points of the restart, so together they show that it
    // began and also got as far as its sixth step.
    EXPECT_TRUE(r.Logged("RestartLevel 1 : "));
    EXPECT_TRUE(r.Logged("RestartLevel 6 : "));
    r.Seconds(0.3f);
    EXPECT_FALSE(GameData::paused);
    EXPECT_FALSE(r.manager->currentOverlay);
    EXPECT_EQ(r.timer->GetTime(), 0.0f);
    EXPECT_FALSE(r.timer->counting);
    // No mark was set in this run, so the line from before the restart is still counted: 1 + 1 =
    // 2.
    Send(r, LevelMessage::NoFoldForLongTime);
    EXPECT_EQ(r.CountLines("SwipeTheGround"), 2) << "a restart teaches again";

    // Home, then a restart pressed while the screen fades out: it must not reopen the puzzle.
    r.Seconds(1);
    r.Press("HUD/Pause Button");
    r.Seconds(0.6f);
    r.Press("Overlays/Paused Overlay/Home Button");
    ASSERT_TRUE(r.manager->leaving());
    r.Mark();
    // Both messages arrive when the way out is already fixed. The restart must not open the gate
    // or log its first step, and the second exit must not change the destination.
    Send(r, "RestartLevel");
    Send(r, "ExitLevel");
    r.Seconds(0.3f);
    EXPECT_TRUE(GameData::paused);
    EXPECT_TRUE(r.After("RestartLevel 1 : ").empty());
    EXPECT_EQ(r.LeavingFor(), "subLevelSelect");
}

// For a building the reset is a routine of the view, not of the manager, and this matters to any
// code that stops the routines of one of them.
TEST_F(LevelManagerTest, ABuildingRestartRunsTheViewsOwnReset) {
    LevelRun r(2, 0);
    ASSERT_TRUE(r.StartPlay());
    MultiShapeLevelView* view = r.manager->multiShapeLevelView.get();
    ASSERT_TRUE(view);
    r.manager->StartRoutine("RestartLevel", r.manager->RestartLevel());
    // No frame runs between starting the restart and this check, so the restart has to reach the
    // view's reset in its first step.
    EXPECT_TRUE(view->IsRoutineRunning("ResetLevel"));
    EXPECT_EQ(r.manager->runningRoutineCount() > 0, true);
    EXPECT_FALSE(r.manager->IsRoutineRunning("ResetLevel"));
}

// The five sounds are expected without a frame in between, so each is started, and logged, while
// its message is being handled.
TEST_F(LevelManagerTest, SoundsAnswerTheNetsAndTheDockSoundComesOncePerHalfSecond) {
    LevelRun r(2, 0);
    ASSERT_TRUE(r.StartPlay());
    r.Mark();
    Send(r, LevelMessage::FoldFolded);
    Send(r, LevelMessage::FoldUnfolded);
    Send(r, LevelMessage::PlaySnapSound);
    Send(r, LevelMessage::WrongAction);
    Send(r, LevelMessage::ShapeDropped);
    EXPECT_EQ(r.Sounds(), (std::vector<std::string>{"fold", "unfold", "snap", "wrong", "drop"}));
    r.Mark();
    // The docks come at 0, 0.1 and 0.2 s and the fourth at 3 × 0.1 + 0.3 = 0.6 s. The first one
    // sounds, the next two fall within its half second, and the fourth is past it, which makes 2.
    for (int i = 0; i < 3; ++i) {
        Send(r, LevelMessage::PlayDockSound);
        r.Seconds(0.1f);
    }
    r.Seconds(0.3f);
    Send(r, LevelMessage::PlayDockSound);
    EXPECT_EQ(r.CountSounds("dock"), 2)
        << "three docks together make one sound; the fourth 0.6 s later another";
}

TEST_F(LevelManagerTest, CoachingLinesAnswerTheStackingMessages) {
    LevelRun r(2, 0);
    ASSERT_TRUE(r.StartPlay());
    struct Case {
        std::string_view message;
        const char* line;  // "" when nothing is said
    };
    // These rows are steps of one run, not separate cases, so their order counts. The second
    // MoreShapesToFold is silent because of the first, and the second IncorrectlyStacked gets the
    // shorter line because the double tap has been taught by then.
    const Case cases[] = {
        {LevelMessage::NoFoldForAwhile, "DragUpTheSides"},
        {LevelMessage::NoFoldForAwhile, "DragUpTheSides"},  // every time
        {LevelMessage::MoreShapesToFold, "DontForgetYouHaveOtherShapes"},
        {LevelMessage::MoreShapesToFold, ""},  // once per try
        {LevelMessage::RotateTop, "StackingYouGotIt"},
        {LevelMessage::SecondShapeSnapped, "StackingThatsIt"},
        {LevelMessage::WrongShapeOnStack, "ThisShapeIsntInThePicture"},
        {LevelMessage::HowToRotate, "StackingToRotate"},
        {LevelMessage::IncorrectlyStacked, "DoesThatMatchThePictureDoubleTap"},
        {LevelMessage::IncorrectlyStacked, "DoesThatMatchThePicture"},
        {LevelMessage::RotateLast, ""},  // only in level 4
        {LevelMessage::TryToFoldBase, ""},
    };
    // The messages follow each other without a frame, so each new line has to start even though
    // the one before it is still being spoken.
    for (const Case& c : cases) {
        r.Mark();
        Send(r, c.message);
        std::vector<std::string> expected;
        // Tests the first character: an empty text ends at once, and then no line at all is
        // expected.
        if (*c.line) expected.push_back(c.line);
        EXPECT_EQ(r.Lines(), expected) << c.message;
    }
    EXPECT_TRUE(GameData::learnedDoubleTap);
    // TryToFoldBase said nothing in the table, so this flag is the visible trace that it was
    // handled.
    EXPECT_TRUE(r.manager->taughtBase);

    // A help line asked for while another speaks takes over.
    Send(r, LevelMessage::NoFoldForAwhile);
    r.Seconds(0.5f);
    r.manager->PlayHelpVO(ScaffoldingLine::Help3_2);
    EXPECT_EQ(r.scaffolding->currentVO->gameObject().name(), "Help3_2");

    // In a fresh level 4 the last shape turned wrong is coached; once a puzzle there is done, never.
    GameData::levelIndex = 3;
    // The manager keeps its own pointer to the level's data, so it has to be moved together with
    // the static index or the two would disagree.
    r.manager->levelData = &GameData::levels[3];
    r.Mark();
    Send(r, LevelMessage::RotateLast);
    EXPECT_EQ(r.Lines(), (std::vector<std::string>{"DragTheTopShape"}));
    // One finished puzzle, here the third, is enough for level 4 to stop counting as fresh.
    GameData::CompleteSubLevel(3, 2, 40);
    r.Mark();
    Send(r, LevelMessage::RotateLast);
    EXPECT_TRUE(r.Lines().empty());
    // Puts the index back to the level that is really loaded, before the run is taken down.
    GameData::levelIndex = 2;
}

TEST_F(LevelManagerTest, TheLastUnfinishedPuzzleOfALevelGetsTheAllBuildingsSound) {
    struct Case {
        const char* name;
        std::vector<int> finishedBefore;
        const char* sound;
    };
    // The puzzle being played is sub-level 0. With {1, 2, 3, 4} done it is the only one open, so
    // finishing it finishes the level. With all five done nothing new is finished, and with {1, 2,
    // 3} number 4 is still open.
    const Case cases[] = {
        {"a fresh level", {}, "building_complete"},
        {"the fifth and last unfinished one", {1, 2, 3, 4}, "all_complete"},
        {"a replay with all five done", {0, 1, 2, 3, 4}, "building_complete"},
        {"another still to do", {1, 2, 3}, "building_complete"},
    };
    for (const Case& c : cases) {
        FreshProgress fresh;
        LevelRun r(2, 0);
        ASSERT_TRUE(r.StartPlay()) << c.name;
        // Recorded after play has begun, so the choice of sound has to look at the progress at the
        // moment the message comes, not at start-up.
        for (int sl : c.finishedBefore) GameData::CompleteSubLevel(2, sl, 30);
        r.Mark();
        Send(r, LevelMessage::PlayBuildingCompleteSound);
        EXPECT_EQ(r.Sounds(), (std::vector<std::string>{c.sound})) << c.name;
        GameObject* particles = r.manager->completeParticles.get();
        // The message must both switch the particles on and move them to the finished building, 2
        // units further along z.
        EXPECT_TRUE(particles->activeSelf()) << c.name;
        Vec3 at = r.manager->multiShapeLevelView->GetCompletePosition();
        EXPECT_NEAR(particles->transform().position().z, at.z + 2, 1e-4) << c.name;
    }
}

// Calls the manager's coaching routine directly with the flags for base and second shape, so no
// puzzle has to be folded for each combination.
TEST_F(LevelManagerTest, ShapeCoachingFollowsTheShapeAndTheLevel) {
    struct Case {
        const char* name;
        int level;
        bool fresh, base, second;
        const char* line;  // "positive" for one of the positive remarks, "" for none
    };
    // The same flags lead to different lines by level and progress. Base and second in level 3
    // gives ToStack when fresh and the longer reminder once a puzzle there is done; base alone
    // speaks in levels 3 and 5 but is silent in level 6.
    const Case cases[] = {
        {"base and second, level 3 fresh", 2, true, true, true, "ToStack"},
        {"base and second, level 3 done before", 2, false, true, true,
         "GreatJobThatsTheBottomYouNeedToStack"},
        {"base only, level 6", 5, true, true, false, ""},
        {"base only, level 3 fresh", 2, true, true, false, "GreatJobThatsTheBottomToChangeShapes"},
        {"base only, level 5", 4, true, true, false, "GreatJobThatsTheBottom"},
        {"second only, level 3 fresh", 2, true, false, true, "ToStack"},
        {"second only, level 2", 1, true, false, true, "GoodAsNewYouNeedToStack"},
        {"neither, level 3 fresh", 2, true, false, false, "GreatJobToChangeShapes"},
        {"neither, level 7", 6, true, false, false, "positive"},
    };
    for (const Case& c : cases) {
        FreshProgress fresh;
        LevelRun r(2, 0);
        ASSERT_TRUE(r.StartPlay()) << c.name;
        r.Seconds(1);
        // Every case runs on the building of level 3. Only the index and the manager's data
        // pointer are changed, after play has begun, so no scene for the other levels is needed.
        GameData::levelIndex = c.level;
        r.manager->levelData = &GameData::levels[std::size_t(c.level)];
        if (!c.fresh) GameData::CompleteSubLevel(c.level, 3, 100);
        r.Mark();
        MultiShapeLevelView* view = r.manager->multiShapeLevelView.get();
        // Run as a routine of the view, with the manager supplying the body. The sound belongs to
        // its first step, which is why it is checked before any frame.
        view->StartRoutine("ShapeCompleted", r.manager->ShapeCompleted(c.base, c.second, false));
        EXPECT_EQ(r.Sounds(), (std::vector<std::string>{"shape_complete"})) << c.name;
        // 0.7 s and then 0.8 s in all bracket the 0.75 s wait, so a line that comes too early
        // fails as well as one that comes too late.
        r.Seconds(0.7f);
        EXPECT_TRUE(r.Lines().empty()) << c.name << ": the coaching waits 0.75 s";
        r.Seconds(0.1f);
        std::vector<std::string> lines = r.Lines();
        // The remark is one of several, so only its number and the start of its name can be
        // checked.
        if (std::string(c.line) == "positive") {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_EQ(lines[0].rfind("Positive", 0), 0u) << c.name;
        } else {
            EXPECT_EQ(lines, *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{})
                << c.name;
        }
        GameData::levelIndex = 2;
    }
}

// ChooseNextScene is static and works on the game data alone, so this test needs no world and no
// scene.
TEST_F(LevelManagerTest, NextLeadsToTheNextUnfinishedPuzzleTheLevelSelectOrTheEnd) {
    struct Case {
        const char* name;
        int level, sub;
        std::vector<int> finished;  // of that level, after this run was recorded
        bool wasComplete;
        bool gameComplete;
        std::string scene;
        int levelAfter, subAfter;
        bool gameCompleteAfter;
    };
    // The search starts after the current puzzle and wraps. From sub-level 4 with {0, 2, 4} done
    // it tries 0, which is finished, then takes 1. A replay of a complete level simply goes on,
    // from 4 to 0. A level only now completed moves the index to the next level, and the last one
    // leads to the end just once, as gameComplete then stays set.
    const Case cases[] = {
        {"the next one", 0, 0, {0}, false, false, "level", 0, 1, false},
        {"the search wraps", 0, 4, {0, 2, 4}, false, false, "level", 0, 1, false},
        {"sub-levels 2 and 4 left", 1, 4, {0, 2, 4}, false, false, "level", 1, 1, false},
        {"a replay of a finished level", 2, 4, {0, 1, 2, 3, 4}, true, false, "level", 2, 0, false},
        {"a level just finished", 2, 3, {0, 1, 2, 3, 4}, false, false, "levelSelect", 3, 0, false},
        {"the last level just finished", 7, 4, {0, 1, 2, 3, 4}, false, false, "end", 0, 0, true},
        {"the last level finished once more", 7, 4, {0, 1, 2, 3, 4}, false, true, "levelSelect", 0, 0, true},
    };
    for (const Case& c : cases) {
        // No LevelRun prepares the data here, so the table must be reset and set up before any
        // result is recorded in it.
        GameData::ResetForNewProcess();
        GameData::SetupLevels();
        for (int sl : c.finished) GameData::CompleteSubLevel(c.level, sl, 200);
        GameData::levelIndex = c.level;
        GameData::subLevelIndex = c.sub;
        GameData::gameComplete = c.gameComplete;
        // The call also changes the indices and may set gameComplete, so it is made once per case
        // and its effects are checked afterwards.
        EXPECT_EQ(LevelManager::ChooseNextScene(c.wasComplete), c.scene) << c.name;
        EXPECT_EQ(GameData::levelIndex, c.levelAfter) << c.name;
        EXPECT_EQ(GameData::subLevelIndex, c.subAfter) << c.name;
        EXPECT_EQ(GameData::gameComplete, c.gameCompleteAfter) << c.name;
    }
}

// The run gets only the scenes it needs to play, so the level select that follows a completed
// level cannot be found.
TEST_F(LevelManagerTest, NextToAScreenThatIsNotThereKeepsTheChild) {
    LevelRun r(0, 0, {1280, 720}, {"Level 1-1", "Help 1"});
    ASSERT_TRUE(r.StartPlay());
    // Sub-levels 1 to 4 are done already, so completing sub-level 0 finishes the level and Next
    // has to ask for the level select.
    for (int sl = 1; sl < 5; ++sl) GameData::CompleteSubLevel(0, sl, 9);
    r.manager->LevelComplete();
    r.Seconds(5);
    ASSERT_TRUE(Open(r.manager->completeOverlay.get(), r));
    r.Press("Overlays/Complete Overlay/Next Button");
    EXPECT_TRUE(r.Logged("there is no scene \"levelSelect\""));
    EXPECT_FALSE(r.manager->leaving());
    // Choosing the next scene would have moved on to level index 1. Since the child stays, both
    // indices must still name the puzzle on the screen, or playing again would open another one.
    EXPECT_EQ(GameData::levelIndex, 0);
    EXPECT_EQ(GameData::subLevelIndex, 0);
    EXPECT_TRUE(Open(r.manager->completeOverlay.get(), r)) << "the panel stays; home or again still work";
}

TEST_F(LevelManagerTest, ThePuzzleChoiceOutsideTheTableIsReportedAndAWayOutTaken) {
    struct Case {
        const char* name;
        int level, sub;
        bool menus;
    };
    // The indices are 0-based: 8 is one past the last level, 5 one past the last sub-level, and -1
    // lies below the first level.
    const Case cases[] = {{"level 9", 8, 0, true}, {"sub-level 6", 0, 5, true}, {"level 0", -1, 0, false}};
    for (const Case& c : cases) {
        FreshProgress fresh;
        LevelRun r(c.level, c.sub, {1280, 720}, {"Level 1-1", "Help 1"});
        if (c.menus) AddMenus(r.world);
        // The choice is checked when the level starts, not in the constructor, so the menus can
        // still be added before these frames run.
        r.Seconds(0.5f);
        EXPECT_TRUE(r.Logged("LevelManager: there is no level ")) << c.name;
        EXPECT_EQ(GameData::levelIndex, 0) << c.name;
        EXPECT_EQ(GameData::subLevelIndex, 0) << c.name;
        if (c.menus) {
            EXPECT_EQ(r.LeavingFor(), "levelSelect") << c.name;
        } else {
            // Without a level select to go to, the manager falls back to the first puzzle, which
            // needs this further second to load and begin.
            r.Seconds(1);
            EXPECT_EQ(r.manager->levelName, "Level 1-1") << c.name << ": without menus, the first puzzle";
            EXPECT_TRUE(r.manager->ready()) << c.name;
        }
    }
}

TEST_F(LevelManagerTest, APuzzleWithoutItsViewOrAHelpWithoutItsOverlayIsReportedAndPlayGoesOn) {
    LevelRun r(1, 0);
    // Both builders return true, so loading succeeds and only the contents are wrong. They have to
    // be in place before the first frame, when the manager asks for the two scenes.
    r.world.scenes().RegisterBuilder("Level 2-1", [](World& w, Scene&) {
        w.CreateObject("Level 2-1 root with a wrong name");
        return true;
    });
    r.world.scenes().RegisterBuilder("Help 2", [](World& w, Scene&) {
        w.CreateObject("Slides without an overlay");
        return true;
    });
    // Play must begin even though neither the puzzle's root nor the help overlay was found.
    ASSERT_TRUE(r.StartPlay());
    EXPECT_TRUE(r.Logged("the puzzle scene Level 2-1 has no root object \"Level 2-1\""));
    EXPECT_TRUE(r.Logged("the help scene Help 2 has no HelpOverlay"));
    EXPECT_FALSE(r.manager->helpButton->gameObject().activeSelf()) << "no help button without help";
    // Sent directly, because with the button hidden a message is the way left to ask for help.
    // Gating the game here would leave it stuck, with no overlay to close.
    Send(r, "ShowHelp");
    EXPECT_FALSE(GameData::paused) << "no help to show: the game is not gated";
    r.Press("HUD/Pause Button");
    EXPECT_TRUE(GameData::paused);
    r.Seconds(0.6f);
    // Pausing and coming back do not depend on the puzzle or the help, so the gate must open again
    // as in a complete level.
    r.BackKey();
    r.Seconds(0.3f);
    EXPECT_FALSE(GameData::paused);
}

}  // namespace
}  // namespace nf
