// A menu drawn with the built art through the off-screen renderer: sprites, a sliced panel, text meshes,
// the hosts and a GUI text. The picture is kept in $NETFOLD_SCREENSHOT_DIR (or screenshots/) for people
// to look at; the test checks that the key elements are where they should be.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/sprite/Gui.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteTestSupport.h"
#include "common/sprite/TextMesh.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

struct Rgb {
    int r, g, b;
};

// The same menu from the "1x" art on a screen half the native size and from the "2x" art on a screen of
// the native size: the 2D camera shows all of it either way.
struct Screen {
    const char* artSet;
    int width, height;
};

class SpriteRenderTest : public ::testing::TestWithParam<Screen> {
  protected:
    void SetUp() override {
        ArtSet::SetCurrent(GetParam().artSet);
        const PlatformOptions o = PlatformOptions::OffscreenSilent(GetParam().width, GetParam().height);
        std::string reason;
        {
            test::LogCapture quiet;
            platform = CreateSdlPlatform(o);
            if (!platform)
                for (auto& line : quiet.lines) reason += line + "; ";
        }
        if (!platform) GTEST_SKIP() << "no GL ES 3.0 context off-screen here: " << reason;
        w.setScreenSize({float(o.width), float(o.height)});
        std::string error;
        ui = LoadAsset<SpriteCollection>("ui", &error);
        hosts = LoadAsset<SpriteCollection>("hosts", &error);
        ASSERT_TRUE(ui && hosts) << error;
        cam = test::MakeCamera2D(w);
        cam->camera()->backgroundColor = kSky;
    }

    template <class T>
    T* Add(const char* name, std::shared_ptr<SpriteCollection> c, const char* sprite, Vec3 at) {
        GameObject* g = w.CreateObject(name);
        g->transform().setPosition(at);
        auto* s = g->AddComponent<T>();
        EXPECT_TRUE(s->SetSprite(c, sprite)) << sprite;
        return s;
    }
    TextMesh* Text(const char* name, const char* text, Vec3 at, float size, Color color) {
        GameObject* g = w.CreateObject(name);
        g->transform().setPosition(at);
        auto* t = g->AddComponent<TextMesh>();
        t->text = text;
        t->size = size;
        t->setColor(color);
        t->sortingOrder = 10;
        return t;
    }
    Rgb At(Vec3 worldPoint) const {
        Vec2 p = cam->WorldToScreen(worldPoint);
        int x = std::clamp(int(p.x), 0, width - 1), y = std::clamp(int(p.y), 0, height - 1);
        const std::uint8_t* px = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        return {px[0], px[1], px[2]};
    }
    void Draw() {
        w.Frame(1.0f / 60);
        platform->Render(w);
        ASSERT_TRUE(platform->ReadPixels(pixels, width, height));
        const std::string folder = test::ScreenshotFolder();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        EXPECT_TRUE(platform->SaveScreenshot(folder + "/" + name + ".png"));
    }

