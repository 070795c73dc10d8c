#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/core/GameObject.h"
#include "common/render/Camera.h"
#include "common/video/MovieDecoder.h"
#include "common/video/MoviePlayer.h"
#include "common/video/MovieReader.h"

namespace nf {
namespace {

// Movies made on the spot with the ffmpeg CLI: a 64x48 picture, red above blue (so a picture turned
// upside down shows), 10 frames a second for 1 s, with a 440 Hz tone unless asked otherwise.
class MovieFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() / ("netfold_movie_" + std::to_string(getpid())) / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::filesystem::remove(dir_.parent_path(), ignored);
    }
    std::string Path(const std::string& file) const { return (dir_ / file).string(); }

    static bool HaveEncoder() {
        static const bool ok = std::system(
                                   "command -v ffmpeg >/dev/null 2>&1 && ffmpeg -hide_banner "
                                   "-encoders 2>/dev/null | grep -q libx264") == 0;
        return ok;
    }
    // Empty when the CLI or its H.264 encoder is missing (the caller skips).
    std::string MakeMovie(const std::string& file, bool video = true, bool sound = true) {
        if (!HaveEncoder()) return {};
        std::string cmd = "ffmpeg -loglevel error -y";
        if (video)
            cmd +=
                " -f lavfi -i 'color=c=blue:size=64x48:rate=10,drawbox=x=0:y=0:w=64:h=24:color=red:t=fill'";
        if (sound) cmd += " -f lavfi -i 'sine=frequency=440:sample_rate=44100'";
        cmd += " -t 1";
        if (video) cmd += " -c:v libx264 -pix_fmt yuv420p";
        if (sound) cmd += " -c:a aac";
        std::string path = Path(file);
        cmd += " '" + path + "' 2>/dev/null";
        return std::system(cmd.c_str()) == 0 ? path : std::string();
    }
    void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
    test::LogCapture logs_;
};

#define MAKE_MOVIE_OR_SKIP(var, ...)                \
    const std::string var = MakeMovie(__VA_ARGS__); \
    if (var.empty()) GTEST_SKIP() << "the ffmpeg CLI or its libx264 encoder is not installed"

// --- the decoder

using MovieDecoderTest = MovieFiles;

TEST_F(MovieDecoderTest, DecodesPicturesAtTheirTimesTheRightWayUpAndTheWholeSound) {
    MAKE_MOVIE_OR_SKIP(path, "tiny.mp4");
    MovieDecoder d;
    std::string error;
    ASSERT_TRUE(d.Open(path, &error)) << error;
    EXPECT_EQ(d.width(), 64);
    EXPECT_EQ(d.height(), 48);
    EXPECT_NEAR(d.displayAspect(), 4.0f / 3.0f, 1e-4);
    EXPECT_NEAR(d.frameDuration(), 0.1, 1e-6);
    EXPECT_NEAR(d.duration(), 1.0, 0.05);
    EXPECT_TRUE(d.hasAudio());

    MovieFrame f;
    int frames = 0;
    while (d.NextFrame(f)) {
        SCOPED_TRACE(testing::Message() << "frame " << frames);
        EXPECT_NEAR(f.time, 0.1 * frames, 1e-6);
        ASSERT_EQ(f.width, 64);
        ASSERT_EQ(f.height, 48);
        ASSERT_EQ(f.rgba.size(), 64u * 48u * 4u);
        // Bottom row first: blue there, red at the top, opaque throughout.
        const std::uint8_t* bottom = &f.rgba[(2 * 64 + 32) * 4];
        const std::uint8_t* top = &f.rgba[(45 * 64 + 32) * 4];
        EXPECT_LT(bottom[0], 60);
        EXPECT_GT(bottom[2], 200);
        EXPECT_GT(top[0], 200);
        EXPECT_LT(top[2], 60);
        EXPECT_EQ(top[3], 255);
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(d.error(), "");
    EXPECT_FALSE(d.NextFrame(f));  // stays at the end

    auto sound = d.DecodeAudio(&error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->name, "tiny");
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_NEAR(sound->length(), 1.0, 0.05);
    // The tone survives the conversion to 16 bits: 440 cycles cross zero about 880 times a second.
    int crossings = 0;
    for (std::size_t i = 1; i < sound->samples.size(); ++i)
        crossings += (sound->samples[i - 1] < 0) != (sound->samples[i] < 0);
    EXPECT_NEAR(crossings / sound->length(), 880, 40);
}

// --- decoding ahead, on the reader's thread

using MovieReaderTest = MovieFiles;

TEST_F(MovieReaderTest, DecodesPicturesAndSoundAheadOfTheFrameThatShowsThem) {
    MAKE_MOVIE_OR_SKIP(path, "ahead.mp4");
    MovieReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    EXPECT_EQ(reader.width(), 64);
    EXPECT_EQ(reader.height(), 48);
    // Nothing is asked for, yet the first pictures get ready on their own.
    double first = -1;
    for (int i = 0; i < 500 && !reader.NextTime(first); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(first, 0.0);

    // Due pictures come in order, none before its time; waiting makes a fast clock see every one.
    reader.setWaitForDue(true);
    MovieFrame f;
    std::vector<double> times;
    for (double clock = 0; clock < 1.5; clock += 0.05) {
        while (reader.TakeDue(clock, f)) {
            EXPECT_LE(f.time, clock + 1e-9);
            ASSERT_EQ(f.rgba.size(), 64u * 48u * 4u);
            times.push_back(f.time);
        }
    }
    ASSERT_EQ(times.size(), 10u);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.1 * double(i), 1e-6);
    EXPECT_TRUE(reader.picturesOver());
    EXPECT_EQ(reader.error(), "");

    // The sound streams out of the same reading, sample for sample what decoding it whole gives.
    auto sound = reader.sound();
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->isStreamed());
    auto heard = test::DecodedWhole(*sound);
    MovieDecoder whole;
    ASSERT_TRUE(whole.Open(path, &error)) << error;
    auto expected = whole.DecodeAudio(&error);
    ASSERT_TRUE(heard && expected) << error;
    EXPECT_EQ(heard->samples, expected->samples);
    EXPECT_EQ(reader.soundError(), "");
    EXPECT_EQ(sound->stream->Open(&error), nullptr) << "one voice plays a movie's sound";
}

