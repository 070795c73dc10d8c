#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "TestSupport.h"
#include "common/audio/AudioDevice.h"
#include "common/audio/AudioTestHelpers.h"

namespace nf {
namespace {

// A 1-s clip: quarter-second steps land exactly on its end.
std::shared_ptr<AudioClip> OneSecond() { return test::Tone(8000, 1, 1.0, 440, 0.5); }

class AudioNullDevice : public ::testing::Test {
  protected:
    void SetUp() override { device = AudioDevice::Open(false); }
    test::LogCapture log;
    std::unique_ptr<AudioDevice> device;
};

TEST_F(AudioNullDevice, PositionFollowsGameTimeAndTheVoiceEndsWithItsClip) {
    ASSERT_TRUE(device->isNull());
    EXPECT_EQ(device->name(), "null");
    VoiceId v = device->Play(OneSecond(), 1, false);
    ASSERT_TRUE(v);
    EXPECT_TRUE(device->IsPlaying(v));
    EXPECT_EQ(device->Position(v), 0.0f);
    for (float expected : {0.25f, 0.5f, 0.75f}) {
        device->Update(0.25f);
        EXPECT_TRUE(device->IsPlaying(v));
        EXPECT_FLOAT_EQ(device->Position(v), expected);
    }
    device->Update(0.25f);
    EXPECT_FALSE(device->IsPlaying(v));
    EXPECT_FALSE(device->IsPaused(v));
    EXPECT_EQ(device->Position(v), 0.0f);
}

TEST_F(AudioNullDevice, WallClockTimeDoesNotMoveVoices) {
    VoiceId v = device->Play(OneSecond(), 1, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(device->Position(v), 0.0f);
    device->Update(0);
    device->Update(-1);
    device->Update(std::nanf(""));
    EXPECT_EQ(device->Position(v), 0.0f);
    EXPECT_TRUE(device->IsPlaying(v));
}

TEST_F(AudioNullDevice, LoopingWrapsUntilLoopingIsSwitchedOff) {
    VoiceId v = device->Play(OneSecond(), 1, true);
    device->Update(0.75f);
    device->Update(0.75f);
    EXPECT_TRUE(device->IsPlaying(v));
    EXPECT_FLOAT_EQ(device->Position(v), 0.5f);
    device->Update(3.0f);  // a long frame wraps several times
    EXPECT_FLOAT_EQ(device->Position(v), 0.5f);
    // Without the loop it finishes the pass it is in.
    device->SetLoop(v, false);
    device->Update(0.25f);
    EXPECT_TRUE(device->IsPlaying(v));
    device->Update(0.25f);
    EXPECT_FALSE(device->IsPlaying(v));
}

TEST_F(AudioNullDevice, PauseFreezesThePositionUntilResumed) {
    VoiceId v = device->Play(OneSecond(), 1, false);
    device->Update(0.25f);
    device->Pause(v);
    EXPECT_FALSE(device->IsPlaying(v));
    EXPECT_TRUE(device->IsPaused(v));
    for (int i = 0; i < 10; ++i) device->Update(0.5f);  // far past the clip's end
    EXPECT_FLOAT_EQ(device->Position(v), 0.25f);
    device->Resume(v);
    EXPECT_TRUE(device->IsPlaying(v));
    device->Update(0.5f);
    EXPECT_FLOAT_EQ(device->Position(v), 0.75f);
    device->Resume(v);  // resuming a playing voice changes nothing
    device->Update(0.25f);
    EXPECT_FALSE(device->IsPlaying(v));
}

TEST_F(AudioNullDevice, StaleHandlesAreIgnored) {
    auto clip = OneSecond();
    VoiceId stopped = device->Play(clip, 1, true);
    device->Stop(stopped);
    VoiceId ended = device->Play(clip, 1, false);
    device->Update(1.0f);
    VoiceId live = device->Play(clip, 1, false);
    EXPECT_NE(live, stopped);
    EXPECT_NE(live, ended);
    for (VoiceId stale : {stopped, ended, VoiceId{}, VoiceId{9999}}) {
        device->Stop(stale);
        device->Pause(stale);
        device->Resume(stale);
        device->SetVolume(stale, 0.5f);
        device->SetLoop(stale, true);
        EXPECT_FALSE(device->IsPlaying(stale));
        EXPECT_FALSE(device->IsPaused(stale));
        EXPECT_EQ(device->Position(stale), 0.0f);
    }
    device->Update(0.5f);
    EXPECT_TRUE(device->IsPlaying(live));
    EXPECT_FLOAT_EQ(device->Position(live), 0.5f);
    device->Update(0.5f);
    EXPECT_FALSE(device->IsPlaying(live));  // the stale SetLoop did not reach it
}

TEST_F(AudioNullDevice, OneShotsOfTheSameClipOverlap) {
    auto clip = OneSecond();
    VoiceId first = device->Play(clip, 1, false);
    device->Update(0.5f);
    VoiceId second = device->Play(clip, 1, false);
    device->Update(0.25f);
    EXPECT_TRUE(device->IsPlaying(first));
    EXPECT_TRUE(device->IsPlaying(second));
    EXPECT_FLOAT_EQ(device->Position(first), 0.75f);
    EXPECT_FLOAT_EQ(device->Position(second), 0.25f);
    device->Update(0.25f);
    EXPECT_FALSE(device->IsPlaying(first));
    EXPECT_TRUE(device->IsPlaying(second));
}

TEST_F(AudioNullDevice, TheOldestOneShotMakesRoomWhenEveryVoiceIsTaken) {
    auto clip = OneSecond();
    VoiceId music = device->Play(clip, 1, true);
    std::vector<VoiceId> shots;
    for (int i = 1; i < AudioDevice::kMaxVoices; ++i) shots.push_back(device->Play(clip, 1, false));
    VoiceId extra = device->Play(clip, 1, false);
    EXPECT_TRUE(device->IsPlaying(extra));
    EXPECT_TRUE(device->IsPlaying(music));  // looping sounds are kept
    EXPECT_FALSE(device->IsPlaying(shots[0]));
    EXPECT_TRUE(device->IsPlaying(shots[1]));

    // With nothing but loops playing a new sound is refused, with a log line.
    for (VoiceId v : shots) device->Stop(v);
    device->Stop(extra);
    for (int i = 1; i < AudioDevice::kMaxVoices; ++i) device->Play(clip, 1, true);
    EXPECT_FALSE(device->Play(clip, 1, false));
    EXPECT_TRUE(log.Contains("too many looping sounds"));
}

TEST_F(AudioNullDevice, NothingToPlayGivesNoVoice) {
    EXPECT_FALSE(device->Play(nullptr, 1, false));
    auto broken = std::make_shared<AudioClip>();  // a clip nobody filled in
    EXPECT_FALSE(device->Play(broken, 1, false));
}

TEST(AudioDeviceOpen, NullWhenForcedByTheEnvironment) {
    test::LogCapture log;
    const char* old = std::getenv("NETFOLD_AUDIO");
    std::string saved = old ? old : "";
    setenv("NETFOLD_AUDIO", "null", 1);
    auto device = AudioDevice::Open(true);
    if (old) {
        setenv("NETFOLD_AUDIO", saved.c_str(), 1);
    } else {
        unsetenv("NETFOLD_AUDIO");
    }
    EXPECT_TRUE(device->isNull());
    EXPECT_TRUE(log.Contains("NETFOLD_AUDIO=null"));
}

// Capture: what the game sounds like, recorded with game time.
class AudioCapture : public test::AudioFilesTest {
  protected:
    void SetUp() override {
        test::AudioFilesTest::SetUp();
        device = AudioDevice::Open(false);
    }
    // Runs `seconds` of 60-Hz frames and returns the game time that passed.
    double Run(double seconds) {
        double passed = 0;
        const float dt = 1.0f / 60.0f;
        while (passed + dt / 2 < seconds) {
            device->Update(dt);
            passed += dt;
        }
        return passed;
    }
    std::shared_ptr<AudioClip> Finish(const std::string& path) {
        EXPECT_TRUE(device->StopCapture());
        std::string error;
        auto clip = AudioClip::LoadFile(path, &error);
        EXPECT_TRUE(clip) << error;
        return clip;
    }
    test::LogCapture log;
    std::unique_ptr<AudioDevice> device;
};

struct CaptureCase {
    const char* label;
    int voices;
    float volume;
    bool muted;
    double rms;  // of the first second, as a fraction of full scale
};

TEST_F(AudioCapture, LengthFollowsGameTimeAndLoudnessWhatPlayed) {
    // A half-scale sine has an RMS of 0.354.
    const CaptureCase cases[] = {
        {"tone", 1, 1.0f, false, 0.354},           {"quieter", 1, 0.5f, false, 0.177},
        {"two_voices_add", 2, 0.5f, false, 0.354}, {"muted", 1, 1.0f, true, 0.0},
        {"nothing_played", 0, 1.0f, false, 0.0},
    };
    // At 22050 Hz the tone is resampled on its way to the capture.
    auto tone = test::Tone(22050, 1, 1.0, 440, 0.5);
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.label);
        device = AudioDevice::Open(false);
        std::string path = Path(std::string(c.label) + ".wav");
        std::string error;
        ASSERT_TRUE(device->StartCapture(path, &error)) << error;
        EXPECT_TRUE(device->isCapturing());
        device->SetMasterMute(c.muted);
        for (int i = 0; i < c.voices; ++i) device->Play(tone, c.volume, false);
        double played = Run(1.5);  // the tone ends after 1 s
        auto capture = Finish(path);
        ASSERT_TRUE(capture);
        EXPECT_FALSE(device->isCapturing());
        EXPECT_EQ(capture->sampleRate, AudioDevice::kCaptureRate);
        EXPECT_EQ(capture->channels, 2);
        EXPECT_NEAR(double(capture->frameCount()), played * AudioDevice::kCaptureRate, 1.0);
        EXPECT_NEAR(test::Rms(*capture, -1, 0, 44100), c.rms, 0.01);
        EXPECT_EQ(test::Rms(*capture, -1, 44100 + 10), 0.0);  // silence once the clip has ended
    }
}

TEST_F(AudioCapture, KeepsPitchAndSides) {
    // Left: a 440-Hz tone at 22050 Hz; right: silence.
    auto stereo = test::Tone(22050, 2, 1.0, 440, 0.5, /*rightSilent=*/true);
    std::string path = Path("sides.wav");
    ASSERT_TRUE(device->StartCapture(path));
    device->Play(stereo, 1.0f, false);
    Run(1.0);
    auto capture = Finish(path);
    ASSERT_TRUE(capture);
    EXPECT_NEAR(test::Rms(*capture, 0), 0.354, 0.01);
    EXPECT_EQ(test::Rms(*capture, 1), 0.0);
    // 440 Hz crosses zero upwards 440 times a second: a wrong rate would shift it.
    int rising = 0;
    for (std::size_t f = 1; f < capture->frameCount(); ++f) {
        rising += capture->samples[(f - 1) * 2] < 0 && capture->samples[f * 2] >= 0;
    }
    EXPECT_NEAR(rising, 440, 2);
}

TEST_F(AudioCapture, MonoCaptureLoudSumsClipAndPausedVoicesAreSilent) {
    auto loud = test::Tone(44100, 1, 2.0, 440, 1.0);
    std::string path = Path("mono.wav");
    ASSERT_TRUE(device->StartCapture(path, nullptr, 1));
    VoiceId a = device->Play(loud, 1.0f, true);
    VoiceId b = device->Play(loud, 1.0f, true);
    Run(0.5);
    device->Pause(a);
    device->Pause(b);
    Run(0.5);
    auto capture = Finish(path);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->channels, 1);
    // Two full-scale tones clip into something close to a square wave rather than wrapping around.
    EXPECT_GT(test::Rms(*capture, -1, 0, 22050), 0.85);
    EXPECT_EQ(test::Rms(*capture, -1, 22050 + 10), 0.0);
}

