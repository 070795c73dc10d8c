// Puzzles played to the end inside the shipped scene "level": every finished shape is celebrated once,
// the finished building (or single shape) once, with one sound each and never two at once; the hops end
// with everything at its resting pose, and a restart or leaving in the middle of the party leaves nothing
// behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/particles/ParticleEmitter.h"
#include "folding/Shape.h"
#include "level/LevelFixture.h"
#include "level/LevelManager.h"
#include "progress/GameData.h"
#include "support/PuzzleSolver.h"
#include "views/Bounce.h"
#include "views/Celebration.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"

namespace nf {
namespace {

using leveltest::FreshProgress;
using leveltest::LevelRun;

// Looks at the sound card (the null one) after every frame: the most voices of each celebration sound
// heard at one time, and whether a shape's sound and a building's jingle ever sounded together.
class SoundWatch : public WorldService {
  public:
    // Each test asks the world for this service before the first fold, so its counts cover every
    // celebration in the run.
    explicit SoundWatch(World&) {}
    int order() const override { return 100; }
    // The results are running peaks and latched flags, never reset, so an overlap lasting one
    // frame still shows when the test checks at the end. The sum of the two building clips is
    // needed first: one building_complete together with one all_complete gives jingles = 2 and
    // sets twoJingles, though neither clip went above one voice.
    void Advance(World& world) override {
        AudioDevice& d = world.Service<AudioSystem>().device();
        int jingles = 0;
        for (const char* clip : {"shape_complete", "building_complete", "all_complete"}) {
            int n = d.VoicesOf(clip);
            // Indexing the map creates a missing entry as 0, so a clip that never sounded reads as
            // a peak of 0.
            most[clip] = std::max(most[clip], n);
            if (std::string(clip) != "shape_complete") jingles += n;
        }
        if (jingles > 0 && d.VoicesOf("shape_complete") > 0) shapeOverJingle = true;
        if (jingles > 1) twoJingles = true;
    }
    std::map<std::string, int> most;
    bool shapeOverJingle = false;
    bool twoJingles = false;
};

// The tests take a Bounce component as the sign that an object is hopping, so 0 means that every
// hop has ended and removed its component.
int Bounces(World& w) { return int(w.FindObjectsOfType<Bounce>(true).size()); }

// Counts live particles, not emitters: an emitter may stay in the scene, and the party is over
// once nothing it threw is alive.
int Confetti(World& w) {
    int n = 0;
    for (ParticleEmitter* e : w.FindObjectsOfType<ParticleEmitter>(true)) n += e->liveCount();
    return n;
}

// The pointers belong to the run's world and must not outlive it. For a single-shape puzzle
// building stays null and the stack's pose keeps its defaults.
struct Solved {
    SoundWatch* sounds = nullptr;
    MultiShapeLevelView* building = nullptr;
    Vec3 stackAt{0, 0, 0}, stackScale{1, 1, 1};  // the stack's resting pose before the party
};

// Plays the puzzle to the end and returns right after, while the party is still going on. It
// returns a value, so it can only use EXPECT, not ASSERT; after a failure the caller carries on
// and must check the building itself.
Solved Solve(LevelRun& r) {
    Solved s;
    s.sounds = &r.world.Service<SoundWatch>();
    EXPECT_TRUE(r.StartPlay());
    s.building = r.world.FindObjectOfType<MultiShapeLevelView>();
    // The resting pose has to be read before the solver runs, since a hop moves and scales the
    // stack.
    if (s.building && s.building->TheStack()) {
        s.stackAt = s.building->TheStack()->transform().localPosition();
        s.stackScale = s.building->TheStack()->transform().localScale();
    }
    // From here on CountSounds sees only what solving caused.
    r.Mark();
    PuzzleSolver solver(r.world, r.bot);
    std::string failure;
    EXPECT_TRUE(solver.Solve(&failure)) << failure;
    return s;
}

// Searches the whole log for a part of a line and ignores Mark(), unlike CountLines and
// CountSounds. After a restart the parties of the first try are therefore still in the count.
int Logged(const LevelRun& r, const std::string& part) {
    return int(std::count_if(r.log.lines.begin(), r.log.lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(LevelCelebrationTest, EveryShapeAndTheHouseAreCelebratedOnceWithOneSoundAtATime) {
    FreshProgress fresh;
    LevelRun r(2, 0);  // Level 3-1: a cube and a roof
    Solved s = Solve(r);
    ASSERT_TRUE(s.building);
    GameObject* stack = s.building->TheStack();
    ASSERT_TRUE(stack);
    // A short wait lets the party begin; the three seconds further down let it run out before
    // anything is counted.
    r.Seconds(0.1f);
    EXPECT_TRUE(stack->GetComponent<Bounce>()) << "the finished house hops";
    EXPECT_GT(Confetti(r.world), 100) << "under a shower of confetti";
    r.Seconds(3);

    EXPECT_EQ(Logged(r, "Celebration: shape"), 2) << "one party for each finished shape";
    EXPECT_EQ(Logged(r, "Celebration: building"), 1);
    EXPECT_EQ(r.CountSounds("shape_complete"), 2);
    EXPECT_EQ(r.CountSounds("building_complete"), 1);
    EXPECT_EQ(s.sounds->most["shape_complete"], 1);
    EXPECT_EQ(s.sounds->most["building_complete"], 1);
    EXPECT_FALSE(s.sounds->shapeOverJingle);
    EXPECT_FALSE(s.sounds->twoJingles);

    // Over in time, and everything where it rests: the stack at its place and size, the shapes on it
    // exactly where the building has them.
    EXPECT_EQ(Bounces(r.world), 0);
    EXPECT_EQ(Confetti(r.world), 0);
    // Compared exactly, not nearly: a hop must put back the stored pose, as a small remainder
    // would add up over several hops.
    EXPECT_EQ(stack->transform().localScale(), s.stackScale);
    EXPECT_EQ(stack->transform().localPosition(), s.stackAt);
    for (auto& v : s.building->stackedShapeViews) EXPECT_TRUE(v->IsComplete()) << v->gameObject().name();
    GameData::paused = true;
}

TEST(LevelCelebrationTest, ASingleShapePuzzleHasOnePartyWithTheJingleAlone) {
    FreshProgress fresh;
    LevelRun r(0, 0);  // Level 1-1: one cube
    Solved s = Solve(r);
    EXPECT_FALSE(s.building);
    r.Seconds(3);
    EXPECT_EQ(Logged(r, "Celebration: building"), 1);
    EXPECT_EQ(Logged(r, "Celebration: shape"), 0) << "its one shape's party is the puzzle's";
    EXPECT_EQ(r.CountSounds("shape_complete"), 0);
    EXPECT_EQ(r.CountSounds("building_complete"), 1);
    EXPECT_EQ(s.sounds->most["building_complete"], 1);
    EXPECT_FALSE(s.sounds->shapeOverJingle);
    EXPECT_EQ(Bounces(r.world), 0);
    EXPECT_EQ(Confetti(r.world), 0);
    GameData::paused = true;
}

// Folds only the roof by hand instead of calling Solve, because the restart has to fall between
// two shapes, with the cube still unfolded.
TEST(LevelCelebrationTest, ARestartWhileAShapeHopsLeavesAFreshPuzzleThatIsCelebratedAgain) {
    FreshProgress fresh;
    LevelRun r(2, 0);
    ASSERT_TRUE(r.StartPlay());
    auto* level = r.world.FindObjectOfType<MultiShapeLevelView>();
    ASSERT_TRUE(level);
    r.world.Service<SoundWatch>();
    r.Seconds(0.5f);
    ShapeView* roof = level->shapeViews[1].get();
    // Taken before the tap, which makes the roof the active shape and may already move it.
    const Vec3 roofAt = roof->transform().localPosition(), roofScale = roof->transform().localScale();
    const Vec3 netAt = roof->net->transform().localPosition();
    r.bot.Tap(r.bot.OnScreen(roof->netShape->transform().position()));
    r.Seconds(0.6f);
    ASSERT_EQ(level->ActiveShapeView(), roof);
    std::string failure;
    ASSERT_TRUE(r.bot.FoldNet(*roof->netShape, &failure)) << failure;
    r.Seconds(0.2f);
    ASSERT_TRUE(roof->GetComponent<Bounce>()) << "the roof hops";
    ASSERT_GT(Confetti(r.world), 0);

    SendMessage(&r.manager->gameObject(), "RestartLevel");
    // Hops and confetti get a single frame to vanish; the nets get the following second to return
    // to their start.
    r.bot.Frame();
    EXPECT_EQ(Bounces(r.world), 0);
    EXPECT_EQ(Confetti(r.world), 0);
    r.Seconds(1);
    EXPECT_EQ(roof->transform().localPosition(), roofAt) << "back at its start, not a hop away";
    EXPECT_EQ(roof->transform().localScale(), roofScale);
    EXPECT_EQ(roof->net->transform().localPosition(), netAt);
    EXPECT_FALSE(roof->IsFolded());

    // The fresh try is celebrated like a first one.
    r.Mark();
    PuzzleSolver solver(r.world, r.bot);
    ASSERT_TRUE(solver.Solve(&failure)) << failure;
    r.Seconds(3);
    EXPECT_EQ(Logged(r, "Celebration: shape"), 1 + 2) << "the roof of the first try, then both again";
    EXPECT_EQ(Logged(r, "Celebration: building"), 1);
    // The peak covers both tries, so a jingle doubled in either would show here.
    EXPECT_EQ(r.world.Service<SoundWatch>().most["building_complete"], 1);
    EXPECT_EQ(Bounces(r.world), 0);
    GameData::paused = true;
}

// After one frame the stack must already be at its exact resting pose, which rules out easing it
// back. The unfolding of the shapes is looked at only a second later.
TEST(LevelCelebrationTest, ARestartDuringTheHousesPartyStopsItAtOnce) {
    FreshProgress fresh;
    LevelRun r(2, 0);
    Solved s = Solve(r);
    ASSERT_TRUE(s.building);
    GameObject* stack = s.building->TheStack();
    r.Seconds(0.2f);
    ASSERT_TRUE(stack->GetComponent<Bounce>());
    SendMessage(&r.manager->gameObject(), "RestartLevel");
    r.bot.Frame();
    EXPECT_EQ(Bounces(r.world), 0);
    EXPECT_EQ(Confetti(r.world), 0);
    EXPECT_EQ(stack->transform().localPosition(), s.stackAt);
    EXPECT_EQ(stack->transform().localScale(), s.stackScale);
    r.Seconds(1);
    for (auto& v : s.building->shapeViews) EXPECT_FALSE(v->IsFolded()) << v->gameObject().name();
    // gtest evaluates the streamed message only when the check fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(r.log.errors.empty()) << r.log.errors.front();
    GameData::paused = true;
}

TEST(LevelCelebrationTest, LeavingDuringThePartyTakesItAlong) {
    FreshProgress fresh;
    LevelRun r(2, 0);
    Solved s = Solve(r);
    ASSERT_TRUE(s.building);
    r.Seconds(0.2f);
    ASSERT_GT(Bounces(r.world), 0);
    // The destination is read straight after the call, then the world runs on for three seconds to
    // show that nothing starts hopping or throwing confetti again during the way out.
    r.manager->ExitLevel();
    EXPECT_EQ(r.LeavingFor(), "subLevelSelect");
    r.Seconds(3);
    EXPECT_EQ(Bounces(r.world), 0);
    EXPECT_EQ(Confetti(r.world), 0);
    EXPECT_TRUE(r.log.errors.empty()) << r.log.errors.front();
    GameData::paused = true;
}

}  // namespace
}  // namespace nf
