// A picture read from a file keeps one copy, the GPU's: its pixels go from memory once it is uploaded. It
// must still draw (in this GL context and in a new one), a hit-map must still read its alpha, and a
// picture made in code (which no file can give back) keeps its pixels.
#include <gtest/gtest.h>
#include <stb_image_write.h>  // implemented once in the platform layer

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "common/render/MipChain.h"
#include "common/sprite/Font.h"
#include "common/sprite/Gui.h"
#include "menus/CarouselTouchArea.h"
#include "support/Offscreen.h"
#include "support/PlayerBot.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;

// A picture file of w x h pixels, each given as RGBA, top row first (as files are).
void WritePicture(const fs::path& path, int w, int h, const std::vector<std::uint8_t>& rgba) {
    ASSERT_EQ(rgba.size(), std::size_t(w) * std::size_t(h) * 4);
    ASSERT_TRUE(stbi_write_png(path.string().c_str(), w, h, 4, rgba.data(), w * 4)) << path;
}

std::vector<std::uint8_t> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
    return px;
}

class PictureMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("netfold-pictures-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        OpenPlatform();
        if (!platform) GTEST_SKIP() << reason;
        world.setScreenSize({kSize, kSize});
        auto* cam = world.CreateObject("Cam")->AddComponent<Camera>();
        cam->transform().setPosition({0, 0, -1});
        cam->backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override { fs::remove_all(folder); }

    void OpenPlatform() {
        platform.reset();
        platform = test::MakeOffscreenPlatform(kSize, kSize, &reason);
    }

    // A quad filling the middle of the frame, showing the picture.
    void Show(std::shared_ptr<Texture> picture) {
        auto material = std::make_shared<Material>();
        material->shader = ShaderKind::Unlit;
        material->texture = std::move(picture);
        auto* r = world.CreateObject("Picture")->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Quad();
        r->materials.push_back(material);
    }

    // The colour drawn in the middle of the frame.
    std::vector<int> Middle() {
        platform->Render(world);
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        if (!platform->ReadPixels(px, w, h)) return {};
        const std::uint8_t* p = &px[(std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)) * 4];
        return {p[0], p[1], p[2]};
    }

    World world;
    std::unique_ptr<Platform> platform;
    std::string reason;
    fs::path folder;
};

const std::vector<int> kRed{255, 0, 0};

TEST_F(PictureMemoryTest, APictureFromAFileLetsGoOfItsPixelsOnceDrawnAndStillDraws) {
    WritePicture(folder / "red.png", 8, 8, Solid(8, 8, 255, 0, 0));
    std::string error;
    std::shared_ptr<Texture> picture = Texture::LoadFile((folder / "red.png").string(), &error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->rgba.size(), 8u * 8u * 4u) << "read whole";
    Show(picture);

    EXPECT_EQ(Middle(), kRed);
    EXPECT_TRUE(picture->rgba.empty()) << "the GPU has the picture: no second copy in memory";
    EXPECT_EQ(picture->rgba.capacity(), 0u) << "the memory itself is given back";
    EXPECT_EQ(Middle(), kRed) << "the next frame draws the GPU's copy";

    // A new GL context has no copy: the picture is read from its file again.
    OpenPlatform();
    ASSERT_TRUE(platform) << reason;
    EXPECT_EQ(Middle(), kRed);
    EXPECT_TRUE(picture->rgba.empty()) << "and let go again";
}

TEST_F(PictureMemoryTest, APictureMadeInCodeKeepsItsPixels) {
    auto picture = std::make_shared<Texture>();
    picture->name = "made in code";
    picture->width = picture->height = 4;
    picture->rgba = Solid(4, 4, 255, 0, 0);
    Show(picture);
    EXPECT_EQ(Middle(), kRed);
    EXPECT_EQ(picture->rgba.size(), 4u * 4u * 4u) << "nothing could give them back";
}

