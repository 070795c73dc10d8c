// The level's small parts on their own: the timer and its time text, the coach's lines and rotations, the
// completion panel and the help slides, each in a world built in code.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "TestSupport.h"
#include "common/audio/AudioClip.h"
#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/TextMesh.h"
#include "level/CompleteOverlay.h"
#include "level/HelpOverlay.h"
#include "level/LevelCompleteStar.h"
#include "level/LevelTimer.h"
#include "level/Scaffolding.h"
#include "level/ScaffoldingLine.h"
#include "progress/GameData.h"
#include "voice/VoiceoverSequence.h"

namespace nf {
namespace {

// One simulated frame. SetUp gives the world's fixed step the same value, so a frame and a fixed
// step have equal length and the waits below can be counted in whole frames.
constexpr float kStep = 1.0f / 60.0f;

// Runs whole frames, rounded to the nearest count: 0.25 s is 15 frames and 1.3 s is 78. Without
// the added 0.5, a quotient that lands just under a whole number would lose a frame. Less than
// half a frame runs nothing.
void Step(World& w, float seconds) {
    for (int i = 0, n = int(seconds / kStep + 0.5f); i < n; ++i) w.Frame(kStep);
}

// Mono 16-bit zeros at 8000 samples a second, so one second is 8000 samples. The content is silent
// but the length is real, which lets a line still be running when a test looks at it.
std::shared_ptr<AudioClip> Silence(const std::string& name, float seconds) {
    return AudioClip::FromSamples(name, 8000, 1, std::vector<int16_t>(std::size_t(seconds * 8000), 0));
}

// A line's sequence under `parent`, named after the line, starting 0.25 s after it is asked to.
VoiceoverSequence* AddLine(World& w, GameObject* parent, const std::string& name, float seconds = 1.0f) {
    GameObject* g = w.CreateObject(name, parent);
    g->AddComponent<AudioSource>();
    auto* vo = g->AddComponent<VoiceoverSequence>();
    // Nothing may speak until a test or the code under test asks for it; otherwise the checks for
    // who is speaking would pick up lines nobody requested.
    vo->playAutomatically = false;
    vo->startDelay = 0.25f;
    vo->clips = {Silence("voice/" + name, seconds)};
    return vo;
}

// Asks for the sequence's routine, not for sound. Where the start delay matters, the tests look at
// the AudioSource's isPlaying() instead.
bool Speaking(VoiceoverSequence* vo) { return vo->IsRoutineRunning("PlayRoutine"); }

struct LevelPartsTest : ::testing::Test {
    World world;
    test::LogCapture quiet;
    void SetUp() override {
        // Progress lives in static GameData, so it is cleared before the levels are set up and
        // again in TearDown. Otherwise completed puzzles and best times from one test would change
        // the stars and lines of the next.
        GameData::ResetForNewProcess();
        GameData::SetupLevels();
        world.time().fixedStep = kStep;
    }
    void TearDown() override { GameData::ResetForNewProcess(); }
};

// --- timer

TEST_F(LevelPartsTest, TimeTextIsMinutesAndTwoDigitSeconds) {
    // Minutes are not padded and seconds always take two digits: 600 gives 10:00, and 3599 is 59 *
    // 60 + 59, the last second before an hour.
    const std::map<int, std::string> cases = {{0, "0:00"},  {7, "0:07"},    {59, "0:59"},   {60, "1:00"},
                                              {61, "1:01"}, {600, "10:00"}, {3599, "59:59"}};
    for (auto& [seconds, text] : cases) EXPECT_EQ(FormatLevelTime(seconds), text) << seconds << " s";
}

TEST_F(LevelPartsTest, TimerJumpsToOneSecondAfterHalfASecondAndShowsWholeSeconds) {
    GameObject* g = world.CreateObject("Timer");
    auto* text = world.CreateObject("Time", g)->AddComponent<TextMesh>();
    auto* timer = g->AddComponent<LevelTimer>();
    struct Case {
        const char* name;
        float elapsed;
        const char* shown;
        float reported;
    };
    // The shown text drops the fraction, so 59.9 reads 0:59 and not 1:00. 0.6 is past the
    // half-second jump, so the reported time itself becomes 1.0, while 0.4 stays as it is.
    const Case cases[] = {{"under half a second", 0.4f, "0:00", 0.4f},
                          {"over half a second", 0.6f, "0:01", 1.0f},
                          {"just under a minute", 59.9f, "0:59", 59.9f},
                          {"a minute", 60.0f, "1:00", 60.0f}};
    for (const Case& c : cases) {
        timer->elapsedTime = c.elapsed;
        world.Frame(kStep);  // not counting: the time stays, the text follows
        EXPECT_EQ(text->text, c.shown) << c.name;
        EXPECT_NEAR(timer->GetTime(), c.reported, 1e-4) << c.name;
    }
}

TEST_F(LevelPartsTest, TimerCountsOnlyBetweenUnpauseAndPauseAndResetKeepsItsCounting) {
    GameObject* g = world.CreateObject("Timer");
    world.CreateObject("Time", g)->AddComponent<TextMesh>();
    auto* timer = g->AddComponent<LevelTimer>();
    Step(world, 2);
    EXPECT_EQ(timer->GetTime(), 0.0f) << "stopped at 0:00 until the first touch";
    timer->UnPauseTimer();
    Step(world, 2);
    // Two seconds of play read 2.5 s: the clock jumped from half a second to one.
    EXPECT_NEAR(timer->GetTime(), 2.5f, 0.02f);
    timer->PauseTimer();
    // Three paused seconds must add nothing. The tolerance of 0.02 s is a little more than one
    // frame of 1/60 s, so being one frame out at either end still passes.
    Step(world, 3);
    EXPECT_NEAR(timer->GetTime(), 2.5f, 0.02f);
    // Counting is switched on before the reset, so the growth checked below can come only from a
    // reset that leaves the counting state alone.
    timer->UnPauseTimer();
    timer->ResetTimer();
    // A quarter of a second stays below the half-second jump, so the time reads 0.25 with nothing
    // added.
    Step(world, 0.25f);
    EXPECT_NEAR(timer->GetTime(), 0.25f, 0.02f) << "a reset while counting counts on from zero";
}

// --- coach

struct Coach {
    // Points at a component in the test's world, as do the sequences in the map, so a Coach must
    // not be used after that world is gone.
    Scaffolding* scaffolding;
    std::map<std::string, VoiceoverSequence*> lines;
    int cancels = 0;
};

// With no names, builds a sequence for each playable line; with names, just those, which leaves
// the others missing on purpose. The lines are in place as children before the Scaffolding
// component is added, so it can find them whenever it looks.
Coach MakeCoach(World& w, std::vector<std::string> names = {}) {
    Coach c;
    GameObject* g = w.CreateObject("Scaffolding");
    if (names.empty())
        for (ScaffoldingLine l : Scaffolding::PlayableLines()) names.push_back(Name(l));
    for (auto& n : names) c.lines[n] = AddLine(w, g, n);
    c.scaffolding = g->AddComponent<Scaffolding>();
    return c;
}

TEST_F(LevelPartsTest, ALineStopsTheOneBeforeAndEveryStopTellsTheLevelManager) {
    Coach c = MakeCoach(world);
    // Set after MakeCoach has returned, because the lambda holds a reference to this Coach.
    // Capturing the local inside MakeCoach could leave it pointing at a dead object.
    c.scaffolding->cancelCallback = [&c] { ++c.cancels; };
    c.scaffolding->StopPlaying();
    EXPECT_EQ(c.cancels, 1) << "a stop with nothing playing still calls back once";

    c.scaffolding->PlayLine(ScaffoldingLine::DragUpTheSides);
    // Half a second is past the 0.25 s start delay and well inside the one-second clip, so the
    // line is in mid-speech when the next one is asked for.
    Step(world, 0.5f);
    ASSERT_TRUE(Speaking(c.lines["DragUpTheSides"]));
    c.scaffolding->PlayLine(ScaffoldingLine::SwipeTheGround);
    EXPECT_FALSE(Speaking(c.lines["DragUpTheSides"])) << "the first line stops at once";
    // One call from the explicit stop, one from the first PlayLine although nothing was playing,
    // and one from the second PlayLine, which cut the first line off.
    EXPECT_EQ(c.cancels, 3);
    EXPECT_EQ(c.scaffolding->currentVO.get(), c.lines["SwipeTheGround"]);
    EXPECT_EQ(c.lines["SwipeTheGround"]->GetComponent<AudioSource>()->isPlaying(), false)
        << "the new line waits for its start delay";
    Step(world, 0.3f);
    EXPECT_TRUE(c.lines["SwipeTheGround"]->GetComponent<AudioSource>()->isPlaying());
}

TEST_F(LevelPartsTest, ALineWithoutItsSequenceOnlyStopsTheOneBefore) {
    Coach c = MakeCoach(world, {"DragUpTheSides"});
    world.CreateObject("SwipeTheGround", &c.scaffolding->gameObject());  // no sequence on it
    c.scaffolding->cancelCallback = [&c] { ++c.cancels; };
    c.scaffolding->PlayLine(ScaffoldingLine::DragUpTheSides);
    Step(world, 0.5f);
    // Three ways for a line to be absent: an object of the right name without a sequence, no
    // object at all, and NONE. The first pass stops the running line; the later ones check that
    // nothing starts in its place.
    for (ScaffoldingLine missing :
         {ScaffoldingLine::SwipeTheGround, ScaffoldingLine::ToStack, ScaffoldingLine::NONE}) {
        c.scaffolding->PlayLine(missing);
        EXPECT_FALSE(Speaking(c.lines["DragUpTheSides"])) << Name(missing);
        EXPECT_FALSE(c.scaffolding->currentVO) << Name(missing);
    }
    // One call for the line that played and one for each of the three absent lines, so even NONE
    // goes through the stop.
    EXPECT_EQ(c.cancels, 4);
    EXPECT_TRUE(quiet.Contains("no voice-over sequence for SwipeTheGround"));
}

TEST_F(LevelPartsTest, NextBuildingRemarksAlternateThroughTheRun) {
    Coach c = MakeCoach(world);
    std::vector<std::string> heard;
    for (int i = 0; i < 3; ++i) {
        c.scaffolding->PlayNextBuilding();
        // currentVO is read without running a frame, so the choice has to be made inside the call
        // itself. Three calls are enough to see the order come round to the first remark again.
        heard.push_back(c.scaffolding->currentVO->gameObject().name());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"NextBuilding2", "NextBuilding3", "NextBuilding2"}));
}