// Pictures come at the size asked for when the movie opens, then at a new one once the screen changes,
// scaled, the right way up and opaque; the movie's own size is still what it says it is.
TEST_F(MovieReaderTest, DecodesPicturesAtTheSizeTheyAreShownAt) {
    MAKE_MOVIE_OR_SKIP(path, "sized.mp4");
    MovieReader reader;
    std::string error;
    int askedWidth = 0, askedHeight = 0;
    float askedAspect = 0;
    ASSERT_TRUE(reader.Open(path, &error, [&](int width, int height, float aspect) {
        askedWidth = width, askedHeight = height, askedAspect = aspect;
        return std::pair<int, int>(96, 72);
    })) << error;
    EXPECT_EQ(askedWidth, 64);
    EXPECT_EQ(askedHeight, 48);
    EXPECT_NEAR(askedAspect, 4.0f / 3.0f, 1e-4);
    EXPECT_EQ(reader.width(), 64);
    reader.setWaitForDue(true);
    auto expectRedAboveBlue = [](const MovieFrame& f) {
        ASSERT_EQ(f.rgba.size(), std::size_t(f.width) * std::size_t(f.height) * 4);
        const std::uint8_t* bottom =
            &f.rgba[(std::size_t(f.height / 10) * std::size_t(f.width) + f.width / 2) * 4];
        const std::uint8_t* top =
            &f.rgba[(std::size_t(f.height * 9 / 10) * std::size_t(f.width) + f.width / 2) * 4];
        EXPECT_GT(bottom[2], 200);
        EXPECT_LT(bottom[0], 60);
        EXPECT_GT(top[0], 200);
        EXPECT_LT(top[2], 60);
        EXPECT_EQ(top[3], 255);
    };
    MovieFrame f;
    ASSERT_TRUE(reader.TakeDue(0.0, f));
    EXPECT_EQ(f.width, 96);
    EXPECT_EQ(f.height, 72);
    expectRedAboveBlue(f);

    // Those already waiting keep their size; every one after comes at the new one.
    reader.setPictureSize(32, 24);
    std::vector<int> widths;
    for (double clock = 0.1; clock < 1.5; clock += 0.1)
        while (reader.TakeDue(clock, f)) {
            widths.push_back(f.width);
            expectRedAboveBlue(f);
        }
    ASSERT_EQ(widths.size(), 9u);
    EXPECT_EQ(widths.back(), 32);
    EXPECT_TRUE(std::is_sorted(widths.rbegin(), widths.rend())) << "no picture goes back to the old size";
}