TEST_F(PictureMemoryTest, APictureWhoseFileIsGoneWhenNeededAgainIsDrawnWhiteAndReported) {
    WritePicture(folder / "gone.png", 4, 4, Solid(4, 4, 255, 0, 0));
    auto picture = Texture::LoadFile((folder / "gone.png").string(), nullptr);
    ASSERT_TRUE(picture);
    Show(picture);
    EXPECT_EQ(Middle(), kRed);
    fs::remove(folder / "gone.png");

    OpenPlatform();
    ASSERT_TRUE(platform) << reason;
    test::LogCapture log;
    EXPECT_EQ(Middle(), (std::vector<int>{255, 255, 255}));
    EXPECT_TRUE(log.Contains("gone.png")) << "the log names the picture";
}

// A font's glyph picture, made in code, keeps only its coverage: its pixels go once drawn, and a new GL
// context gets the very same pixels made again.
TEST_F(PictureMemoryTest, AFontsGlyphPictureLetsGoOfItsPixelsAndMakesThemAgain) {
    std::string error;
    const std::string file = FindContentFile("fonts/Comfortaa-Bold.ttf");
    ASSERT_FALSE(file.empty()) << "the font is made by the build";
    auto font = Font::LoadFile(file, error);
    ASSERT_TRUE(font) << error;
    std::shared_ptr<Texture> glyphs = font->texture();
    const std::vector<std::uint8_t> baked = glyphs->rgba;
    ASSERT_EQ(baked.size(), std::size_t(glyphs->width) * std::size_t(glyphs->height) * 4);
    Show(glyphs);
    test::LogCapture log;
    EXPECT_FALSE(Middle().empty());
    EXPECT_TRUE(glyphs->rgba.empty()) << "the GPU holds the glyphs";

    OpenPlatform();
    ASSERT_TRUE(platform) << reason;
    Middle();
    EXPECT_FALSE(log.Contains("drawn white")) << "drawn from pixels made again";
    EXPECT_TRUE(glyphs->rgba.empty()) << "and let go again";
    ASSERT_TRUE(glyphs->ReloadPixels(&error)) << error;
    EXPECT_TRUE(glyphs->rgba == baked) << "the same pixels as baked";
}

// A picture made in code that changes size (drawn again at a new size) shows its new pixels, with its
// smaller copies made again for the new size.
TEST_F(PictureMemoryTest, APictureThatChangesSizeIsDrawnAtItsNewSize) {
    const std::vector<int> kGreen{0, 255, 0};
    auto picture = std::make_shared<Texture>();
    picture->name = "resized";
    picture->width = picture->height = 4;
    picture->rgba = Solid(4, 4, 255, 0, 0);
    Show(picture);
    EXPECT_EQ(Middle(), kRed);
    picture->width = 16;
    picture->height = 8;
    picture->rgba = Solid(16, 8, 0, 255, 0);
    ++picture->version;
    EXPECT_EQ(Middle(), kGreen);
    picture->mipmaps = false;  // and once more without smaller copies
    picture->width = picture->height = 2;
    picture->rgba = Solid(2, 2, 255, 0, 0);
    ++picture->version;
    EXPECT_EQ(Middle(), kRed);
}