TEST_F(LevelPartsTest, PositiveRemarksNeverRepeatAndAllEightComeUp) {
    Coach c = MakeCoach(world);
    std::set<std::string> seen;
    // Starts empty, so the first remark cannot count as a repeat.
    std::string last;
    for (int i = 0; i < 1000; ++i) {
        c.scaffolding->PlaySomethingPositive();
        std::string now = c.scaffolding->currentVO->gameObject().name();
        ASSERT_NE(now, last) << "call " << i;
        seen.insert(now);
        last = now;
    }
    // Comparing the whole set checks both directions: each of the eight came up, and nothing
    // outside them did. The numbering has gaps, with no PositiveRivet3 or PositiveSprocket1 among
    // them.
    EXPECT_EQ(seen, (std::set<std::string>{"PositiveRivet1", "PositiveRivet2", "PositiveRivet4",
                                           "PositiveRivet5", "PositiveSprocket2", "PositiveSprocket3",
                                           "PositiveSprocket4", "PositiveSprocket5"}));
}

// --- completion panel

struct Panel {
    CompleteOverlay* overlay;
    std::vector<LevelCompleteStar*> stars;
    std::vector<TextMesh*> goals;
    TextMesh* time;
    GameObject* newBest;
    std::map<std::string, VoiceoverSequence*> voice;