TEST_F(MovieReaderTest, StopsItsThreadWhenItGoesAwayHalfWay) {
    MAKE_MOVIE_OR_SKIP(path, "halfway.mp4");
    std::shared_ptr<AudioClip> sound;
    {
        MovieReader reader;
        ASSERT_TRUE(reader.Open(path, nullptr));
        sound = reader.sound();
        MovieFrame f;
        reader.setWaitForDue(true);
        EXPECT_TRUE(reader.TakeDue(0.0, f));
    }
    // A voice that still held the sound hears it end, rather than wait for a thread that is gone.
    ASSERT_TRUE(sound);
    auto rest = sound->stream->Open(nullptr);
    ASSERT_TRUE(rest);
    std::vector<int16_t> buffer(4096);
    while (rest->Read(buffer.data(), 4096) > 0) {
    }
    EXPECT_TRUE(rest->ended());
}

TEST_F(MovieDecoderTest, MovieWithoutSoundHasNoClip) {
    MAKE_MOVIE_OR_SKIP(path, "silent.mp4", true, false);
    MovieDecoder d;
    std::string error;
    ASSERT_TRUE(d.Open(path, &error)) << error;
    EXPECT_FALSE(d.hasAudio());
    EXPECT_EQ(d.DecodeAudio(&error), nullptr);
    EXPECT_EQ(error, "");
}

TEST_F(MovieDecoderTest, RefusesWhatItCannotReadAndNamesTheFile) {
    // The last two need a real movie to spoil; without the encoder only the others run.
    const std::string good = MakeMovie("good.mp4");
    std::string whole;
    if (!good.empty()) {
        std::ifstream in(good, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    const struct {
        const char* file;
        std::function<void(const std::string&)> make;
        const char* says;
        bool needsEncoder;
    } cases[] = {
        {"missing.mp4", nullptr, "no such file", false},
        {"empty.mp4", [&](const std::string& p) { WriteBytes(p, ""); }, "cannot", false},
        {"noise.mp4", [&](const std::string& p) { WriteBytes(p, std::string(4096, '\x5a')); }, "cannot",
         false},
        // The index sits at the end of the file, so the first half alone cannot be played.
        {"half.mp4", [&](const std::string& p) { WriteBytes(p, whole.substr(0, whole.size() / 2)); },
         "cannot", true},
        {"sound.m4a", [&](const std::string& p) { std::filesystem::rename(MakeMovie("s.m4a", false), p); },
         "no video", true},
    };
    for (const auto& c : cases) {
        if (c.needsEncoder && good.empty()) continue;
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        if (c.make) c.make(path);
        MovieDecoder d;
        std::string error;
        EXPECT_FALSE(d.Open(path, &error));
        EXPECT_FALSE(d.isOpen());
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        MovieFrame f;
        EXPECT_FALSE(d.NextFrame(f));
        EXPECT_EQ(d.DecodeAudio(nullptr), nullptr);
    }
}

// --- the player

// Waits for the movie in a timed routine, as a screen of the game does.
class MovieWatcher : public Component {
  public:
    std::string file;
    bool cancelOnTouch = true;
    MovieOperation op;
    bool returned = false;
    double returnedAt = -1;

  protected:
    void Start() override { StartRoutine("Watch", Watch()); }

  private:
    Routine Watch() {
        op = MoviePlayer::Play(world(), file, cancelOnTouch);
        co_await op;
        returned = true;
        returnedAt = world().time().time;
    }
};

class MoviePlayerTest : public MovieFiles {
  protected:
    static constexpr float kStep = 0.05f;
    void SetUp() override {
        MovieFiles::SetUp();
        world_.time().fixedStep = kStep;
    }
    MovieWatcher* Watch(const std::string& file, bool cancelOnTouch = true) {
        auto* w = world_.CreateObject("Intro")->AddComponent<MovieWatcher>();
        w->file = file;
        w->cancelOnTouch = cancelOnTouch;
        return w;
    }
    void Frame() {
        input_.BuildFrame(world_.input());
        world_.Frame(kStep);
    }
    MovieScreen* Screen() const {
        GameObject* g = world_.Find("Movie");
        return g ? g->GetComponentInChildren<MovieScreen>() : nullptr;
    }
    // Frames until the watcher's routine has come back (at most `limit` seconds).
    void RunUntilReturned(MovieWatcher& w, double limit = 3) {
        while (!w.returned && world_.time().time < limit) Frame();
    }

    World world_;
    InputBuilder input_;
};

TEST_F(MoviePlayerTest, PlaysFullScreenOverEverythingThenCleansUp) {
    MAKE_MOVIE_OR_SKIP(path, "tiny.mp4");
    Camera* scene = world_.CreateObject("Main Camera")->AddComponent<Camera>();
    scene->depth = 5;
    MovieWatcher* w = Watch(path);
    Frame();
    ASSERT_FALSE(w->op.isDone()) << w->op.error();
    EXPECT_TRUE(world_.Service<MoviePlayer>().isPlaying());

    // Its own camera draws last, clears to black and sees only the movie's layer.
    std::vector<Camera*> cams = Camera::allCameras(world_);
    ASSERT_EQ(cams.size(), 2u);
    Camera* movieCam = cams.back();
    EXPECT_EQ(movieCam->gameObject().name(), "Movie Camera");
    EXPECT_TRUE(movieCam->orthographic);
    EXPECT_EQ(movieCam->clearFlags, CameraClear::SolidColor);
    EXPECT_EQ(movieCam->backgroundColor, Color::Black());
    EXPECT_EQ(movieCam->cullingMask, LayerBit(MoviePlayer::kLayer));
    EXPECT_EQ(scene->cullingMask & LayerBit(MoviePlayer::kLayer), LayerBit(MoviePlayer::kLayer));
    MovieScreen* screen = Screen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->gameObject().layer(), MoviePlayer::kLayer);
    // The scene's own camera, however far it sees, never reaches the movie.
    EXPECT_GT(std::abs(screen->transform().position().z - scene->transform().position().z),
              scene->farClipPlane);
    const Vec3 onScreen = movieCam->WorldToScreenPoint(screen->transform().position());
    EXPECT_NEAR(onScreen.x, 640, 0.5);
    EXPECT_NEAR(onScreen.y, 360, 0.5);
    ASSERT_TRUE(screen->materials[0]->texture);
    // Decoded at the size it is shown at (4:3 on the 16:9 screen), to be copied to the screen as it is.
    const Texture& picture = *screen->materials[0]->texture;
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 720);
    EXPECT_EQ(picture.rgba.size(), 960u * 720u * 4u);
    EXPECT_FALSE(picture.linearFilter);
    EXPECT_EQ(Vec2(screen->transform().lossyScale()), Vec2(960, 720));

    // A new picture every 0.1 s, then the end after 1 s.
    const std::uint64_t firstVersion = picture.version;
    Frame();
    Frame();
    EXPECT_EQ(picture.version, firstVersion + 1);
    EXPECT_NEAR(world_.Service<MoviePlayer>().time(), 0.15, 1e-3);
    RunUntilReturned(*w);
    ASSERT_TRUE(w->returned);
    EXPECT_FALSE(w->op.wasCancelled());
    EXPECT_FALSE(w->op.failed());
    EXPECT_GE(w->returnedAt, 1.0);
    EXPECT_LE(w->returnedAt, 1.0 + 4 * kStep);
    EXPECT_EQ(world_.Find("Movie"), nullptr);
    EXPECT_EQ(Camera::allCameras(world_).size(), 1u);
    EXPECT_FALSE(world_.Service<MoviePlayer>().isPlaying());
}