// A picture shown only on request (a help page) holds no pixels until it is shown: it is read by the frame
// that first draws it, or ahead of that on a worker, and drawn right either way; one whose file has gone
// meanwhile is drawn white and reported, and never leaves the game waiting for it.
TEST_F(PictureMemoryTest, APictureShownOnRequestIsReadOnlyWhenItIsShown) {
    enum class Read { ByTheFirstDraw, AheadThenWaitedFor, AheadThenPolled };
    struct Case {
        const char* name;
        Read read;
        bool fileGone;  // removed after the picture was loaded, before it is read
        std::vector<int> drawn;
    } cases[] = {
        {"read by the frame that first draws it", Read::ByTheFirstDraw, false, kRed},
        {"read ahead and waited for", Read::AheadThenWaitedFor, false, kRed},
        {"read ahead and looked at each frame", Read::AheadThenPolled, false, kRed},
        {"its file gone before it is drawn", Read::ByTheFirstDraw, true, {255, 255, 255}},
        {"its file gone before it is read ahead", Read::AheadThenPolled, true, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (GameObject* old = world.Find("Picture")) world.DestroyNow(old);
        const fs::path file = folder / "page.png";
        WritePicture(file, 8, 4, Solid(8, 4, 255, 0, 0));
        std::string error;
        std::shared_ptr<Texture> page = Texture::LoadFileWhenShown(file.string(), &error);
        ASSERT_TRUE(page) << error;
        EXPECT_EQ(page->width, 8);
        EXPECT_EQ(page->height, 4);
        EXPECT_TRUE(page->rgba.empty()) << "nothing read at load";
        EXPECT_FALSE(page->PixelsReady());
        if (c.fileGone) fs::remove(file);
        test::LogCapture log;
        if (c.read != Read::ByTheFirstDraw) {
            page->ReadPixelsAhead();
            if (c.read == Read::AheadThenWaitedFor) {
                EXPECT_TRUE(page->PixelsReady(true));
            }
            for (int i = 0; i < 500 && !page->PixelsReady(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_TRUE(page->PixelsReady()) << "the read ahead ends, even when it fails";
            EXPECT_EQ(page->rgba.empty(), c.fileGone);
        }
        Show(page);
        EXPECT_EQ(Middle(), c.drawn);
        EXPECT_TRUE(page->rgba.empty()) << "drawn: the GPU holds the only copy";
        EXPECT_TRUE(page->PixelsReady());
        if (c.fileGone) {
            EXPECT_TRUE(log.Contains("page.png")) << "the log names the picture";
        }
    }
    fs::remove(folder / "page.png");
    EXPECT_FALSE(Texture::LoadFileWhenShown((folder / "page.png").string(), &reason));
    EXPECT_NE(reason.find("page.png"), std::string::npos) << "a missing picture is named: " << reason;
}

// The carousel's hit-map: the alpha of each pixel names a station. The picture is drawn (so its pixels
// go) and taps still find their stations.
TEST_F(PictureMemoryTest, AHitMapStillAnswersTapsOnceItsPicturesPixelsHaveGone) {
    std::vector<std::uint8_t> map;
    for (int a : {255, 204, 153, 102, 51, 128}) map.insert(map.end(), {0, 0, 0, std::uint8_t(a)});
    WritePicture(folder / "hitmap.png", 6, 1, map);
    auto picture = Texture::LoadFile((folder / "hitmap.png").string(), nullptr);
    ASSERT_TRUE(picture);

    world.setScreenSize({kSize, kSize});
    auto* target = world.CreateObject("Sub Level Select")->AddComponent<test::Recorder>();
    GameObject* g = world.CreateObject("Carousel Picture");
    auto* gui = g->AddComponent<GuiTexture>();
    gui->texture = picture;
    gui->pixelInset = Vec4(2, 20, 60, 10);  // 10 screen pixels per hit-map pixel
    auto* area = g->AddComponent<CarouselTouchArea>();
    area->actionTarget = &target->gameObject();
    area->actionMessageTap = "TakeInt";
    PlayerBot bot(world, /*useTouch=*/true);
    bot.AfterEachFrame([&] { platform->Render(world); });
    bot.Frames(3);
    ASSERT_TRUE(picture->rgba.empty()) << "drawn: the pixels went";

    for (int i = 0; i < 6; ++i) {
        bot.Tap({2.0f + 10.0f * float(i) + 5.0f, 25.0f});
        bot.Frames(2);
    }
    EXPECT_EQ(target->received,
              (std::vector<std::string>{"TakeInt 0", "TakeInt 1", "TakeInt 2", "TakeInt 3", "TakeInt 4"}));
    EXPECT_EQ(picture->AlphaAt(5, 0), 128);
    EXPECT_EQ(picture->AlphaAt(6, 0), -1) << "outside the picture";
}

// A picture read ahead (for the next scene, while the old one still shows) comes with its smaller copies
// made, is on the GPU before any frame draws it, and draws exactly as one read in the frame that needs it.
TEST_F(PictureMemoryTest, APictureReadAheadIsUploadedBeforeItIsDrawnAndLooksTheSame) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) px.insert(px.end(), {std::uint8_t(x * 4), std::uint8_t(y * 5), 90, 255});
    WritePicture(folder / "ramp.png", 64, 48, px);
    const std::string file = (folder / "ramp.png").string();
    std::shared_ptr<Texture> ahead;
    RunAhead([&] { ahead = Texture::LoadFile(file, nullptr); });
    FinishLoadsAhead();
    ASSERT_TRUE(ahead);
    ASSERT_EQ(ahead->mipLevels.size(), std::size_t(MipLevelCount(64, 48) - 1));
    std::vector<std::uint8_t> half;
    HalveRgba(ahead->rgba.data(), 64, 48, half);
    EXPECT_EQ(ahead->mipLevels[0], half) << "the same smaller copy the renderer would make";

    Middle();
    EXPECT_EQ(platform->lastRenderReport().textureUploads, 1) << "uploaded in a frame that does not show it";
    EXPECT_TRUE(ahead->rgba.empty() && ahead->mipLevels.empty()) << "the GPU has it";
    Show(ahead);
    std::vector<std::uint8_t> drawnAhead, drawnNow;
    int w = 0, h = 0;
    platform->Render(world);
    EXPECT_EQ(platform->lastRenderReport().textureUploads, 0) << "nothing left to upload as it first shows";
    ASSERT_TRUE(platform->ReadPixels(drawnAhead, w, h));

    world.Find("Picture")->GetComponent<MeshRenderer>()->materials[0]->texture =
        Texture::LoadFile(file, nullptr);
    platform->Render(world);
    EXPECT_EQ(platform->lastRenderReport().textureUploads, 1);
    ASSERT_TRUE(platform->ReadPixels(drawnNow, w, h));
    EXPECT_TRUE(drawnAhead == drawnNow) << "read ahead or not, the same frame";
}

// Large pictures read ahead go to the GPU a band of rows at a time over several frames, so no frame of
// the fade carries a whole sheet; one wanted before it is all there is finished at once and draws whole.
TEST_F(PictureMemoryTest, LargePicturesReadAheadGoToTheGpuOverSeveralFrames) {
    std::vector<std::shared_ptr<Texture>> pictures;
    for (int i = 0; i < 3; ++i) {
        auto t = std::make_shared<Texture>();
        t->name = "sheet " + std::to_string(i);
        t->width = t->height = 1200;  // 5.8 MB, 7.7 MB with its smaller copies
        t->rgba = Solid(1200, 1200, 20, std::uint8_t(80 * i), 200);
        pictures.push_back(t);
        QueueUploadAhead(t);
    }
    ASSERT_TRUE(UploadsAheadPending());
    std::vector<std::uint64_t> bytes;
    for (int frame = 0; frame < 30 && UploadsAheadPending(); ++frame) {
        platform->Render(world);
        bytes.push_back(platform->lastRenderReport().textureBytes);
    }
    EXPECT_FALSE(UploadsAheadPending()) << "all on the GPU within half a second";
    EXPECT_GE(bytes.size(), 5u) << "spread over frames";
    for (std::uint64_t b : bytes) EXPECT_LE(b, 4u << 20) << "no frame carries a whole sheet";
    Show(pictures[2]);
    platform->Render(world);
    EXPECT_EQ(platform->lastRenderReport().textureUploads, 0) << "already on the GPU";
    EXPECT_EQ(Middle(), (std::vector<int>{20, 160, 200}));

    auto late = std::make_shared<Texture>();
    late->name = "wanted half way";
    late->width = late->height = 1200;
    late->rgba = Solid(1200, 1200, 200, 40, 10);
    QueueUploadAhead(late);
    platform->Render(world);
    ASSERT_TRUE(UploadsAheadPending()) << "part of it sent";
    world.Find("Picture")->GetComponent<MeshRenderer>()->materials[0]->texture = late;
    EXPECT_EQ(Middle(), (std::vector<int>{200, 40, 10})) << "finished and drawn whole";
    platform->Render(world);
    EXPECT_FALSE(UploadsAheadPending());
}

}  // namespace
}  // namespace nf