    // Counts the filled star objects that are active, whatever their scale. The number is
    // therefore right as soon as the panel is filled in, while the stars are still at scale zero
    // before popping in.
    int filledStars() const {
        int n = 0;
        for (auto* s : stars) n += s->star->activeSelf();
        return n;
    }
    // Joins the names of all running lines with "+", or gives an empty string in silence. The
    // order is the map's alphabetical one, not the order in which the lines started, and expected
    // strings must follow it.
    std::string speaking() const {
        std::string who;
        for (auto& [name, vo] : voice)
            if (Speaking(vo)) who += (who.empty() ? "" : "+") + name;
        return who;
    }
};

// Builds the panel by hand. Each slot gets its "star" and "empty" children before its
// LevelCompleteStar, and the overlay's references are filled in before the caller runs the first
// frame, so no frame sees a half-wired panel.
Panel MakePanel(World& w) {
    Panel p;
    GameObject* g = w.CreateObject("Complete Overlay");
    for (int i = 0; i < 3; ++i) {
        GameObject* slot = w.CreateObject("Star " + std::to_string(i + 1), g);
        w.CreateObject("star", slot);
        w.CreateObject("empty", slot);
        p.stars.push_back(slot->AddComponent<LevelCompleteStar>());
        p.goals.push_back(w.CreateObject("Goal " + std::to_string(i + 1), g)->AddComponent<TextMesh>());
    }
    p.time = w.CreateObject("Time", g)->AddComponent<TextMesh>();
    p.newBest = w.CreateObject("New Best", g);
    GameObject* voices = w.CreateObject("Voice", g);
    for (const char* n :
         {"Complete_Rivet_OneStar", "Complete_Rivet_TwoStars", "Complete_Rivet_ThreeStars",
          "Complete_Sprocket_OneStar", "Complete_Sprocket_TwoStars", "Complete_Sprocket_ThreeStars",
          "Complete_YouFixedTheWhole", "Complete_ThisAllFixed", "Sprocket_YoureAHero"})
        p.voice[n] = AddLine(w, voices, n, 3);
    auto* o = p.overlay = g->AddComponent<CompleteOverlay>();
    for (auto* s : p.stars) o->stars.push_back(s);
    for (auto* t : p.goals) o->goals.push_back(t);
    o->time = p.time;
    o->newBestTag = p.newBest;
    // The order matters: position 0 is the one-star line and position 2 the three-star line, in
    // both the Rivet and the Sprocket list.
    for (const char* n : {"OneStar", "TwoStars", "ThreeStars"}) {
        o->rivetStars.push_back(p.voice[std::string("Complete_Rivet_") + n]);
        o->sprocketStars.push_back(p.voice[std::string("Complete_Sprocket_") + n]);
    }
    o->allCompleteVO = {p.voice["Complete_YouFixedTheWhole"], p.voice["Complete_ThisAllFixed"]};
    o->lastLevelCompleteVO = p.voice["Sprocket_YoureAHero"];
    return p;
}

