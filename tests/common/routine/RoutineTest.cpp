/*
 * Checks when routines start, wait, resume and end, and what becomes of them when they are
 * stopped, throw, or lose their component. Runner holds small coroutines that note the frame
 * number in its log, and the fixture puts a fresh Runner in a fresh World for each test. A test
 * hands a coroutine to StartRoutine, plays frames, then compares the log or a Guard's flag with
 * what it expects. Nothing resumes between frames, so the number of frames played decides which
 * notes exist.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/routine/Routine.h"

namespace nf {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// Marks a flag when a routine's frame is destroyed, to check locals are cleaned up.
struct Guard {
    // Shared with the test, so the flag can still be read after the routine's frame is gone.
    std::shared_ptr<bool> destroyed;
    ~Guard() {
        if (destroyed) *destroyed = true;
    }
};

class Runner : public Component {
  public:
    std::vector<std::string> log;
    std::uint64_t Frame() const { return world().time().frameCount; }

    // The note is taken by value because the coroutine resumes long after the caller's temporary
    // string has died; a reference would dangle by then.
    Routine WaitThenNote(float seconds, std::string note) {
        co_await Wait(seconds);
        log.push_back(note + "@" + std::to_string(Frame()));
    }
    // Notes before it yields, so the first note falls in the frame of the start; after the last
    // note it needs one more resume to leave the loop and end.
    Routine EveryFrame(std::string note, int times) {
        for (int i = 0; i < times; ++i) {
            log.push_back(note + "@" + std::to_string(Frame()));
            co_await NextFrame();
        }
    }
    Routine Child() {
        log.push_back("child start@" + std::to_string(Frame()));
        co_await Wait(0.1f);
        log.push_back("child end@" + std::to_string(Frame()));
    }
    Routine Parent() {
        log.push_back("parent start@" + std::to_string(Frame()));
        co_await Child();
        log.push_back("parent after child@" + std::to_string(Frame()));
    }
    Routine Guarded(std::shared_ptr<bool> destroyed) {
        Guard g{destroyed};
        // 100 s is 6000 frames at kStep, far beyond what the tests play, so the guard goes only
        // when the suspended frame itself is destroyed.
        co_await Wait(100);
        log.push_back("never");
    }
    Routine Throws() {
        // Yielding first makes the throw happen while the world is resuming routines, not inside
        // StartRoutine.
        co_await NextFrame();
        throw std::runtime_error("the net has no base");
    }
    Routine AwaitLoad(AsyncOperation op) {
        co_await op;
        log.push_back("loaded@" + std::to_string(Frame()));
    }
};

struct RoutineTest : ::testing::Test {
    World world;
    Runner* runner = nullptr;
    void SetUp() override {
        // Every frame counts as 1/60 s however long it really took, so waits end on exact frame
        // numbers.
        world.time().fixedStep = kStep;
        runner = world.CreateObject("Runner")->AddComponent<Runner>();
    }
};

TEST_F(RoutineTest, WaitsResumeOnTheFrameTheirTimeIsUp) {
    runner->StartRoutine("a", runner->WaitThenNote(0.25f, "quarter"));
    runner->StartRoutine("b", runner->WaitThenNote(0.0f, "zero"));
    test::RunFrames(world, 20);
    // 0.25 s at 1/60 s a frame is 15 frames; a zero wait still yields until the next frame.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"zero@1", "quarter@15"}));
}

TEST_F(RoutineTest, StartedRoutineRunsAtOnceUpToItsFirstWait) {
    runner->StartRoutine("f", runner->EveryFrame("tick", 3));
    ASSERT_EQ(runner->log.size(), 1u);
    test::RunFrames(world, 5);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"tick@0", "tick@1", "tick@2"}));
    EXPECT_EQ(runner->runningRoutineCount(), 0);
}

// The child's 0.1 s wait is 6 frames, and the parent's note carries the same 6: no extra frame is
// lost on the way back.
TEST_F(RoutineTest, ParentContinuesInTheFrameItsChildEnds) {
    runner->StartRoutine("p", runner->Parent());
    test::RunFrames(world, 10);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"parent start@0", "child start@0", "child end@6",
                                                     "parent after child@6"}));
}

TEST_F(RoutineTest, StoppingByNameStopsEveryRoutineOfThatNameOnly) {
    runner->StartRoutine("blink", runner->WaitThenNote(0.1f, "blink1"));
    // A second start under the same name runs beside the first and does not replace it, so one
    // stop has two routines to end.
    runner->StartRoutine("blink", runner->WaitThenNote(0.1f, "blink2"));
    runner->StartRoutine("other", runner->WaitThenNote(0.1f, "other"));
    EXPECT_TRUE(runner->IsRoutineRunning("blink"));
    runner->StopRoutine("blink");
    EXPECT_FALSE(runner->IsRoutineRunning("blink"));
    test::RunFrames(world, 10);
    EXPECT_EQ(runner->log, (std::vector<std::string>{"other@6"}));
}

TEST_F(RoutineTest, RoutinesDieWithTheirComponentOrObject) {
    auto destroyedA = std::make_shared<bool>(false);
    auto destroyedB = std::make_shared<bool>(false);
    runner->StartRoutine("g", runner->Guarded(destroyedA));
    auto* other = world.CreateObject("Other")->AddComponent<Runner>();
    other->StartRoutine("g", other->Guarded(destroyedB));
    test::RunFrames(world, 2);

    world.Destroy(runner);
    world.Destroy(&other->gameObject());
    EXPECT_FALSE(*destroyedA) << "destruction waits for the end of the frame";
    test::RunFrames(world, 1);
    EXPECT_TRUE(*destroyedA);
    EXPECT_TRUE(*destroyedB);
}

TEST_F(RoutineTest, DeactivatingTheObjectEndsItsRoutines) {
    auto destroyed = std::make_shared<bool>(false);
    runner->StartRoutine("g", runner->Guarded(destroyed));
    runner->gameObject().SetActive(false);
    // Unlike Destroy, deactivating frees the routine's frame at once, with no frame played in
    // between.
    EXPECT_TRUE(*destroyed);
    test::LogCapture logs;
    runner->StartRoutine("late", runner->WaitThenNote(0, "late"));
    EXPECT_EQ(runner->runningRoutineCount(), 0);
    EXPECT_TRUE(logs.Contains("inactive"));
}

TEST_F(RoutineTest, AnExceptionEndsThatRoutineOnlyAndIsLogged) {
    test::LogCapture logs;
    runner->StartRoutine("bad", runner->Throws());
    // Started after the failing routine, and still ticks at frames 0, 1 and 2 although the other
    // throws at frame 1.
    runner->StartRoutine("good", runner->EveryFrame("tick", 3));
    test::RunFrames(world, 4);
    EXPECT_TRUE(logs.Contains("the net has no base"));
    EXPECT_TRUE(logs.Contains("bad"));
    EXPECT_EQ(runner->log.size(), 3u);
}

TEST_F(RoutineTest, AwaitsAnAsynchronousSceneLoad) {
    world.scenes().RegisterBuilder("Next", [](World& w, Scene&) {
        w.CreateObject("Loaded");
        return true;
    });
    AsyncOperation op = world.scenes().LoadSceneAsync("Next", LoadSceneMode::Additive);
    runner->StartRoutine("load", runner->AwaitLoad(op));
    test::RunFrames(world, 1);
    EXPECT_FALSE(op.isDone()) << "an asynchronous load finishes on a later frame";
    test::RunFrames(world, 3);
    EXPECT_TRUE(op.isDone());
    // Only the count is checked, leaving the exact frame of the load open within the four played.
    ASSERT_EQ(runner->log.size(), 1u);
    EXPECT_NE(world.Find("Loaded"), nullptr);
}

}  // namespace
}  // namespace nf
