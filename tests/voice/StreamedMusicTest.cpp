/*
 * Drives the shipped music player through muting, a scene change and a track change in game time
 * while the audio device records to a WAV file, then judges the loudness of fixed time windows in
 * that recording. Capture starts in SetUp, before the scene is loaded, so the seconds passed to
 * Run add up to positions in the file. Changing the length of one Run therefore shifts all later
 * windows.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/audio/AudioTestHelpers.h"
#include "progress/GameData.h"
#include "voice/BGMusic.h"

namespace nf {
namespace {

// The shipped music player of the title scene, with its tracks streamed as the game plays them, heard
// through a capture of everything that plays.
class StreamedMusic : public test::AudioFilesTest {
  protected:
    void SetUp() override {
        test::AudioFilesTest::SetUp();
        GameData::ResetForNewProcess();
        w.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
        w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
        w.scenes().RegisterBuilder("elsewhere", [](World& world, Scene&) {
            world.CreateObject("Another screen");
            return true;
        });
        std::string error;
        ASSERT_TRUE(w.Service<AudioSystem>().device().StartCapture(Path("music.wav"), &error)) << error;
    }
    void TearDown() override {
        GameData::ResetForNewProcess();
        test::AudioFilesTest::TearDown();
    }
    // Game seconds of 60-Hz frames.
    void Run(double seconds) { test::RunFrames(w, int(std::lround(seconds * 60))); }
    // Ends the capture before loading, so that the recording is complete when it is read. Failures
    // are reported without leaving the test, so the result may be null and the caller must assert
    // on it.
    std::shared_ptr<AudioClip> Heard() {
        EXPECT_TRUE(w.Service<AudioSystem>().device().StopCapture());
        std::string error;
        auto heard = AudioClip::LoadFile(Path("music.wav"), &error);
        EXPECT_TRUE(heard) << error;
        return heard;
    }
    static double Between(const AudioClip& heard, double from, double to) {
        return test::Rms(heard, -1, std::size_t(from * heard.sampleRate), std::size_t(to * heard.sampleRate));
    }

    test::LogCapture quiet;
    // Declared after the log capture, so the world is destroyed first and the capture outlives it.
    World w;
};

TEST_F(StreamedMusic, MutesFadesAndChangesTrackAcrossAScreenChange) {
    ASSERT_TRUE(w.scenes().LoadSceneNow("title"));
    BGMusic* music = BGMusic::Find(w);
    ASSERT_NE(music, nullptr);
    if (!music->titleMusic) GTEST_SKIP() << "no music built";
    EXPECT_TRUE(music->titleMusic->isStreamed());
    EXPECT_TRUE(music->levelSelectMusic->isStreamed());

    Run(1.0);  // 0-1: the title track
    music->Toggle();
    Run(1.0);  // 1-2: muted
    music->Toggle();
    Run(1.0);  // 2-3: back
    ASSERT_TRUE(w.scenes().LoadScene("elsewhere"));
    Run(1.0);  // 3-4: the player and its track live on across the screen change
    // The same pointer shows that the player survived; the new object shows that the other scene
    // really was built, without which survival would prove nothing.
    ASSERT_EQ(BGMusic::Find(w), music);
    EXPECT_NE(w.Find("Another screen"), nullptr);
    music->PlayLevelSelect();
    Run(4.5);  // 4-5 fading away, 5-6 silent, then the level-select track from its start
    EXPECT_TRUE(music->GetState());
    EXPECT_EQ(music->audioSource()->clip, music->levelSelectMusic);
    auto heard = Heard();
    ASSERT_TRUE(heard);

    // The windows for steady sound and silence keep clear of the switching moments. Muting and the
    // pause must give exactly 0.0, so even a faint remainder of the track fails.
    const double playing = Between(*heard, 0.1, 0.9);
    EXPECT_GT(playing, 0.005) << "the title track is heard";
    EXPECT_EQ(Between(*heard, 1.1, 1.9), 0.0) << "muted";
    EXPECT_GT(Between(*heard, 2.1, 2.9), 0.005) << "unmuted";
    EXPECT_GT(Between(*heard, 3.1, 3.9), 0.005) << "after the screen change";
    EXPECT_GT(Between(*heard, 4.0, 4.25), 2 * Between(*heard, 4.75, 5.0)) << "fading out";
    EXPECT_EQ(Between(*heard, 5.1, 5.9), 0.0) << "the pause between the tracks";
    EXPECT_GT(Between(*heard, 6.2, 8.4), 0.005) << "the level-select track";
}

}  // namespace
}  // namespace nf