// Records a run the way the level manager does: the panel first, then the progress.
void Finish(Panel& p, int level, int sub, int seconds) {
    GameData::levelIndex = level;
    GameData::subLevelIndex = sub;
    p.overlay->Adjust(seconds);
    // Has to be read before CompleteSubLevel. Afterwards the puzzle would already count as
    // completed, and a first finish would look like a replay.
    p.overlay->wasComplete = GameData::levels[std::size_t(level)].sublevels[std::size_t(sub)].completed;
    GameData::CompleteSubLevel(level, sub, seconds);
    p.overlay->StartRoutine("Show", p.overlay->Show());
}

TEST_F(LevelPartsTest, PanelShowsGoalsTimeStarsAndTheBestTag) {
    GameData::gameComplete = false;
    Panel p = MakePanel(world);
    world.Frame(kStep);
    // Level 1, puzzle 1 has the goals 9, 8 and 6 seconds.
    struct Case {
        const char* name;
        int seconds;
        int stars;
        bool newBest;
        const char* line;
    };
    // The cases share one saved record, so their order matters: 7 s sets the best, 6 s beats it,
    // and a second 6 s only equals it. A first finish shows no best tag. Against goals of 9, 8 and
    // 6, 7 s earns two stars, exactly 6 s earns three, and 12 s still earns one. The Rivet and
    // Sprocket lines take turns from finish to finish.
    const Case cases[] = {
        {"first time, in 7 s", 7, 2, false, "Complete_Rivet_TwoStars"},
        {"again, beating the best", 6, 3, true, "Complete_Sprocket_ThreeStars"},
        {"again, equalling the best", 6, 3, false, "Complete_Rivet_ThreeStars"},
        {"again, slower than every goal", 12, 1, false, "Complete_Sprocket_OneStar"},
    };
    for (const Case& c : cases) {
        Finish(p, 0, 0, c.seconds);
        EXPECT_EQ(p.goals[0]->text, "0:09") << c.name;
        EXPECT_EQ(p.goals[1]->text, "0:08") << c.name;
        EXPECT_EQ(p.goals[2]->text, "0:06") << c.name;
        EXPECT_EQ(p.time->text, FormatLevelTime(c.seconds)) << c.name;
        EXPECT_EQ(p.filledStars(), c.stars) << c.name;
        EXPECT_EQ(p.newBest->activeSelf(), c.newBest) << c.name;
        // The congratulation starts a second after the panel comes in.
        Step(world, 1.3f);
        EXPECT_EQ(p.speaking(), c.line) << c.name;
        // The stars pop in 4.5 s after the panel was filled in, one every 0.125 s.
        EXPECT_EQ(p.stars[0]->transform().localScale().x, 0.0f) << c.name;
        // Now 4.55 s after the panel was filled in: the first star began at 4.5 s and has grown a
        // little, while the third is not due until 4.75 s. The next 0.6 s leave the third star
        // about 0.4 s to reach full size.
        Step(world, 3.25f);
        EXPECT_GT(p.stars[0]->transform().localScale().x, 0.1f) << c.name;
        EXPECT_EQ(p.stars[2]->transform().localScale().x, 0.0f) << c.name;
        Step(world, 0.6f);
        EXPECT_NEAR(p.stars[2]->transform().localScale().x, 1.0f, 1e-3) << c.name;
        p.overlay->Hide();
        EXPECT_EQ(p.speaking(), "") << c.name << ": hiding silences the panel";
    }
}