TEST_F(AudioCapture, RefusesWhatItCannotWrite) {
    std::string error;
    std::string path = Path("no/such/folder/x.wav");
    EXPECT_FALSE(device->StartCapture(path, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(device->StartCapture(Path("x.wav"), &error, 3));
    EXPECT_FALSE(device->isCapturing());
    EXPECT_TRUE(device->StopCapture());  // nothing to finish
}

// The sound card path, on OpenAL Soft's silent output where nothing else is available. Positions here
// run on the wall clock, so the checks only wait for things to happen.
TEST(AudioSoundCard, VoicesRunOnAlSources) {
    const char* forced = std::getenv("NETFOLD_AUDIO");
    if (forced && std::string(forced) == "null") GTEST_SKIP() << "NETFOLD_AUDIO=null";
    setenv("ALSOFT_DRIVERS", "null", 0);  // takes effect only if AL has not started yet
    test::LogCapture log;
    auto device = AudioDevice::Open(true);
    if (device->isNull()) GTEST_SKIP() << "no OpenAL device";
    EXPECT_TRUE(AudioDevice::Open(true)->isNull());  // one sound card user per process

    auto waitFor = [&](auto condition) {
        for (int i = 0; i < 200 && !condition(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            device->Update(0.01f);
        }
        return condition();
    };
    auto clip = test::Tone(22050, 1, 10.0, 440, 0.5);
    VoiceId a = device->Play(clip, 1, false);
    VoiceId b = device->Play(clip, 0.5f, false);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(device->IsPlaying(a));
    EXPECT_TRUE(device->IsPlaying(b));
    EXPECT_TRUE(waitFor([&] { return device->Position(a) > 0.02f; }));

    device->Pause(a);
    float held = device->Position(a);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device->Update(0.05f);
    EXPECT_TRUE(device->IsPaused(a));
    EXPECT_EQ(device->Position(a), held);
    EXPECT_TRUE(device->IsPlaying(b));
    device->Resume(a);
    EXPECT_TRUE(waitFor([&] { return device->Position(a) > held + 0.02f; }));

    device->Stop(a);
    EXPECT_FALSE(device->IsPlaying(a));
    EXPECT_EQ(device->Position(a), 0.0f);

    // A short one-shot ends by itself and its source goes back to the pool.
    auto blip = test::Tone(22050, 1, 0.05, 880, 0.5);
    VoiceId c = device->Play(blip, 1, false);
    EXPECT_TRUE(waitFor([&] { return !device->IsPlaying(c); }));
    device->Update(0.01f);
    EXPECT_FALSE(device->IsPaused(c));
    for (int i = 0; i < 3 * AudioDevice::kMaxVoices; ++i) EXPECT_TRUE(device->Play(blip, 1, false));

    device->SetMasterMute(true);
    EXPECT_TRUE(device->masterMute());
}

}  // namespace
}  // namespace nf
