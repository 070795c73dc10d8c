/*
 * Checks tweens by running a World frame by frame at a fixed 1/60 s, so that durations turn into
 * frame counts. A tween is started on an object through the static Tween calls and refined by
 * chained calls; the world's TweenManager then advances it during the frames and sends named
 * messages to components. TweenProbe receives these messages and records names, values and the
 * state at completion for the tests to compare. Approach calls such as MoveUpdate differ: they act
 * at once and have to be issued again for each further step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/core/Registry.h"
#include "common/core/VolumeControl.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/render/MeshRenderer.h"
#include "common/tween/Tween.h"

namespace nf {
namespace {

// 60 frames make one second, so 0.25 s is 15 frames and 0.1 s is 6.
constexpr float kStep = 1.0f / 60.0f;
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// Gives the clear colour when there is no renderer or no material, so a comparison fails instead
// of reading past an empty list.
Color FirstMaterialColor(GameObject& g) {
    auto* r = g.GetComponent<MeshRenderer>();
    return r && !r->materials.empty() ? r->materials[0]->color : Color::Clear();
}

// Answers the tween messages the tests name and notes what it saw.
class TweenProbe : public Component {
  public:
    // Messages in the order they arrived, which lets tests check order as well as number.
    std::vector<std::string> calls;
    std::vector<float> levels;
    // This and the next two fields are taken inside the completion handler. They show what a
    // handler really sees, which the state after the whole frame would not prove.
    Vec3 positionAtDone{0, 0, 0};
    Color colorAtDone;
    std::uint64_t frameAtDone = 0;
    Color flashColor = kBlue;

    // Compares whole strings, so "Done" does not count "Done 2".
    int count(const std::string& what) const { return int(std::count(calls.begin(), calls.end(), what)); }

    void Done() {
        calls.push_back("Done");
        positionAtDone = transform().position();
        colorAtDone = FirstMaterialColor(gameObject());
        frameAtDone = world().time().frameCount;
    }
    // The argument becomes part of the entry, which tells apart several tweens that complete on
    // the same probe.
    void DoneWith(int v) { calls.push_back("Done " + std::to_string(v)); }
    void Began() { calls.push_back("Began"); }
    // Noted in both lists: levels keeps the values, calls keeps the position relative to other
    // messages.
    void Level(float v) {
        levels.push_back(v);
        calls.push_back("Level");
    }
    // The face flash: a 0-s tween to white completes here and the blinking loop starts from white.
    void StartFlash() {
        calls.push_back("StartFlash");
        // Issued from within the completion of a colour tween on the same object, so the manager
        // has to accept a new tween of that kind while it is finishing the old one.
        Tween::ColorTo(&gameObject(), flashColor, 0.5f).Easing(Ease::Linear).Loop(LoopType::Loop);
    }
    // Restarts itself with a 0-s tween, as a handler that keeps re-issuing an instant change would.
    void Again() {
        calls.push_back("Again");
        // The entry is added before counting, so the chain ends at the 100th call. If new tweens
        // ran in the same pass, the test would see a large count rather than hang.
        if (count("Again") < 100) Tween::Value(&gameObject(), 0, 1, 0).OnComplete("Again");
    }
    // The ground arrow's check: its own update stops the tween that feeds it.
    void LevelThenStop(float v) {
        levels.push_back(v);
        // Reached with the last step, when the tween is about to complete. The stop therefore
        // arrives between the final update and the completion.
        if (v >= 1) world().Service<TweenManager>().StopByName("pulse");
    }
    void StopPulse() {
        calls.push_back("StopPulse");
        world().Service<TweenManager>().StopByName("pulse");
    }
};

// OnStart, OnUpdate and OnComplete refer to methods by these strings. Renaming one here breaks the
// tests that pass the old name.
const ComponentRegistration<TweenProbe> kTweenProbe("TweenProbe", [](TypeBuilder<TweenProbe>& t) {
    t.Message("Done", &TweenProbe::Done);
    t.Message("DoneWith", &TweenProbe::DoneWith);
    t.Message("Began", &TweenProbe::Began);
    t.Message("Level", &TweenProbe::Level);
    t.Message("StartFlash", &TweenProbe::StartFlash);
    t.Message("StopPulse", &TweenProbe::StopPulse);
    t.Message("Again", &TweenProbe::Again);
    t.Message("LevelThenStop", &TweenProbe::LevelThenStop);
});

// The smallest component a volume tween can act on. It starts at 1, so fading to 0 passes 0.5 half
// way.
class FakeVolume : public Component, public VolumeControl {
  public:
    float level = 1;
    float volume() const override { return level; }
    void setVolume(float v) override { level = v; }
};

// Issues an approach tween on every frame, as a drag does.
class Follower : public Component {
  public:
    Vec3 target{0, 0, 0};
    float time = 0.165f;

  protected:
    // An approach lasts for a single call, so following the target means calling it again in each
    // frame.
    void Update() override { Tween::MoveUpdate(&gameObject(), target, time); }
};

// Starts a tween and a wait of equal length in the same call, to compare the frames in which they
// end.
class MoveAndWait : public Component {
  public:
    std::uint64_t waitEndedFrame = 0;
    Routine Run() {
        // No receiver is named, so the message goes to the tweened object itself, where the test
        // has put a probe.
        Tween::MoveTo(&gameObject(), {1, 0, 0}, 0.25f).OnComplete("Done");
        co_await Wait(0.25f);
        waitEndedFrame = world().time().frameCount;
    }
};

// Returns the same material that the renderer holds, so a test can read its colour later without
// looking the renderer up again.
std::shared_ptr<Material> AddMaterial(GameObject* g, Color c) {
    auto* r = g->GetComponent<MeshRenderer>();
    // Reuses an existing renderer: calling this twice on one object gives one renderer with two
    // materials.
    if (!r) r = g->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>();
    m->color = c;
    r->materials.push_back(m);
    return m;
}

// The tolerance suits values on the way, which carry rounding from summed steps. End values are
// mostly compared exactly, because a tween has to land on its target.
void ExpectColorNear(Color actual, Color expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

void ExpectVecNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One world with a fixed step per test, plus the probes in the order in which their objects were
// created.
class TweenTest : public ::testing::Test {
  protected:
    // Set before the first frame. From then on the 0 passed to Frame has no bearing on how far
    // time moves.
    TweenTest() { w.time().fixedStep = kStep; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w.Frame(0);
    }
    TweenManager& tweens() { return w.Service<TweenManager>(); }
    // Adds the object's probe to the end of probes, so the index follows the order of calls: the
    // second object made this way is probes[1].
    GameObject* Probed(const char* name, GameObject* parent = nullptr) {
        GameObject* g = w.CreateObject(name, parent);
        probes.push_back(g->AddComponent<TweenProbe>());
        return g;
    }

    World w;
    // Not owned; a pointer in here is valid only as long as the object carrying the probe.
    std::vector<TweenProbe*> probes;
};

// Every kind, linear over 1 s: half way after 30 frames, the exact end value and one completion after 60.
TEST_F(TweenTest, EveryKindReachesItsEndValueAndCompletesOnce) {
    // start returns the tween unfinished, and the loop below adds the easing and the completion
    // message in the same way for each case.
    struct Case {
        const char* name;
        std::function<Tween(GameObject*)> start;
        std::function<void(GameObject&)> atHalf;
        std::function<void(GameObject&)> atEnd;
    };
    // The parent stands at x = 10 and the target at its origin. A world move to 20 therefore
    // passes 15 half way, while a local move to 4 runs from 0 and passes 2.
    const Case cases[] = {
        {"move to, world",
         [](GameObject* g) {
             return Tween::MoveTo(g, {20, 0, 0}, 1);
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().position(), {15, 0, 0});
         },
         [](GameObject& g) { EXPECT_EQ(g.transform().position(), Vec3(20, 0, 0)); }},
        {"move to, local",
         [](GameObject* g) {
             return Tween::MoveTo(g, {4, 0, 0}, 1, Space::Self);
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().localPosition(), {2, 0, 0});
         },
         [](GameObject& g) { EXPECT_EQ(g.transform().localPosition(), Vec3(4, 0, 0)); }},
        {"move by, world axes",
         [](GameObject* g) {
             return Tween::MoveBy(g, {0, 6, 0}, 1);
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().position(), {10, 3, 0});
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().position(), {10, 6, 0}, 1e-5f);
         }},
        {"move by, own axes",
         [](GameObject* g) {
             g->transform().setLocalRotation(AngleAxis(90, {0, 1, 0}));  // its x axis is world -z
             return Tween::MoveBy(g, {2, 0, 0}, 1, Space::Self);
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().position(), {10, 0, -1});
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().position(), {10, 0, -2}, 1e-5f);
         }},
        {"rotate to",
         [](GameObject* g) {
             return Tween::RotateTo(g, AngleAxis(90, {0, 1, 0}), 1);
         },
         [](GameObject& g) {
             EXPECT_NEAR(AngleBetween(g.transform().rotation(), AngleAxis(45, {0, 1, 0})), 0, 0.05f);
         },
         [](GameObject& g) {
             EXPECT_TRUE(RotationsEqual(g.transform().rotation(), AngleAxis(90, {0, 1, 0})));
         }},
        {"rotate to Euler angles, local",
         [](GameObject* g) {
             return Tween::RotateToEuler(g, {0, -90, 0}, 1, Space::Self);
         },
         [](GameObject& g) {
             EXPECT_NEAR(AngleBetween(g.transform().localRotation(), AngleAxis(-45, {0, 1, 0})), 0, 0.05f);
         },
         [](GameObject& g) {
             EXPECT_TRUE(RotationsEqual(g.transform().localRotation(), EulerToQuat({0, -90, 0})));
         }},
        {"add a whole turn",
         [](GameObject* g) {
             // A whole turn ends at the rotation it began with, so blending between start and end
             // rotation would not move at all. The check for 180 degrees half way shows that the
             // angle itself is being tweened.
             return Tween::RotateAdd(g, {0, 1, 0}, 360, 1);
         },
         [](GameObject& g) {
             EXPECT_NEAR(AngleBetween(g.transform().localRotation(), AngleAxis(180, {0, 1, 0})), 0, 0.05f);
         },
         [](GameObject& g) {
             EXPECT_TRUE(RotationsEqual(g.transform().localRotation(), kIdentityRotation));
         }},
        {"scale",
         [](GameObject* g) {
             return Tween::ScaleTo(g, {2, 2, 2}, 1);
         },
         [](GameObject& g) {
             ExpectVecNear(g.transform().localScale(), {1.5f, 1.5f, 1.5f});
         },
         [](GameObject& g) { EXPECT_EQ(g.transform().localScale(), Vec3(2, 2, 2)); }},
        {"colour",
         [](GameObject* g) {
             // The material has to exist before the tween runs, since the tween starts from its
             // colour. White to red is then (1, 0.5, 0.5) half way.
             AddMaterial(g, Color::White());
             return Tween::ColorTo(g, kRed, 1);
         },
         [](GameObject& g) {
             ExpectColorNear(FirstMaterialColor(g), {1, 0.5f, 0.5f, 1});
         },
         [](GameObject& g) { EXPECT_EQ(FirstMaterialColor(g), kRed); }},
        {"alpha",
         [](GameObject* g) {
             AddMaterial(g, {0.2f, 0.4f, 0.6f, 1});
             // Red, green and blue must come through unchanged; only the alpha moves from 1 to 0.
             return Tween::AlphaTo(g, 0, 1);
         },
         [](GameObject& g) {
             ExpectColorNear(FirstMaterialColor(g), {0.2f, 0.4f, 0.6f, 0.5f});
         },
         [](GameObject& g) { EXPECT_EQ(FirstMaterialColor(g), Color(0.2f, 0.4f, 0.6f, 0)); }},
        {"volume",
         [](GameObject* g) {
             g->AddComponent<FakeVolume>();
             return Tween::VolumeTo(g, 0, 1);
         },
         [](GameObject& g) { EXPECT_NEAR(g.GetComponent<FakeVolume>()->level, 0.5f, 1e-3f); },
         [](GameObject& g) { EXPECT_EQ(g.GetComponent<FakeVolume>()->level, 0); }},
        {"value", [](GameObject* g) { return Tween::Value(g, 0, 10, 1).OnUpdate("Level"); },
         [](GameObject& g) { EXPECT_NEAR(g.GetComponent<TweenProbe>()->levels.back(), 5, 1e-2f); },
         [](GameObject& g) { EXPECT_EQ(g.GetComponent<TweenProbe>()->levels.back(), 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A world of its own for each case, so no object or tween from an earlier case can
        // influence the counts.
        World world;
        world.time().fixedStep = kStep;
        GameObject* parent = world.CreateObject("Holder");
        parent->transform().setPosition({10, 0, 0});
        GameObject* g = world.CreateObject("Target", parent);
        auto* probe = g->AddComponent<TweenProbe>();
        // Linear easing makes half the time mean half the distance. It is chained after the start,
        // which works because the tween does not act before the next frame.
        c.start(g).Easing(Ease::Linear).OnComplete("Done");
        TweenManager& manager = world.Service<TweenManager>();
        EXPECT_EQ(manager.count(), 1);
        for (int i = 0; i < 30; ++i) world.Frame(0);
        c.atHalf(*g);
        EXPECT_EQ(probe->count("Done"), 0);
        for (int i = 0; i < 30; ++i) world.Frame(0);
        c.atEnd(*g);
        EXPECT_EQ(probe->count("Done"), 1);
        // Further frames would bring out a second completion or a finished tween that stays in the
        // manager.
        for (int i = 0; i < 5; ++i) world.Frame(0);
        EXPECT_EQ(probe->count("Done"), 1);
        EXPECT_EQ(manager.count(), 0);
    }
}

TEST_F(TweenTest, ANewTweenOfTheSameKindReplacesTheRunningOne) {
    GameObject* g = Probed("Face");
    AddMaterial(g, Color::White());
    Tween::ColorTo(g, kRed, 1).OnComplete("Done");
    Frames(10);
    // Differs from the first tween by its completion message, so the record shows which of the two
    // finished.
    Tween::ColorTo(g, kBlue, 1).OnComplete("DoneWith", nullptr, 2);
    EXPECT_EQ(tweens().count(), 1);
    // Other kinds on the same object, and the same kind on another object, run alongside.
    Tween::ScaleTo(g, {2, 2, 2}, 0.5f);
    GameObject* other = Probed("Other");
    Tween::ColorTo(other, kRed, 0.5f).OnComplete("Done");
    // The blue colour tween, the scale and the other object's colour; the red one it replaced is
    // gone.
    EXPECT_EQ(tweens().count(), 3);
    // One frame more than the 60 that the blue tween needs.
    Frames(61);
    EXPECT_EQ(probes[0]->calls, std::vector<std::string>{"Done 2"});
    EXPECT_EQ(FirstMaterialColor(*g), kBlue);
    EXPECT_EQ(g->transform().localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(probes[1]->count("Done"), 1);
}

TEST_F(TweenTest, AWaitingTweenIsReplacedToo) {
    GameObject* g = Probed("Star");
    Tween::ScaleTo(g, {3, 3, 3}, 0.5f).Delay(1).OnComplete("Done");
    Frames(10);
    Tween::ScaleTo(g, {2, 2, 2}, 0.5f).OnComplete("DoneWith", nullptr, 1);
    // With the 10 frames before, this makes 130 frames or about 2.2 s. The first tween would have
    // ended after 1.5 s, so the missing "Done" proves that it was replaced and not just late.
    Frames(120);
    EXPECT_EQ(probes[0]->calls, std::vector<std::string>{"Done 1"});
    EXPECT_EQ(g->transform().localScale(), Vec3(2, 2, 2));
}

TEST_F(TweenTest, ValueTweensReplaceOnlyThoseFeedingTheSameMethod) {
    GameObject* g = Probed("Overlay");
    // Two cross-fades on one object run side by side.
    Tween::Value(g, 1, 0, 0.5f).OnUpdate("Level").OnComplete("DoneWith", nullptr, 1);
    // The method is named in a chained call after the tween has been created, so which tween it
    // replaces can be settled only once OnUpdate is known.
    Tween::Value(g, 0, 1, 0.5f).OnUpdate("Began").OnComplete("DoneWith", nullptr, 2);
    EXPECT_EQ(tweens().count(), 2);
    Frames(10);
    // A new fade on the same method takes over from where the running one is.
    const float current = probes[0]->levels.back();
    Tween::Value(g, current, 1, 0.5f)
        .Easing(Ease::Linear)
        .OnUpdate("Level")
        .OnComplete("DoneWith", nullptr, 3);
    EXPECT_EQ(tweens().count(), 2);
    // The second fade ends at frame 30 and the third at frame 40, counted from the start, so 50
    // frames cover both.
    Frames(40);
    EXPECT_EQ(probes[0]->count("Done 1"), 0);
    EXPECT_EQ(probes[0]->count("Done 2"), 1);
    EXPECT_EQ(probes[0]->count("Done 3"), 1);
    EXPECT_EQ(probes[0]->levels.back(), 1);
    // Ten frames filled indexes 0 to 9, so index 10 is the first value of the new fade. Its step
    // is at most 1/30, well below the 0.1 allowed on the next line.
    EXPECT_GT(probes[0]->levels[10], current);  // the first step of the new fade, no jump back to 1 or 0
    EXPECT_LT(probes[0]->levels[10], current + 0.1f);
}

TEST_F(TweenTest, LoopsRestartFromTheStartWithoutDriftingOverManyCycles) {
    // 0.125 s is not a whole number of frames, so each wrap leaves time over that must carry into the
    // next cycle.
    GameObject* g = Probed("Arrow");
    Tween::Value(g, 0, 1, 0.125f)
        .Easing(Ease::Linear)
        .Loop(LoopType::Loop)
        .OnUpdate("Level")
        .OnComplete("Done");
    // 6000 frames are 100 s or 800 cycles, enough for a small loss at each wrap to add up beyond
    // the tolerance.
    for (int k = 1; k <= 6000; ++k) {
        w.Frame(0);
        // 15 frames are 0.25 s, two whole cycles. At that instant rounding decides whether the
        // value reads as the end or the start, so it is not compared.
        if (k % 15 == 0) continue;  // exactly on a wrap
        // For example, frame 8 is at 0.1333 s. The 0.0083 s beyond the first cycle give a level of
        // 0.067, where a loop that dropped the rest would show 0.
        const double expected = std::fmod(k / 60.0, 0.125) / 0.125;
        ASSERT_NEAR(probes[0]->levels.back(), expected, 1e-3) << "frame " << k;
    }
    EXPECT_EQ(probes[0]->count("Done"), 0);  // a loop never completes
    EXPECT_TRUE(tweens().IsTweening(g, TweenKind::Value));
}

TEST_F(TweenTest, PingPongGoesThereAndBackWithoutDrifting) {
    GameObject* g = Probed("Arrow");
    Tween::Value(g, 0, 1, 0.125f).Easing(Ease::Linear).Loop(LoopType::PingPong).OnUpdate("Level");
    for (int k = 1; k <= 6000; ++k) {
        w.Frame(0);
        const double c = std::fmod(k / 60.0, 0.25);
        // A full cycle takes 0.25 s, half of it on the way back. Frame 10 is at 0.1667 s, which
        // gives 2 - 1.333 = 0.667. The value is continuous at both turning points, so no frame has
        // to be skipped.
        const double expected = c <= 0.125 ? c / 0.125 : 2 - c / 0.125;
        ASSERT_NEAR(probes[0]->levels.back(), expected, 1e-3) << "frame " << k;
    }
    // The ground arrow's own timing: half way up at 0.25 s, at the top at 0.5 s, half way down at 0.75 s.
    GameObject* arrow = Probed("GroundArrow");
    Tween::Value(arrow, 0, 1, 0.5f).Easing("easeInOutQuad").Loop(LoopType::PingPong).OnUpdate("Level");
    auto& levels = probes[1]->levels;
    Frames(15);
    EXPECT_NEAR(levels.back(), 0.5f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(levels.back(), 1, 1e-3f);
    Frames(15);
    EXPECT_NEAR(levels.back(), 0.5f, 1e-3f);
    // The level is 0.5 both on the way up and on the way down; comparing it with the previous step
    // shows the direction.
    EXPECT_LT(levels.back(), levels[levels.size() - 2]);  // on the way back
    Frames(15);
    EXPECT_NEAR(levels.back(), 0, 1e-3f);
}

// The start value must be read when the delay is over and not when the tween is created, or the
// object would jump back to where it stood.
TEST_F(TweenTest, ADelayedTweenBeginsFromWhereTheNodeIsWhenTheDelayEnds) {
    GameObject* g = Probed("Star");
    Tween::MoveTo(g, {10, 0, 0}, 0.5f).Delay(0.5f).Easing(Ease::Linear).OnStart("Began").OnComplete("Done");
    Frames(20);
    EXPECT_EQ(g->transform().position(), Vec3(0, 0, 0));
    g->transform().setPosition({2, 0, 0});  // moved by something else while the tween waits
    // 20 + 9 frames, one short of the 30 that the delay lasts.
    Frames(9);
    EXPECT_TRUE(probes[0]->calls.empty());
    EXPECT_EQ(g->transform().position(), Vec3(2, 0, 0));
    Frames(1);
    EXPECT_EQ(probes[0]->calls, std::vector<std::string>{"Began"});
    Frames(15);
    // Half way between 2, where the object was put meanwhile, and 10. From the original position
    // it would be 5.
    ExpectVecNear(g->transform().position(), {6, 0, 0});
    Frames(15);
    EXPECT_EQ(probes[0]->calls, (std::vector<std::string>{"Began", "Done"}));
    EXPECT_EQ(probes[0]->positionAtDone, Vec3(10, 0, 0));
}

TEST_F(TweenTest, AZeroSecondTweenAppliesAndCompletesAtTheNextAdvance) {
    GameObject* g = Probed("Face");
    AddMaterial(g, kRed);
    // Creation does not apply the tween yet, so the chained OnComplete is in place before it ends.
    Tween::ColorTo(g, Color::White(), 0).OnComplete("Done");
    EXPECT_EQ(FirstMaterialColor(*g), kRed);  // not before the frame's tween phase
    Frames(1);
    EXPECT_EQ(probes[0]->count("Done"), 1);
    EXPECT_EQ(probes[0]->colorAtDone, Color::White());  // the end value is in place when completion runs
    EXPECT_EQ(tweens().count(), 0);
}

TEST_F(TweenTest, FlashStartsFromItsCompletionAndAZeroSecondTweenStopsIt) {
    GameObject* g = Probed("Fold-90");
    AddMaterial(g, kBlue);
    Tween::ColorTo(g, Color::White(), 0).OnComplete("StartFlash");
    // In this one frame the instant tween sets white and its completion starts the loop, which is
    // why the colour is still white afterwards.
    Frames(1);
    EXPECT_EQ(probes[0]->calls, std::vector<std::string>{"StartFlash"});
    EXPECT_EQ(FirstMaterialColor(*g), Color::White());
    EXPECT_TRUE(tweens().IsTweening(g, TweenKind::Color));
    // The loop counts from its creation: 0.25 s into each 0.5-s cycle it is half way from white to blue,
    // and each cycle starts again from white.
    Frames(15);
    ExpectColorNear(FirstMaterialColor(*g), {0.5f, 0.5f, 1, 1});
    // 29 of the 30 frames of a cycle have passed, so one thirtieth of the white is left in red and
    // green.
    Frames(14);
    ExpectColorNear(FirstMaterialColor(*g), {1 / 30.0f, 1 / 30.0f, 1, 1});
    Frames(1);
    ExpectColorNear(FirstMaterialColor(*g), Color::White());
    // Being of the same kind on the same object, it replaces the loop; no explicit stop is needed.
    Tween::ColorTo(g, kBlue, 0);  // StopFlash
    Frames(1);
    EXPECT_EQ(FirstMaterialColor(*g), kBlue);
    EXPECT_FALSE(tweens().IsTweening(g));
    // A loop that had survived would change the colour again during these frames.
    Frames(30);
    EXPECT_EQ(FirstMaterialColor(*g), kBlue);
}

TEST_F(TweenTest, CompletionHandlersMayStopTweensLaterInTheSamePass) {
    GameObject* a = Probed("First");
    GameObject* b = Probed("Second");
    // Started first, and due in the same frame as the tween it stops. The second one must then
    // neither update nor complete, although the pass that was to handle it is already under way.
    Tween::Value(a, 0, 1, 0).OnComplete("StopPulse");
    Tween::Value(b, 0, 1, 0).Name("pulse").OnUpdate("Level").OnComplete("Done");
    Frames(2);
    EXPECT_EQ(probes[0]->calls, std::vector<std::string>{"StopPulse"});
    EXPECT_TRUE(probes[1]->calls.empty());
    EXPECT_EQ(tweens().count(), 0);
}

TEST_F(TweenTest, TweensStartedByHandlersFirstActInTheNextFrame) {
    GameObject* g = Probed("Shape");
    Tween::Value(g, 0, 1, 0).OnComplete("Again");
    // The first frame completes the original tween and each later frame completes the one started
    // in the frame before, which makes three.
    Frames(3);
    EXPECT_EQ(probes[0]->count("Again"), 3);  // one link of the chain per frame, never a pile-up in one
}

TEST_F(TweenTest, AnUpdateThatStopsItsOwnTweenPreventsTheCompletion) {
    GameObject* g = Probed("LevelManager");
    // Lasts 6 frames. The handler stops the tween on the step that delivers 1, so the completion
    // due right after it must be left out.
    Tween::Value(g, 0, 1, 0.1f).Name("pulse").OnUpdate("LevelThenStop").OnComplete("Done");
    Frames(10);
    EXPECT_EQ(probes[0]->levels.back(), 1);
    EXPECT_EQ(probes[0]->count("Done"), 0);
}

TEST_F(TweenTest, ATweenAndAWaitOfTheSameLengthEndInTheSameFrame) {
    GameObject* g = Probed("ShapeView");
    auto* mover = g->AddComponent<MoveAndWait>();
    // The objects go through one ordinary frame before the routine starts.
    Frames(1);
    mover->StartRoutine("Move", mover->Run());
    // 15 frames are needed for 0.25 s; the rest is margin.
    Frames(20);
    ASSERT_EQ(probes[0]->count("Done"), 1);
    // Both fields start at 0, so they would also agree if nothing had ended. The assertion above
    // rules that out.
    EXPECT_EQ(probes[0]->frameAtDone, mover->waitEndedFrame);
    EXPECT_EQ(probes[0]->positionAtDone, Vec3(1, 0, 0));
}

TEST_F(TweenTest, ColourReachesEveryMaterialBelowTheNodeEachFromItsOwnColour) {
    GameObject* net = w.CreateObject("Net");
    GameObject* face = w.CreateObject("Fold-90", net);
    GameObject* outer = w.CreateObject("Fold-45", face);
    GameObject* elsewhere = w.CreateObject("Elsewhere");
    auto white = AddMaterial(net, Color::White());
    auto black = AddMaterial(net, Color::Black());
    auto red = AddMaterial(face, kRed);
    auto green = AddMaterial(outer, {0, 1, 0, 1});
    // Has the same colour as one of the tweened materials but lies outside the net, so it shows
    // that the tween stays below its node.
    auto untouched = AddMaterial(elsewhere, kRed);
    face->SetActive(false);  // hidden faces take the colour too, so they match when shown
    Tween::ColorTo(net, kBlue, 1).Easing(Ease::Linear);
    Frames(30);
    ExpectColorNear(white->color, {0.5f, 0.5f, 1, 1});
    ExpectColorNear(black->color, {0, 0, 0.5f, 1});
    ExpectColorNear(red->color, {0.5f, 0, 0.5f, 1});
    ExpectColorNear(green->color, {0, 0.5f, 0.5f, 1});
    // A face added under the net meanwhile joins from its own colour.
    auto late = AddMaterial(w.CreateObject("Fold-30", net), Color::White());
    Frames(30);
    // The late material had half the time and must still arrive together with the others, exactly
    // on the target colour.
    for (auto& m : {white, black, red, green, late}) EXPECT_EQ(m->color, kBlue);
    EXPECT_EQ(untouched->color, kRed);
}

TEST_F(TweenTest, ValueTweensDeliverEveryStepBeforeTheirCompletion) {
    GameObject* manager = Probed("LevelManager");
    GameObject* hud = Probed("HUD");
    // The tween belongs to the manager while both messages go to the hud, so the manager's own
    // probe has to stay empty.
    Tween::Value(manager, 0, 1, 0.25f).Easing("easeInOutQuad").OnUpdate("Level", hud).OnComplete("Done", hud);
    Frames(20);
    const auto& levels = probes[1]->levels;
    // 0.25 s gives one value per frame for 15 frames, and the five frames after that add none.
    ASSERT_EQ(levels.size(), 15u);
    // The first value belongs to the progress after one frame, 1/15, so the start value 0 is not
    // sent separately.
    EXPECT_NEAR(levels[0], Evaluate(Ease::InOutQuad, 1 / 15.0f), 1e-4f);
    for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_GE(levels[i], levels[i - 1]);
    EXPECT_EQ(levels.back(), 1.0f);
    ASSERT_GE(probes[1]->calls.size(), 2u);
    EXPECT_EQ(probes[1]->calls.back(), "Done");
    EXPECT_EQ(probes[1]->calls[probes[1]->calls.size() - 2], "Level");
    EXPECT_TRUE(probes[0]->calls.empty());
}

// The messages go to a watcher that lives on, so their absence comes from the end of the tweened
// object and not from a missing receiver.
TEST_F(TweenTest, ATweenWhoseObjectIsDestroyedEndsSilently) {
    GameObject* watcher = Probed("Watcher");
    GameObject* g = w.CreateObject("Shape");
    GameObject* child = w.CreateObject("Face", g);
    Tween::MoveTo(g, {5, 0, 0}, 1).OnComplete("Done", watcher);
    Tween::Value(child, 0, 1, 1).OnUpdate("Level", watcher).OnComplete("Done", watcher);
    Frames(10);
    const std::size_t seen = probes[0]->levels.size();
    w.Destroy(g);  // takes the child with it
    // Checked before another frame runs: the tweens go with their object at once, for the child
    // too.
    EXPECT_EQ(tweens().count(), 0);
    Frames(70);
    EXPECT_EQ(probes[0]->count("Done"), 0);
    EXPECT_EQ(probes[0]->levels.size(), seen);
}

TEST_F(TweenTest, StoppingEndsTweensWithoutTheirCompletion) {
    GameObject* manager = Probed("LevelManager");
    GameObject* other = Probed("Other");
    // The name is shared by tweens on two objects, and stopping by name has to reach both.
    Tween::Value(manager, 0, 1, 0.5f).Name("groundArrowFlash").Loop(LoopType::PingPong).OnUpdate("Level");
    Tween::Value(other, 0, 1, 0.5f).Name("groundArrowFlash").OnComplete("Done");
    Tween::MoveTo(manager, {1, 0, 0}, 0.5f).OnComplete("Done");
    Tween::ScaleTo(manager, {2, 2, 2}, 0.5f).OnComplete("Done");
    Tween::RotateAdd(other, {0, 1, 0}, 90, 0.5f).OnComplete("Done");
    Frames(5);
    tweens().StopByName("groundArrowFlash");
    EXPECT_FALSE(tweens().IsTweening(manager, TweenKind::Value));
    EXPECT_FALSE(tweens().IsTweening(other, TweenKind::Value));
    // Five were started and two stopped, leaving the move, the scale and the rotation.
    EXPECT_EQ(tweens().count(), 3);
    tweens().Stop(manager, TweenKind::Move);
    EXPECT_TRUE(tweens().IsTweening(manager, TweenKind::Scale));
    EXPECT_FALSE(tweens().IsTweening(manager, TweenKind::Move));
    // Without a kind, everything on the object ends, here the rotation. With the move stopped
    // above, the scale is the last one left.
    tweens().Stop(other);
    EXPECT_EQ(tweens().count(), 1);
    // Long enough for each of the 0.5 s tweens to have completed, had it not been stopped.
    Frames(60);
    EXPECT_EQ(probes[0]->count("Done"), 1);  // the scale only
    EXPECT_EQ(probes[1]->count("Done"), 0);
}

TEST_F(TweenTest, ApproachFollowsTheTargetMoreSlowlyForLargerTimes) {
    GameObject* quick = w.CreateObject("Quick");
    GameObject* slow = w.CreateObject("Slow");
    auto* q = quick->AddComponent<Follower>();
    auto* s = slow->AddComponent<Follower>();
    // Same distance and same frames for both, so the difference in time alone decides who is
    // ahead.
    q->target = s->target = {10, 0, 0};
    q->time = 0.1f;
    s->time = 0.5f;
    float last = 0;
    for (int i = 0; i < 10; ++i) {
        w.Frame(0);
        const float x = quick->transform().position().x;
        EXPECT_GT(x, last);  // moves every frame it is issued, never past the target
        EXPECT_LT(x, 10);
        last = x;
    }
    EXPECT_GT(quick->transform().position().x, slow->transform().position().x);
    // 10 s, many times either approach time. An approach closes in gradually, so this checks that
    // it really arrives.
    Frames(600);
    ExpectVecNear(quick->transform().position(), {10, 0, 0}, 1e-4f);
    ExpectVecNear(slow->transform().position(), {10, 0, 0}, 1e-4f);
}

TEST_F(TweenTest, ApproachActsAtOnceAndTakesOverFromARunningTween) {
    GameObject* g = Probed("ShapeView");
    Tween::MoveTo(g, {-10, 0, 0}, 1).OnComplete("Done");
    Tween::ScaleTo(g, {3, 3, 3}, 1);
    // Lets the tween towards -10 take a first step, so there is a running tween to take over from.
    Frames(1);
    const Vec3 before = g->transform().position();
    Tween::MoveUpdate(g, {10, 0, 0}, 0.165f);
    EXPECT_GT(g->transform().position().x, before.x);  // in the same frame, before any tween phase
    // Only the move gives way, since the approach concerns the position; the scale goes on until
    // ScaleUpdate below takes it over.
    EXPECT_FALSE(tweens().IsTweening(g, TweenKind::Move));
    EXPECT_TRUE(tweens().IsTweening(g, TweenKind::Scale));
    // Three seconds, far beyond the 1 s of the replaced move. Had it kept running, it would have
    // pulled towards -10 and sent its "Done".
    for (int i = 0; i < 180; ++i) {
        w.Frame(0);
        Tween::MoveUpdate(g, {10, 0, 0}, 0.165f);
        Tween::ScaleUpdate(g, {0.5f, 0.5f, 0.5f}, 0.165f);
        Tween::RotateUpdate(g, AngleAxis(90, {0, 1, 0}), 0.165f);
    }
    ExpectVecNear(g->transform().position(), {10, 0, 0}, 1e-4f);
    ExpectVecNear(g->transform().localScale(), {0.5f, 0.5f, 0.5f}, 1e-4f);
    EXPECT_TRUE(RotationsEqual(g->transform().rotation(), AngleAxis(90, {0, 1, 0})));
    EXPECT_EQ(probes[0]->count("Done"), 0);
    Tween::MoveUpdate(g, {0, 0, 0}, 0);  // no time: straight to the target
    EXPECT_EQ(g->transform().position(), Vec3(0, 0, 0));
}

// Names in data are matched without regard to case, and an unknown one gives no value, so the
// caller can tell it from "none".
TEST(TweenLoopTypeTest, NamedAsInData) {
    EXPECT_EQ(LoopTypeFromName("loop"), LoopType::Loop);
    EXPECT_EQ(LoopTypeFromName("pingpong"), LoopType::PingPong);
    EXPECT_EQ(LoopTypeFromName("pingPong"), LoopType::PingPong);
    EXPECT_EQ(LoopTypeFromName("none"), LoopType::None);
    EXPECT_FALSE(LoopTypeFromName("bounce").has_value());
}

TEST_F(TweenTest, BadRequestsAreHarmless) {
    test::LogCapture logs;
    // Without an object no tween is created, yet the returned handle must accept the whole chain
    // of calls.
    Tween::MoveTo(nullptr, {1, 0, 0}, 1).Easing("easeInOutQuad").OnComplete("Done");
    EXPECT_EQ(tweens().count(), 0);
    GameObject* g = Probed("Shape");
    // Three bad values in one request; each must be reported on its own, and none may keep the
    // others from being handled.
    Tween::MoveTo(g, {1, 0, 0}, -1).Delay(std::nanf("")).Easing("easeWobbly").OnComplete("Done");
    EXPECT_TRUE(logs.Contains("duration"));
    EXPECT_TRUE(logs.Contains("delay"));
    EXPECT_TRUE(logs.Contains("easeWobbly"));
    // A single frame reaches the target, so the negative duration acts as 0 and the invalid delay
    // as no delay.
    Frames(1);
    EXPECT_EQ(g->transform().position(), Vec3(1, 0, 0));
    EXPECT_EQ(probes[0]->count("Done"), 1);
    // A colour tween on an object without renderers, or a volume tween without a volume, still completes.
    Tween::ColorTo(g, kRed, 0.1f).OnComplete("DoneWith", nullptr, 1);
    Tween::VolumeTo(g, 0, 0.1f).OnComplete("DoneWith", nullptr, 2);
    // Completion messages may drive further steps, so they must arrive after the 6 frames even
    // though there is nothing to change. The two tweens are of different kinds and do not replace
    // each other.
    Frames(10);
    EXPECT_EQ(probes[0]->count("Done 1"), 1);
    EXPECT_EQ(probes[0]->count("Done 2"), 1);
}

}  // namespace
}  // namespace nf
