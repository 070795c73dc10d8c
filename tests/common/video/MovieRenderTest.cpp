// The movie as the off-screen renderer draws it, over a scene that is still there underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/render/Camera.h"
#include "common/video/MoviePlayer.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

constexpr int kWidth = 200, kHeight = 100;

// A second of a 64x48 movie at ten pictures a second, red above blue, made with the ffmpeg CLI, and an
// off-screen frame to show it in.
class MovieRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v ffmpeg >/dev/null 2>&1 && ffmpeg -hide_banner -encoders 2>/dev/null | "
                        "grep -q libx264") != 0)
            GTEST_SKIP() << "the ffmpeg CLI or its libx264 encoder is not installed";
        path = (std::filesystem::temp_directory_path() /
                ("netfold_movie_render_" + std::to_string(getpid()) + ".mp4"))
                   .string();
        ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i "
                               "'color=c=blue:size=64x48:rate=10,drawbox=x=0:y=0:w=64:h=24:color=red:t=fill' "
                               "-t 1 -c:v libx264 -pix_fmt yuv420p '" +
                               path + "' 2>/dev/null")
                                  .c_str()),
                  0);
        std::string reason;
        platform = test::MakeOffscreenPlatform(kWidth, kHeight, &reason);
        if (!platform) GTEST_SKIP() << reason;
    }
    void TearDown() override {
        if (!path.empty()) std::filesystem::remove(path);
    }

    std::string path;
    std::unique_ptr<Platform> platform;
};

TEST_F(MovieRenderTest, CoversTheSceneWithThePictureTheRightWayUpBetweenBlackBars) {
    test::LogCapture quiet;
    World world;
    world.time().fixedStep = 0.05f;
    world.setScreenSize({kWidth, kHeight});
    auto* scene = world.CreateObject("Main Camera")->AddComponent<Camera>();
    scene->backgroundColor = {0, 1, 0, 1};
    MovieOperation op = MoviePlayer::Play(world, path, true);
    world.Frame(0.05f);
    ASSERT_FALSE(op.isDone()) << op.error();
    platform->Render(world);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(platform->ReadPixels(px, w, h));
    platform->SaveScreenshot(test::ScreenshotFolder() + "/MovieRenderTest.png");

    auto at = [&](int x, int y) { return &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4]; };
    // 4:3 in 2:1: a picture 133 pixels wide in the middle, black either side, no green left anywhere.
    for (int x : {5, 25, 175, 195}) {
        SCOPED_TRACE(x);
        const std::uint8_t* bar = at(x, 50);
        EXPECT_LT(bar[0] + bar[1] + bar[2], 10);
    }
    const std::uint8_t* top = at(100, 80);
    const std::uint8_t* bottom = at(100, 20);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);
    for (int y = 0; y < h; y += 10)
        for (int x = 0; x < w; x += 10) EXPECT_LT(at(x, y)[1], 100) << x << ", " << y;
}

// A picture on the GPU lets go of its pixels; when the screen changes before the next picture comes (a
// tablet turned), the picture is scaled from what the GPU has, not sent again as the background.
TEST_F(MovieRenderTest, AScreenChangeBetweenPicturesKeepsThePictureShown) {
    test::LogCapture quiet;
    World world;
    world.time().fixedStep = 0.02f;  // a new picture every fifth frame
    world.setScreenSize({kWidth, kHeight});
    world.CreateObject("Main Camera")->AddComponent<Camera>();
    MovieOperation op = MoviePlayer::Play(world, path, false);
    world.Frame(0.02f);
    platform->Render(world);
    world.setScreenSize({kWidth, kHeight - 20});
    world.Frame(0.02f);
    ASSERT_FALSE(op.isDone()) << op.error();
    platform->Render(world);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(platform->ReadPixels(px, w, h));
    platform->SaveScreenshot(test::ScreenshotFolder() + "/MovieRenderTest-turned.png");
    const std::uint8_t* top = &px[(std::size_t(75) * std::size_t(w) + 100) * 4];
    const std::uint8_t* bottom = &px[(std::size_t(25) * std::size_t(w) + 100) * 4];
    EXPECT_GT(top[0], 200) << "red above";
    EXPECT_GT(bottom[2], 200) << "blue below";
}

}  // namespace
}  // namespace nf