TEST_F(LevelPartsTest, FinishingALevelForTheFirstTimePlaysTheLevelLineInsteadOfTheStars) {
    GameData::gameComplete = false;
    Panel p = MakePanel(world);
    world.Frame(kStep);
    struct Case {
        const char* name;
        int level;
        const char* heard;
        // The star lines flip this sign to hand over to the other speaker, with 1 meaning that
        // Rivet is next. A level line leaves it at 1, so the value tells which branch ran.
        int congratulatorAfter;
    };
    const Case cases[] = {
        {"level 3, first time", 2, "Complete_YouFixedTheWhole", 1},
        {"level 8, first time", 7, "Complete_ThisAllFixed+Sprocket_YoureAHero", 1},
        {"level 3 replayed", 2, "Complete_Rivet_OneStar", -1},
    };
    for (const Case& c : cases) {
        // Puzzles 0 to 3 are recorded directly, so finishing puzzle 4 below is what completes the
        // level. In the replay case they were already complete and the level line must not return.
        for (int sl = 0; sl < 4; ++sl) GameData::CompleteSubLevel(c.level, sl, 100);
        Finish(p, c.level, 4, 100);
        // Past the one-second wait and the 0.25 s start delay, but well within the three-second
        // clips. On the last level both the level line and the closing line are running by then.
        Step(world, 1.5f);
        EXPECT_EQ(p.speaking(), c.heard) << c.name;
        EXPECT_EQ(GameData::congratulator, c.congratulatorAfter) << c.name;
        p.overlay->Hide();
        // The replay's star line turned the sign to -1; putting it back makes each case start with
        // Rivet's turn.
        if (GameData::congratulator < 0) GameData::congratulator = 1;
    }
    // The two first-time finishes move the index from 0 to 1 and back to 0, and the replay leaves
    // it alone.
    EXPECT_EQ(GameData::allCompleteIndex, 0) << "two level lines, used in turn, wrap around";
}

// --- help slides

