/*
 * Drives a VoiceoverSequence frame by frame in a small test world and checks what is heard, when,
 * and on which AudioSource. A test fills the clips, and for animated lines the parallel animations
 * and lines lists, runs one frame so the component starts, then calls PlayVO and advances the
 * world's clock until a condition holds. Expected times add up start delay, clip lengths and gaps,
 * with a frame or two of tolerance. Later tests feed in faulty lists, silent loops and scene JSON,
 * and read the captured log or load report as well.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/core/SceneFile.h"
#include "voice/VoiceTestSupport.h"

namespace nf {
namespace {

using test::Clip;
using test::Host;
using test::kStep;
using test::MakeHost;
using test::RunSeconds;
using test::RunUntil;

// One frame of slack either way: waits end on the first frame at or after their time.
constexpr double kFrame = 1.0 / 60.0 + 1e-4;

// Each test gets a fresh world with one object holding both the source and the sequence. The raw
// pointers refer to things created in w, so they must not be used beyond it.
struct VoiceoverSequenceTest : ::testing::Test {
    World w;
    test::LogCapture logs;
    GameObject* object = nullptr;
    AudioSource* own = nullptr;
    VoiceoverSequence* seq = nullptr;

    void SetUp() override {
        w.scenes().CreateScene("test");
        object = w.CreateObject("Line");
        own = object->AddComponent<AudioSource>();
        seq = object->AddComponent<VoiceoverSequence>();
        // Set before the first frame, so a test decides itself when the start delay begins by
        // calling PlayVO.
        seq->playAutomatically = false;
    }
    // The clip names in the order they start playing on any of the sources, with their start times.
    struct Start {
        std::string clip;
        double time;
    };
    // Steps the world for the given seconds and polls the sources after each frame. Times count
    // from the call, not from the world's start. A source already playing at the call is recorded
    // on the first frame, because was begins all false.
    std::vector<Start> Watch(double seconds, std::vector<AudioSource*> sources) {
        std::vector<Start> out;
        std::vector<bool> was(sources.size(), false);
        double t0 = w.time().time;
        while (w.time().time - t0 < seconds) {
            w.Frame(kStep);
            for (std::size_t i = 0; i < sources.size(); ++i) {
                bool now = sources[i]->isPlaying();
                // A start is silence turning into sound, or a playback position under two steps,
                // which catches a clip that follows another with no silent frame seen between. The
                // position test can hold for more than one frame, so the same name within two
                // steps of the last entry is dropped; this also merges two sources starting one
                // clip together.
                if (now && (!was[i] || sources[i]->time() < 2 * kStep))
                    if (out.empty() || out.back().clip != sources[i]->clip->name ||
                        w.time().time - t0 - out.back().time > 2 * kStep)
                        out.push_back({sources[i]->clip->name, w.time().time - t0});
                was[i] = now;
            }
        }
        return out;
    }
    std::vector<std::string> Names(const std::vector<Start>& s) {
        std::vector<std::string> out;
        for (auto& x : s) out.push_back(x.clip);
        return out;
    }
};

TEST_F(VoiceoverSequenceTest, OneClipWithTheDefaultsStartsAfterTwoSecondsAndEndsAfterItsGap) {
    seq->clips = {Clip("hello", 1.5)};
    w.Frame(kStep);  // Start
    seq->PlayVO();
    // RunUntil gives the seconds that passed in this call, or -1 when the limit runs out first.
    double heard = RunUntil(
        w, [&] { return own->isPlaying(); }, 5);
    EXPECT_NEAR(heard, 2.0, kFrame);
    EXPECT_EQ(own->clip->name, "hello");
    double ended = RunUntil(
        w, [&] { return !seq->IsRoutineRunning("PlayRoutine"); }, 5);
    // The second wait is counted from the first one's end, so the two are summed: 2.0 delay + 1.5
    // clip + 0.25 gap = 3.75. The gap is waited out after the last clip too.
    EXPECT_NEAR(heard + ended, 3.75, 2 * kFrame);
    EXPECT_FALSE(own->isPlaying());
    // The index ends one past the last clip played.
    EXPECT_EQ(seq->clipIndex, 1);
}

TEST_F(VoiceoverSequenceTest, PlaysByItselfTwoSecondsAfterTheSceneStarts) {
    // Has to be switched on before any frame runs; PlayVO is not called in this test.
    seq->playAutomatically = true;
    seq->clips = {Clip("hello", 1.0)};
    double heard = RunUntil(
        w, [&] { return own->isPlaying(); }, 5);
    EXPECT_NEAR(heard, 2.0, 2 * kFrame);
}

TEST_F(VoiceoverSequenceTest, LoopingGoesRoundWithGapsAndNoSecondStartDelay) {
    seq->loop = true;
    seq->clips = {Clip("a", 0.5), Clip("b", 1.0), Clip("c", 0.75)};
    w.Frame(kStep);
    seq->PlayVO();
    // 8.5 seconds lies between the seventh start at 8.0 and the eighth, due at 8.0 + 0.5 + 0.25 =
    // 8.75, so seven starts are expected.
    auto starts = Watch(8.5, {own});
    ASSERT_GE(starts.size(), 6u);
    EXPECT_EQ(Names(starts), (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a"}));
    // 2 + 0.5 + 0.25 = 2.75, then + 1.25, + 1.0, and the loop restarts after c's gap without the delay.
    const double expected[] = {2.0, 2.75, 4.0, 5.0, 5.75, 7.0, 8.0};
    // Bounded by both lengths: the assertion above guarantees six entries, while expected holds
    // seven.
    for (std::size_t i = 0; i < starts.size() && i < 7; ++i)
        EXPECT_NEAR(starts[i].time, expected[i], 2 * kFrame) << "start " << i;
    EXPECT_TRUE(seq->IsRoutineRunning("PlayRoutine"));
}

TEST_F(VoiceoverSequenceTest, StopDuringTheStartDelayIsSilentAndTheNextPlayWaitsAgain) {
    seq->clips = {Clip("hello", 1.0)};
    w.Frame(kStep);
    seq->PlayVO();
    RunSeconds(w, 1.0);
    seq->StopVO();
    // The stop came 1 second into the 2-second delay, so watching 3 more seconds goes well past
    // the moment the clip would have begun.
    EXPECT_EQ(RunUntil(
                  w, [&] { return own->isPlaying(); }, 3),
              -1)
        << "nothing is heard after a stop";
    EXPECT_FALSE(seq->shouldPlay);
    seq->StopVO();  // stopping an idle sequence is harmless
    seq->PlayVO();
    double heard = RunUntil(
        w, [&] { return own->isPlaying(); }, 5);
    EXPECT_NEAR(heard, 2.0, kFrame) << "a new play waits the whole start delay";
}

TEST_F(VoiceoverSequenceTest, StopInMidClipSilencesItAtOnce) {
    seq->clips = {Clip("a", 1.0), Clip("b", 1.0)};
    w.Frame(kStep);
    seq->PlayVO();
    // Clip a sounds from 2.0 to 3.0, so 2.5 is halfway through it.
    RunSeconds(w, 2.5);
    ASSERT_TRUE(own->isPlaying());
    seq->StopVO();
    // No frame runs between the stop and this check, so the silence must come from StopVO itself.
    // The 4 seconds that follow cover 3.25, when b would have started.
    EXPECT_FALSE(own->isPlaying());
    EXPECT_EQ(RunUntil(
                  w, [&] { return own->isPlaying(); }, 4),
              -1);
}

TEST_F(VoiceoverSequenceTest, TwoHostsSayTheLastClipTogether) {
    Host rivet = MakeHost(w, "Rivet"), sprocket = MakeHost(w, "Sprocket");
    seq->clips = {Clip("first", 1.0), Clip("together", 2.0)};
    // Entry i speaks clip i. The one entry beyond the two clips names the second speaker, who
    // joins on the last clip, and lines has a matching entry for each.
    seq->animations = {Ref<VoiceoverAnimation>(rivet.animation), Ref<VoiceoverAnimation>(rivet.animation),
                       Ref<VoiceoverAnimation>(sprocket.animation)};
    seq->lines = {VoiceoverLine::Rivet_PickOne, VoiceoverLine::Rivet_OneStar,
                  VoiceoverLine::Sprocket_YouDidIt};
    w.Frame(kStep);
    ASSERT_TRUE(seq->animated);
    seq->PlayVO();
    // Comparing with 0 makes a timeout, which gives -1, fail here before the clip is dereferenced.
    ASSERT_GT(RunUntil(
                  w, [&] { return rivet.source->isPlaying(); }, 3),
              0);
    EXPECT_EQ(rivet.source->clip->name, "first");
    EXPECT_FALSE(sprocket.source->isPlaying()) << "the second host only joins on the last clip";
    EXPECT_FALSE(own->isPlaying()) << "an animated line plays on the speaking host";

    ASSERT_GT(RunUntil(
                  w, [&] { return rivet.source->clip->name == "together"; }, 3),
              0);
    // Both sources play the same clip; heard() is what tells the audible speaker from the silent
    // one.
    EXPECT_TRUE(rivet.heard());
    EXPECT_TRUE(sprocket.source->isPlaying());
    EXPECT_FALSE(sprocket.heard()) << "the second host mouths the clip silently";
    EXPECT_EQ(sprocket.source->clip->name, "together");
    EXPECT_EQ(rivet.animation->keys.size(), 6u) << "Rivet's own row";
    // The differing key counts show that each host was given the keys of its own line rather than
    // a shared set.
    EXPECT_EQ(sprocket.animation->keys.size(), 9u) << "Sprocket's own row";
    EXPECT_EQ(seq->playingAnimation.get(), rivet.animation);

    // Both mouths move during the clip.
    bool rivetOpen = false, sprocketOpen = false;
    // The flags accumulate over the frames because a mouth may be closed on any single one; one
    // open frame is enough.
    for (int i = 0; i < 30; ++i) {
        w.Frame(kStep);
        rivetOpen |= rivet.frame() != 0;
        sprocketOpen |= sprocket.frame() != 0;
    }
    EXPECT_TRUE(rivetOpen);
    EXPECT_TRUE(sprocketOpen);

    // A stop closes the speaker at once; the silent one mouths on until the clip would have ended.
    double at = sprocket.source->time();
    seq->StopVO();
    w.Frame(kStep);
    EXPECT_FALSE(rivet.source->isPlaying());
    EXPECT_EQ(rivet.frame(), 0);
    EXPECT_TRUE(sprocket.source->isPlaying());
    double left = RunUntil(
        w, [&] { return !sprocket.source->isPlaying(); }, 3);
    // One frame ran between reading the position and this wait, so kStep is added back before
    // comparing with the clip's remaining time.
    EXPECT_NEAR(left + kStep, 2.0 - at, 2 * kFrame);
    w.Frame(kStep);
    EXPECT_EQ(sprocket.frame(), 0) << "closed from the frame after the clip ends";
}

// Faults in a line's scene content: the line goes on as well as it can, never reads past a list, and
// says once what is wrong.
TEST_F(VoiceoverSequenceTest, BadContentIsSkippedWithOneLogLine) {
    struct Case {
        const char* name;
        std::vector<double> clipLengths;  // < 0: a missing clip
        int animationCount;               // hosts speaking, in order: A for clip 0, B for the rest
        // May be smaller than animationCount, which leaves a speaker without a line entry.
        int lineCount;
        std::vector<std::string> heard;  // the clips heard, on any source
        const char* logged;
    };
    // A missing clip ends the sequence, so c2 is not heard in the first row, whereas a zero-length
    // clip loses just itself and c2 still plays. The last row has three animations for two clips,
    // and the third is an empty reference.
    const Case cases[] = {
        {"missing clip ends the line there", {0.5, -1, 0.5}, 0, 0, {"c0"}, "clip 1 is missing"},
        {"clip without length is skipped", {0.5, 0, 0.5}, 0, 0, {"c0", "c2"}, "clip 1 (c1) has no length"},
        {"clip without animation plays without a mouth",
         {0.5, 0.5},
         1,
         1,
         {"c0", "c1"},
         "clip 1 has no animation"},
        {"animation without a line keeps its mouth closed",
         {0.5, 0.5},
         2,
         1,
         {"c0", "c1"},
         "animation 1 has no entry in lines"},
        {"missing second speaker", {0.5, 0.5}, 3, 3, {"c0", "c1"}, "second speaker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world and log capture per case keep sources and messages of one case out of the
        // next one's counts.
        World world;
        world.scenes().CreateScene("case");
        test::LogCapture caseLogs;
        GameObject* g = world.CreateObject("Line");
        AudioSource* source = g->AddComponent<AudioSource>();
        auto* s = g->AddComponent<VoiceoverSequence>();
        s->playAutomatically = false;
        // Two audible clips then take 0.5 + 2 * (0.5 + 0.25) = 2 seconds, well inside the 240
        // frames run below.
        s->startDelay = 0.5f;
        Host a = MakeHost(world, "A"), b = MakeHost(world, "B");
        for (std::size_t i = 0; i < c.clipLengths.size(); ++i)
            s->clips.push_back(c.clipLengths[i] < 0 ? nullptr
                                                    : Clip("c" + std::to_string(i), c.clipLengths[i]));
        for (int i = 0; i < c.animationCount; ++i)
            s->animations.push_back(i == 2 ? Ref<VoiceoverAnimation>()
                                           : Ref<VoiceoverAnimation>(i == 0 ? a.animation : b.animation));
        for (int i = 0; i < c.lineCount; ++i) s->lines.push_back(VoiceoverLine::Rivet_OneStar);
        world.Frame(kStep);
        s->PlayVO();
        std::vector<std::string> heard;
        for (int f = 0; f < 60 * 4; ++f) {
            world.Frame(kStep);
            // Muted sources are left out, as a second speaker mouths silently. A name equal to the
            // last one is not added again, so a clip lasting many frames gives one entry.
            for (AudioSource* src : {source, a.source, b.source})
                if (src->isPlaying() && !src->mute && (heard.empty() || heard.back() != src->clip->name))
                    heard.push_back(src->clip->name);
        }
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(s->IsRoutineRunning("PlayRoutine"));
        int mentions = 0;
        for (auto& line : caseLogs.lines) mentions += line.find(c.logged) != std::string::npos;
        // Exactly one matching line: zero would mean the fault went unreported, more that it is
        // repeated.
        EXPECT_EQ(mentions, 1) << "logged once: " << c.logged;
        EXPECT_EQ(a.frame(), 0);
        EXPECT_EQ(b.frame(), 0);
    }
}

// With no start delay and no clip length there is nothing to wait for, so the routine must still
// yield between rounds; otherwise this test would never get past its frames.
TEST_F(VoiceoverSequenceTest, ALoopOfSilentClipsDoesNotHangTheFrame) {
    seq->loop = true;
    seq->startDelay = 0;
    seq->clips = {Clip("nothing", 0)};
    w.Frame(kStep);
    seq->PlayVO();
    RunSeconds(w, 0.5);
    // The loop has to keep going, not end itself because its clip is silent.
    EXPECT_TRUE(seq->IsRoutineRunning("PlayRoutine"));
    EXPECT_TRUE(logs.Contains("has no length"));
}

TEST_F(VoiceoverSequenceTest, AnEmptyLineDoesNothing) {
    w.Frame(kStep);
    seq->PlayVO();
    // Checked before another frame runs, so PlayVO must leave no routine behind when clips is
    // empty.
    EXPECT_FALSE(seq->IsRoutineRunning("PlayRoutine"));
    EXPECT_EQ(RunUntil(
                  w, [&] { return own->isPlaying(); }, 3),
              -1);
}

TEST_F(VoiceoverSequenceTest, SceneFilesNameClipsLinesAndSpeakers) {
    // Registered before the scene is read, since the JSON refers to clips by these paths.
    AddAsset<AudioClip>("voice/TestLineA", Clip("TestLineA", 0.5));
    AddAsset<AudioClip>("voice/TestLineB", Clip("TestLineB", 0.5));
    auto report = InstantiateJson(w, nlohmann::json::parse(R"([
      { "name": "Rivet", "components": [ { "type": "AudioSource" }, { "type": "VoiceoverAnimation" } ] },
      { "name": "Cheer", "components": [ { "type": "AudioSource" },
          { "type": "VoiceoverSequence", "playAutomatically": false, "startDelay": 0.5, "delay": 0.1,
            "clips": ["voice/TestLineA", "voice/TestLineB"], "animations": ["Rivet", "Rivet"],
            "lines": ["Rivet_OneStar", 17] } ] },
      { "name": "Bad", "components": [
          { "type": "VoiceoverSequence", "lines": ["Rivet_NoSuchLine"] } ] }
    ])"),
                                  nullptr, "voice-test.json");
    // The unknown line name in Bad gives one error and does not keep the other objects from
    // loading. Asserted, because the next line indexes the list.
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].find("Rivet_NoSuchLine"), std::string::npos) << report.errors[0];
    auto* cheer = w.Find("Cheer")->GetComponent<VoiceoverSequence>();
    EXPECT_FALSE(cheer->playAutomatically);
    EXPECT_FLOAT_EQ(cheer->startDelay, 0.5f);
    EXPECT_FLOAT_EQ(cheer->delay, 0.1f);
    ASSERT_EQ(cheer->clips.size(), 2u);
    EXPECT_EQ(cheer->clips[1]->name, "TestLineB");
    ASSERT_EQ(cheer->animations.size(), 2u);
    // The JSON names an object, and the reference resolves to the VoiceoverAnimation on it.
    EXPECT_EQ(cheer->animations[0].get(), w.Find("Rivet")->GetComponent<VoiceoverAnimation>());
    // A line may be given by name or by number; the 17 in the JSON reads as Rivet_PickOne.
    EXPECT_EQ(cheer->lines,
              (std::vector<VoiceoverLine>{VoiceoverLine::Rivet_OneStar, VoiceoverLine::Rivet_PickOne}));
    // Messages start and stop it.
    w.Frame(kStep);
    // The message takes effect within the call, so the routine's state is checked without running
    // a frame.
    SendMessage(w.Find("Cheer"), "PlayVO");
    EXPECT_TRUE(cheer->IsRoutineRunning("PlayRoutine"));
    SendMessage(w.Find("Cheer"), "StopVO");
    EXPECT_FALSE(cheer->IsRoutineRunning("PlayRoutine"));
}

}  // namespace
}  // namespace nf