TEST_F(MoviePlayerTest, KeepsTheMoviesShapeOnAnyScreen) {
    MAKE_MOVIE_OR_SKIP(path, "tiny.mp4");
    const struct {
        Vec2 screen, picture;
    } cases[] = {
        {{1280, 720}, {960, 720}},  // bars left and right
        {{480, 720}, {480, 360}},   // bars above and below
        {{640, 480}, {640, 480}},
    };
    MovieWatcher* w = Watch(path);
    Frame();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        world_.setScreenSize(c.screen);
        Frame();
        MovieScreen* screen = Screen();
        ASSERT_TRUE(screen);
        EXPECT_EQ(Vec2(screen->transform().lossyScale()), c.picture);
        // One world unit per pixel under the movie's camera.
        Camera* cam = world_.Find("Movie/Movie Camera")->GetComponent<Camera>();
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.screen.y / 2);
    }
    EXPECT_FALSE(w->returned);
}

// Where the picture goes: as large as fits, on whole pixels with even bars either side (so it can be copied
// to the screen as it is), decoded at that size unless that is the movie's own or too big to keep ahead.
TEST(MoviePlacementTest, ThePictureFitsOnWholePixelsAtTheSizeItIsDecodedAt) {
    using P = glm::ivec2;
    const struct {
        const char* name;
        Vec2 screen;
        int width, height;
        float aspect;
        P shown, decoded;
    } cases[] = {
        {"its own size", {1280, 720}, 1280, 720, 16.0f / 9, {1280, 720}, {1280, 720}},
        {"phone, bars left and right", {2400, 1080}, 1280, 720, 16.0f / 9, {1920, 1080}, {1920, 1080}},
        {"tablet, bars above and below", {2048, 1536}, 1280, 720, 16.0f / 9, {2048, 1152}, {2048, 1152}},
        {"bars of an odd width made even", {200, 100}, 64, 48, 4.0f / 3, {132, 100}, {132, 100}},
        {"pixels that are not square", {1280, 720}, 720, 576, 16.0f / 9, {1280, 720}, {1280, 720}},
        {"too big to decode at", {3840, 2160}, 1280, 720, 16.0f / 9, {3840, 2160}, {1280, 720}},
        {"no screen yet", {0, 0}, 1280, 720, 16.0f / 9, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MoviePlayer::Placement place =
            MoviePlayer::PictureOnScreen(c.screen, c.width, c.height, c.aspect);
        EXPECT_EQ(place.shown, c.shown);
        EXPECT_EQ(place.decoded, c.decoded);
        if (c.screen.x <= 0) continue;
        EXPECT_EQ((int(c.screen.x) - place.shown.x) % 2, 0);
        EXPECT_EQ((int(c.screen.y) - place.shown.y) % 2, 0);
    }
}

TEST_F(MoviePlayerTest, EndsEarlyOnATouchAClickOrWhenItsObjectsGo) {
    MAKE_MOVIE_OR_SKIP(path, "tiny.mp4");
    const struct {
        const char* label;
        bool cancelOnTouch;
        std::function<void()> act;
        bool ends;
    } cases[] = {
        {"touch", true,
         [this] {
             input_.TouchDown(0, {10, 10});
         },
         true},
        {"click", true, [this] { input_.MouseButton(0, true); }, true},
        {"touch, not cancellable", false,
         [this] {
             input_.TouchDown(0, {10, 10});
         },
         false},
        {"objects destroyed", false, [this] { world_.Destroy(world_.Find("Movie")); }, true},
        {"another movie", false, [&] { MoviePlayer::Play(world_, path, false); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        world_.Service<MoviePlayer>().Stop();
        input_.ReleaseAll();
        Frame();
        MovieWatcher* w = Watch(path, c.cancelOnTouch);
        Frame();
        Frame();
        ASSERT_FALSE(w->op.isDone());
        c.act();
        Frame();
        EXPECT_EQ(w->op.isDone(), c.ends);
        EXPECT_EQ(w->op.wasCancelled(), c.ends);
        Frame();
        EXPECT_EQ(w->returned, c.ends);
        if (c.ends && std::string(c.label) != "another movie") {
            EXPECT_EQ(world_.Find("Movie"), nullptr);
            EXPECT_FALSE(world_.Service<MoviePlayer>().isPlaying());
        } else {
            EXPECT_TRUE(Screen());
        }
        world_.Destroy(&w->gameObject());
    }
}

TEST_F(MoviePlayerTest, TheTouchOnTheFrameItStartsDoesNotEndIt) {
    MAKE_MOVIE_OR_SKIP(path, "tiny.mp4");
    MovieWatcher* w = Watch(path);
    input_.TouchDown(0, {10, 10});  // the tap that led here
    Frame();
    Frame();
    ASSERT_FALSE(w->op.isDone());
    input_.TouchUp(0, {10, 10});
    Frame();
    EXPECT_FALSE(w->op.isDone());
}

TEST_F(MoviePlayerTest, SilentMovieRunsOnGameTime) {
    MAKE_MOVIE_OR_SKIP(path, "silent.mp4", true, false);
    MovieWatcher* w = Watch(path);
    RunUntilReturned(*w);
    ASSERT_TRUE(w->returned);
    EXPECT_FALSE(w->op.wasCancelled());
    EXPECT_GE(w->returnedAt, 1.0);
    EXPECT_LE(w->returnedAt, 1.0 + 4 * kStep);
}

TEST_F(MoviePlayerTest, MissingOrBrokenFileIsLoggedAndReturnsAtOnce) {
    WriteBytes(Path("broken.mp4"), std::string(1000, '\x01'));
    for (const std::string& file : {std::string("no_such_movie.mp4"), Path("broken.mp4")}) {
        SCOPED_TRACE(file);
        logs_.lines.clear();
        MovieOperation op = MoviePlayer::Play(world_, file, true);
        EXPECT_TRUE(op.isDone());
        EXPECT_TRUE(op.failed());
        EXPECT_NE(op.error().find(file), std::string::npos) << op.error();
        EXPECT_TRUE(logs_.Contains(file));
        EXPECT_EQ(world_.Find("Movie"), nullptr);
        EXPECT_FALSE(world_.Service<MoviePlayer>().isPlaying());

        // A routine waiting for it goes on in the next frame.
        MovieWatcher* w = Watch(file);
        Frame();
        EXPECT_TRUE(w->op.failed());
        Frame();
        EXPECT_TRUE(w->returned);
        world_.Destroy(&w->gameObject());
    }
}

}  // namespace
}  // namespace nf