TEST_F(LevelPartsTest, HelpSlidesAdvanceEveryFourAndAHalfSecondsWithTheirLines) {
    GameData::levelIndex = 4;  // level 5
    GameObject* manager = world.CreateObject("Level Manager");
    manager->setTag("LevelManager");
    std::vector<std::string> heard;
    // The help asks the level manager to speak each slide's line.
    static std::vector<std::string>* sink = nullptr;
    // A member of a local struct cannot reach the test's local variables, so the listener writes
    // through a static pointer. It is set again on each run, because the pointer outlives the
    // vector it refers to.
    sink = &heard;
    struct Listener : Component {
        // The line arrives as a number and is recorded by name. NONE would be recorded too, so the
        // three-entry check further down also shows that the silent slide sends no message.
        void PlayHelpVO(int line) { sink->push_back(Name(ScaffoldingLine(line))); }
        void HideHelp() { sink->push_back("HideHelp"); }
    };
    // Static, so the type is registered once even if the test is repeated in the same process, and
    // placed ahead of AddComponent so the message names are known before the first message is
    // sent.
    static const ComponentRegistration<Listener> kListener("LevelPartsTestListener",
                                                           [](TypeBuilder<Listener>& t) {
                                                               t.Message("PlayHelpVO", &Listener::PlayHelpVO);
                                                               t.Message("HideHelp", &Listener::HideHelp);
                                                           });
    manager->AddComponent<Listener>();
    GameObject* scaffolding = world.CreateObject("Scaffolding");
    GameObject* g = world.CreateObject("Help Overlay");
    auto* help = g->AddComponent<HelpOverlay>();
    std::vector<Sprite*> slides;
    // Four slides against the three lines made below, so the last slide has nothing to say.
    for (int i = 0; i < 4; ++i) {
        slides.push_back(world.CreateObject("Slide " + std::to_string(i), g)->AddComponent<Sprite>());
        help->slides.push_back(slides.back());
    }
    // The lines start under a separate object, so finding them under Scaffolding after the first
    // frame shows that the overlay moved them.
    GameObject* voices = world.CreateObject("Voice");
    for (int k = 1; k <= 3; ++k) help->vo.push_back(AddLine(world, voices, "Help5_" + std::to_string(k)));
    world.Frame(kStep);
    EXPECT_EQ(help->vo[0]->transform().parent(), &scaffolding->transform()) << "the lines join the coach";
    help->Setup();  // the level manager runs it again once the scene is in place: no harm

    help->Show();
    EXPECT_EQ(heard, (std::vector<std::string>{"Help5_1"}));
    // The first slide fades in over half a second.
    Step(world, 0.25f);
    EXPECT_NEAR(slides[0]->color().a, 0.5f, 0.05f);
    Step(world, 0.3f);
    EXPECT_NEAR(slides[0]->color().a, 1.0f, 1e-3);
    // Brings the time since Show to 4.55 s, just past the automatic step at 4.5 s. The 0.5 s after
    // it lets the second slide finish fading in and the first finish fading out.
    Step(world, 4.0f);
    EXPECT_EQ(help->slideIndex, 1);
    Step(world, 0.5f);
    EXPECT_NEAR(slides[1]->color().a, 1.0f, 1e-3);
    EXPECT_NEAR(slides[0]->color().a, 0.0f, 1e-3);
    // A press 2 s into a slide moves on at once; the automatic step comes 4.5 s after the press.
    Step(world, 1.5f);
    help->GotoNext();
    EXPECT_EQ(help->slideIndex, 2);
    // If the press did not restart the wait, the step due 4.5 s after slide 1 appeared would fall
    // about 2.5 s after the press and the index would already be 3 here.
    Step(world, 4.4f);
    EXPECT_EQ(help->slideIndex, 2);
    Step(world, 0.2f);
    EXPECT_EQ(help->slideIndex, 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"Help5_1", "Help5_2", "Help5_3"}))
        << "the fourth slide is silent";
    help->GotoNext();
    EXPECT_EQ(help->slideIndex, 3) << "nothing past the last slide";
    // Longer than one automatic interval, so neither the press nor the clock can move past the
    // last slide or wrap to the first.
    Step(world, 6);
    EXPECT_EQ(help->slideIndex, 3);

    // Closing and opening again starts from the first slide and its line.
    help->HideHelp();
    EXPECT_EQ(heard.back(), "HideHelp");
    // The listener merely records HideHelp, so the test closes the overlay itself before opening
    // it again.
    help->Hide();
    help->Show();
    EXPECT_EQ(help->slideIndex, 0);
    EXPECT_EQ(heard.back(), "Help5_1");
    help->GotoPrev();
    EXPECT_EQ(help->slideIndex, 0) << "nothing before the first slide";
    Step(world, 0.6f);
    EXPECT_NEAR(slides[0]->color().a, 1.0f, 1e-3) << "slide 0 shown again ends fully visible";
}

// Level and slide both count from zero while the line names count from one, so (2, 2) is Help3_3.
// A fourth slide, a ninth level or a negative level gives NONE instead of running into a
// neighbouring line.
TEST_F(LevelPartsTest, HelpLinesExistForTheFirstThreeSlidesOfEachLevel) {
    EXPECT_EQ(HelpOverlay::LineFor(0, 0), ScaffoldingLine::Help1_1);
    EXPECT_EQ(HelpOverlay::LineFor(2, 2), ScaffoldingLine::Help3_3);
    EXPECT_EQ(HelpOverlay::LineFor(7, 1), ScaffoldingLine::Help8_2);
    EXPECT_EQ(HelpOverlay::LineFor(3, 3), ScaffoldingLine::NONE);
    EXPECT_EQ(HelpOverlay::LineFor(8, 0), ScaffoldingLine::NONE);
    EXPECT_EQ(HelpOverlay::LineFor(-1, 0), ScaffoldingLine::NONE);
}

}  // namespace
}  // namespace nf
