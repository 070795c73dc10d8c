/*
 * Plays the splash and the intro video from their shipped scene files, with the title and the
 * level select replaced by scenes that hold one marker object. A test loads a scene, steps the
 * World frame by frame and looks for that marker to learn when the screen moved on. The splash is
 * held back in turn by its own first frame, by the renderer's warm-up and by pending reads. The
 * intro tests make a small movie in a private content folder and measure the time to the level
 * select. The last test opens the filmed movie directly, without a World.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/core/Assets.h"
#include "common/render/RenderWarmUp.h"
#include "common/sprite/ArtSet.h"
#include "common/video/MovieDecoder.h"
#include "common/video/MoviePlayer.h"
#include "input/GestureTestSupport.h"
#include "menus/IntroVideoManager.h"

namespace nf {
namespace {

// The shipped scenes, with stand-ins for the scenes they lead to.
void UseShippedScenes(World& w) {
    // Only "title" and "levelSelect" get builders; the splash and intro scenes come from the asset
    // folder, so the behaviour under test is the shipped one.
    w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    for (const char* name : {"title", "levelSelect"})
        w.scenes().RegisterBuilder(name, [name](World& world, Scene&) {
            // This object is the sole sign of arrival: its name is what the tests search for after
            // each frame.
            world.CreateObject(std::string("Arrived in ") + name);
            return true;
        });
}

TEST(SplashTest, ChoosesTheArtForTheScreenAndOpensTheTitle) {
    // In these cases the height decides: 720 and 768 fit the 768 of the layout and stay on "1x",
    // while 769 is one pixel over and takes "2x". Width alone does not do it, since 1280 is
    // already wider than 1024.
    struct Case {
        Vec2 screen;
        const char* artSet;
    };
    // The splash camera lays out 1024 x 768.
    const Case cases[] = {{{1280, 720}, "1x"},
                          {{1024, 768}, "1x"},
                          {{1366, 769}, "2x"},
                          {{2400, 1080}, "2x"},
                          {{2048, 1536}, "2x"}};
    // The art set is shared by the whole process, and each case changes it, so the earlier choice
    // is kept and put back after the loop.
    const std::string before = ArtSet::Current();
    for (const Case& c : cases) {
        World w;
        UseShippedScenes(w);
        w.setScreenSize(c.screen);
        // Starts from 30 so that the 60 expected below can only come from the splash.
        w.time().targetFrameRate = 30;
        w.time().fixedStep = 1.0f / 60.0f;
        test::LogCapture logs;
        ASSERT_TRUE(w.scenes().LoadSceneNow("splash"));
        w.Frame(1.0f / 60.0f);
        EXPECT_EQ(w.Find("Arrived in title"), nullptr) << "the splash's own frame comes first";
        w.Frame(1.0f / 60.0f);
        EXPECT_EQ(ArtSet::Current(), c.artSet) << c.screen.x << "x" << c.screen.y;
        EXPECT_EQ(w.time().targetFrameRate, 60);
        EXPECT_TRUE(logs.Contains("cam.TargetResolution: ("));
        EXPECT_TRUE(logs.Contains(c.artSet));
        EXPECT_NE(w.Find("Arrived in title"), nullptr);
    }
    ArtSet::SetCurrent(before);
}

// Where frames are drawn, the title waits until the renderer has warmed up; without a renderer nothing
// waits (above).
TEST(SplashTest, OpensTheTitleOnceTheRendererIsWarm) {
    World w;
    UseShippedScenes(w);
    w.setScreenSize({1280, 720});
    w.time().fixedStep = 1.0f / 60.0f;
    RenderWarmUp& warm = w.Service<RenderWarmUp>();
    // Drawing is announced before the scene loads, so the splash finds a renderer to wait for from
    // its first frame.
    warm.SetDrawing();
    ASSERT_TRUE(w.scenes().LoadSceneNow("splash"));
    // Four frames are twice what the splash needs when nothing holds it back, so a title still
    // closed here is due to the warm-up.
    for (int i = 0; i < 4; ++i) w.Frame(1.0f / 60.0f);
    EXPECT_TRUE(warm.requested());
    EXPECT_EQ(w.Find("Arrived in title"), nullptr) << "the renderer has not warmed up yet";
    warm.MarkDone();
    for (int i = 0; i < 2; ++i) w.Frame(1.0f / 60.0f);
    EXPECT_NE(w.Find("Arrived in title"), nullptr);
}

// In the live game the splash goes on drawing while the title's pictures are still being read, and opens
// the title once they are; it never stops a frame to wait for them.
TEST(SplashTest, ALiveSplashGoesOnDrawingWhileTheTitlesPicturesAreRead) {
    World w;
    UseShippedScenes(w);
    w.setScreenSize({1280, 720});
    std::promise<void> readsDone;
    // A shared future can be copied into the job, which then blocks until the promise is
    // fulfilled. That makes the slow read last exactly as long as the test wants.
    std::shared_future<void> gate = readsDone.get_future().share();
    ASSERT_TRUE(w.scenes().LoadSceneNow("splash"));
    RunAhead([gate] { gate.wait(); });  // a slow read of the title's pictures
    for (int i = 0; i < 10; ++i) w.Frame(1.0f / 60.0f);
    EXPECT_TRUE(LoadsAheadPending());
    EXPECT_EQ(w.Find("Arrived in title"), nullptr) << "the title waits for its pictures";
    // The gate has to open before FinishLoadsAhead: the job cannot end while it is shut, so
    // waiting for it first would hang the test.
    readsDone.set_value();
    FinishLoadsAhead();
    EXPECT_FALSE(LoadsAheadPending());
    w.Frame(1.0f / 60.0f);
    EXPECT_NE(w.Find("Arrived in title"), nullptr);
}

// Movies for the intro, made with the ffmpeg CLI in a folder of their own that stands in for the content.
class IntroTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = ContentFolders();
        // One folder a process: two builds' test runs at once must not share (and delete) each other's movie.
        dir_ =
            std::filesystem::temp_directory_path() /
            ("netfold_intro_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        SetContentFolders({dir_.string()});
        UseShippedScenes(w);
        music = w.CreateObject("BGMusic")->AddComponent<AudioSource>();
        // Five seconds of sound, 8000 samples each, at a constant 1000. Looping keeps it going, so
        // silence later on comes from the fade and not from the clip running out.
        music->clip = AudioClip::FromSamples("loop", 8000, 1, std::vector<int16_t>(8000 * 5, 1000));
        music->setLoop(true);
        music->Play();
        // The music has to outlive the load of "introVideo", or there would be nothing left for
        // the intro to fade.
        w.DontDestroyOnLoad(&music->gameObject());
    }
    void TearDown() override {
        // The content folders are put back before the directory goes, and the error code keeps a
        // failed removal from throwing.
        SetContentFolders(saved_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // The file name must be the one the intro looks for in the content folder; under another name
    // the movie counts as missing.
    std::string MoviePath() const { return (dir_ / "intro_large.mp4").string(); }
    // Returns false both when ffmpeg is not installed and when it fails, and the callers then
    // skip. The picture is a plain orange 64 x 36 at 10 frames a second, with no sound track.
    bool MakeMovie(double seconds) {
        if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return false;
        std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i 'color=c=orange:size=64x36:rate=10' -t " +
                          std::to_string(seconds) + " -c:v libx264 -pix_fmt yuv420p '" + MoviePath() + "'";
        return std::system(cmd.c_str()) == 0;
    }
    // Seconds until the level select opens, or -1 within the limit.
    double SecondsToLevelSelect(double limit, const std::function<void(double)>& eachFrame = {}) {
        // Time is counted in frames of 1/60 second, not on the clock. The callback runs before its
        // frame and gets the time at its start; arrival counts the finished frame too, so index
        // 134 gives 135 / 60 = 2.25.
        for (int i = 0; i < int(limit * 60); ++i) {
            if (eachFrame) eachFrame(i / 60.0);
            w.Frame(1.0f / 60.0f);
            if (w.Find("Arrived in levelSelect")) return (i + 1) / 60.0;
        }
        return -1;
    }

    World w;
    AudioSource* music = nullptr;
    test::LogCapture logs;

  private:
    std::vector<std::string> saved_;
    std::filesystem::path dir_;
};

TEST_F(IntroTest, TheMoviePlaysAfterTheMusicHasFadedThenTheLevelSelectFollows) {
    if (!MakeMovie(1.0)) GTEST_SKIP() << "no ffmpeg to make a movie";
    ASSERT_TRUE(w.scenes().LoadSceneNow("introVideo"));
    bool sawMovie = false;
    double t = SecondsToLevelSelect(5, [&](double at) {
        // This window lies inside the one second of fading, with room at both ends.
        if (at > 0.5 && at < 0.9) {
            EXPECT_FALSE(w.Service<MoviePlayer>().isPlaying()) << "music fades first";
        }
        sawMovie = sawMovie || w.Service<MoviePlayer>().isPlaying();
    });
    EXPECT_TRUE(sawMovie);
    // One second of fade, one of movie and a quarter second before the level select make 2.25, so
    // 2.10 to 2.40 passes.
    EXPECT_NEAR(t, 1.0 + 1.0 + 0.25, 0.15);
    EXPECT_EQ(music->volume(), 0.0f);
    EXPECT_FALSE(music->isPlaying()) << "the music stops once silent";
    for (const char* line :
         {"IntroVideoManager: Start", "IntroVideoManager: Attempt to play video",
          "GameData.IsNookColor: False", "IntroVideoManager: Elapsed time complete, goto level select"})
        EXPECT_TRUE(logs.Contains(line)) << line;
}

TEST_F(IntroTest, ATouchSkipsTheMovie) {
    if (!MakeMovie(6.0)) GTEST_SKIP() << "no ffmpeg to make a movie";
    ASSERT_TRUE(w.scenes().LoadSceneNow("introVideo"));
    test::Finger finger{w, false, {}};
    // At 60 frames a second this is 1.5 seconds: past the fade and far from the end of the
    // six-second movie.
    for (int i = 0; i < 90; ++i) finger.Frame();  // into the movie
    ASSERT_TRUE(w.Service<MoviePlayer>().isPlaying());
    finger.Down({300, 200});
    // The movie has seconds left to run, so without the skip the limit of 1 is reached and the
    // result is -1, which fails the lower bound.
    double t = SecondsToLevelSelect(1);
    EXPECT_GT(t, 0.2);
    EXPECT_LT(t, 0.4) << "the level select follows a quarter of a second after the touch";
}

TEST_F(IntroTest, AMissingOrBrokenMovieOrFfmpegIsLoggedAndTheGameGoesOn) {
    struct Case {
        const char* name;
        const char* movie;  // "none", "broken" or "good"
        bool withoutFfmpeg;
        const char* why;  // in the log
    };
    const Case cases[] = {
        {"no movie file", "none", false, "no such file"},
        {"a file that is not a movie", "broken", false, "cannot open"},
        {"FFmpeg's libraries missing", "good", true, "cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        std::filesystem::remove(MoviePath(), ignored);
        if (std::string(c.movie) == "broken") std::ofstream(MoviePath()) << "this is not a movie";
        if (std::string(c.movie) == "good" && !MakeMovie(1.0)) GTEST_SKIP() << "no ffmpeg to make a movie";
        // The rounds share one World and one log, so old lines must go or an earlier round's
        // message could satisfy the checks.
        logs.lines.clear();
        ASSERT_TRUE(w.scenes().LoadSceneNow("introVideo"));
        // The movie file is already made by the command line tool; only the decoder's libraries
        // are hidden, by pointing it at a folder that does not exist.
        if (c.withoutFfmpeg) MovieDecoder::UseLibraryFolder(MoviePath() + ".no-ffmpeg-here");
        double t = SecondsToLevelSelect(3);
        // The folder is a static setting, so it is set back before any check.
        MovieDecoder::UseLibraryFolder("");
        // The fade's second and the closing quarter remain and the movie's time drops out. The
        // good one-second movie would have given 2.25 had it played.
        EXPECT_NEAR(t, 1.25, 0.1);
        EXPECT_TRUE(logs.Contains("intro movie could not play"));
        EXPECT_TRUE(logs.Contains(c.why));
        // A marker left over from this round could end the next count at its first frame.
        w.Destroy(w.Find("Arrived in levelSelect"));
        w.Frame(1.0f / 60.0f);
    }
}

}  // namespace
}  // namespace nf

namespace nf {
namespace {

// The movie the build films from the scene "Intro Story".
TEST(IntroMovieTest, TheFilmedStoryIsAShortWideMovieWithSound) {
    const std::string path = std::string(NETFOLD_CONTENT_DIR) + "/" + IntroVideoManager::kMovieFile;
    // The movie is a product of the build, so a machine that has not filmed it skips instead of
    // failing.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no intro movie filmed on this machine";
    MovieDecoder movie;
    std::string error;
    ASSERT_TRUE(movie.Open(path, &error)) << error;
    EXPECT_EQ(movie.width(), 1280);
    EXPECT_EQ(movie.height(), 720);
    EXPECT_TRUE(movie.hasAudio());
    EXPECT_GE(movie.duration(), 20.0);
    EXPECT_LE(movie.duration(), 30.0);
    auto sound = movie.DecodeAudio(&error);
    ASSERT_TRUE(sound) << error;
    EXPECT_GT(test::Rms(*sound), 0.02) << "music and voices, not silence";
}

}  // namespace
}  // namespace nf