    static constexpr Color kSky{0.62f, 0.86f, 1.0f, 1};
    test::ArtSetGuard artSet;
    World w;
    std::unique_ptr<Platform> platform;
    std::shared_ptr<SpriteCollection> ui, hosts;
    Camera2D* cam = nullptr;
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_P(SpriteRenderTest, AMenuOfSpritesAndTexts) {
    auto* panel = Add<SlicedSprite>("Panel", ui, "panel", {0, -20, 5});
    panel->anchor = Anchor::MiddleCenter;
    panel->setDimensions({760, 460});
    panel->sortingOrder = 0;
    for (int i = 0; i < 3; ++i) {
        auto* star =
            Add<Sprite>("Star", ui, i < 2 ? "star-filled" : "star-outline", {-130.0f + 130 * i, 90, 4});
        star->sortingOrder = 2;
    }
    Add<Sprite>("Play", ui, "button-round", {0, -120, 4})->sortingOrder = 2;
    Add<Sprite>("PlayIcon", ui, "play", {6, -116, 3})->sortingOrder = 3;
    Add<Sprite>("Back", ui, "arrow-left", {-300, -120, 4})->sortingOrder = 2;
    Add<Sprite>("Next", ui, "arrow-right", {300, -120, 4})->sortingOrder = 2;
    Add<Sprite>("Rivet", hosts, "rivet-head", {-400, 150, 4})->sortingOrder = 2;
    auto* mouth = Add<AnimatedSprite>("Mouth", hosts, "mouth-0", {-400, 195, 3});
    mouth->frames = {"mouth-0", "mouth-1", "mouth-2", "mouth-3", "mouth-4"};
    mouth->SetFrame(3);
    mouth->sortingOrder = 3;
    auto* dim = Add<SlicedSprite>("Dim", ui, "white", {-512, -384, 1});
    dim->setDimensions({1024, 60});
    dim->setColor({0.1f, 0.1f, 0.3f, 0.5f});
    dim->sortingOrder = 20;
    Text("Title", "Well done!", {0, 190, 2}, 64, {0.16f, 0.42f, 0.75f, 1});
    Text("Words",
         "Tr\xC3\xA8s bien \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F"
         "e\n1:05",
         {0, 10, 2}, 36, {0.85f, 0.3f, 0.5f, 1});
    auto* version = w.CreateObject("Version")->AddComponent<GuiText>();
    version->text = "v 0.1";
    version->fontSize = 18;
    version->anchor = {1, 0};
    version->alignment = Anchor::LowerRight;
    version->pixelOffset = {-6, 6};
    version->setColor(Color::White());
    Draw();

    auto near = [](Rgb got, Rgb want, int tol) {
        return std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol &&
               std::abs(got.b - want.b) <= tol;
    };
    Rgb sky{158, 219, 255};
    EXPECT_TRUE(near(At({-500, 370, 0}), sky, 4)) << "the background shows at the top left corner";
    Rgb cream = At({200, 60, 0});
    EXPECT_TRUE(near(cream, {255, 250, 240}, 6))
        << "the panel's middle: " << cream.r << "," << cream.g << "," << cream.b;
    Rgb star = At({-130, 84, 0});
    EXPECT_GT(star.r, 230);
    EXPECT_GT(star.g, 180);
    EXPECT_LT(star.b, 120) << "a filled star is yellow";
    Rgb empty = At({130, 84, 0});
    EXPECT_GT(empty.b, 200) << "an outline star is pale";
    Rgb rivet = At({-400, 168, 0});  // his face below the mouth
    EXPECT_GT(rivet.b, 200);
    EXPECT_LT(rivet.r, 150) << "Rivet is blue";
    // The dimming strip along the bottom darkens what is under it.
    Rgb dimmed = At({-400, -370, 0});
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, sky.r + sky.g + sky.b - 120);

    // Text: somewhere along the title's middle line there is ink of its colour.
    int ink = 0;
    for (float x = -150; x < 150; x += 2) {
        Rgb c = At({x, 190, 0});
        ink += c.b > 150 && c.r < 120;
    }
    EXPECT_GT(ink, 10) << "the title is drawn";
    // The GUI text lands in the bottom right corner over the dimming strip.
    int bright = 0;
    for (int x = width - 60; x < width - 4; ++x)
        for (int y = 4; y < 26; ++y) {
            const std::uint8_t* px = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            bright += px[0] > 200 && px[1] > 200 && px[2] > 200;
        }
    EXPECT_GT(bright, 10) << "the GUI text is drawn on top";
    // The art set decides the atlas the sprites draw from.
    EXPECT_EQ(w.Find("Panel")->GetComponent<SlicedSprite>()->materials[0]->texture,
              ui->sheet(GetParam().artSet)->texture);
}

INSTANTIATE_TEST_SUITE_P(ArtSets, SpriteRenderTest,
                         ::testing::Values(Screen{"1x", 512, 384}, Screen{"2x", 1024, 768}),
                         [](const ::testing::TestParamInfo<Screen>& i) {
                             return std::string("Art") + i.param.artSet;
                         });

}  // namespace
}  // namespace nf
