// Frames drawn by the off-screen renderer (SDL's off-screen driver on Mesa) and read back. Every test keeps
// its picture in $NETFOLD_SCREENSHOT_DIR, or screenshots/ under the working folder (the build folder when
// run through ctest).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "common/render/FrameSamples.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "common/render/RenderWarmUp.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

constexpr int kWidth = 160, kHeight = 120;
const Color kBackground{0.2f, 0.3f, 0.5f, 1};
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    int sum() const { return r + g + b; }
};

using test::ScreenshotFolder;

std::shared_ptr<Material> MakeMaterial(ShaderKind shader, Color color) {
    auto m = std::make_shared<Material>();
    m->shader = shader;
    m->color = color;
    if (shader == ShaderKind::Sprite) m->transparent = true;
    return m;
}

// An SDL platform drawing off-screen at 160x120, shared by the render and input tests.
class OffscreenFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        platform = test::MakeOffscreenPlatform(kWidth, kHeight, &reason);
        if (!platform) GTEST_SKIP() << reason;
        world.setScreenSize({kWidth, kHeight});
    }

    World world;
    std::unique_ptr<Platform> platform;
    std::string reason;
};

class RenderTest : public OffscreenFixture {
  protected:
    Camera* MakeCamera(Vec3 position = {0, 0, -3}, Color background = kBackground, const char* name = "Cam") {
        auto* cam = world.CreateObject(name)->AddComponent<Camera>();
        cam->transform().setPosition(position);
        cam->backgroundColor = background;
        return cam;
    }
    MeshRenderer* MakeRenderer(const char* name, std::shared_ptr<Mesh> mesh,
                               std::shared_ptr<Material> material, Vec3 position = {0, 0, 0}, int layer = 0) {
        GameObject* g = world.CreateObject(name);
        g->setLayer(layer);
        g->transform().setPosition(position);
        auto* r = g->AddComponent<MeshRenderer>();
        r->sharedMesh = std::move(mesh);
        if (material) r->materials.push_back(std::move(material));
        return r;
    }

    // Draws a frame, reads it back and keeps it as a PNG named after the test (and `suffix`).
    void Draw(const std::string& suffix = "") {
        platform->Render(world);
        ASSERT_TRUE(platform->ReadPixels(pixels, width, height));
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix;
        for (char& c : name)
            if (c == '/' || c == ' ') c = '_';
        EXPECT_TRUE(platform->SaveScreenshot(ScreenshotFolder() + "/" + name + ".png"));
    }

    Rgba At(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        const std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Rgba At(Vec2 pixel) const { return At(int(pixel.x), int(pixel.y)); }
    // Where a world point lands in the frame, through the given camera.
    static Vec2 Project(const Camera& cam, Vec3 p) {
        Vec3 s = cam.WorldToScreenPoint(p);
        return {s.x, s.y};
    }
    // The darkest pixel around a point: a line a pixel wide may fall either side of its exact place.
    Rgba DarkestAround(Vec2 pixel) const {
        Rgba best = At(pixel);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                Rgba c = At(int(pixel.x) + dx, int(pixel.y) + dy);
                if (c.sum() < best.sum()) best = c;
            }
        return best;
    }

    // Every pixel of [x0, x1) x [y0, y1) pure black or white, and plenty of each: a check untouched.
    void ExpectBlackAndWhiteOnly(int x0, int y0, int x1, int y1) const {
        int black = 0, white = 0, other = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgba c = At(x, y);
                if (c.sum() == 0)
                    ++black;
                else if (c.r == 255 && c.g == 255 && c.b == 255)
                    ++white;
                else
                    ++other;
            }
        EXPECT_EQ(other, 0) << "pixels of the check that are neither black nor white";
        const int half = (x1 - x0) * (y1 - y0) / 2;
        EXPECT_GT(black, half * 3 / 4);
        EXPECT_GT(white, half * 3 / 4);
    }

    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

void ExpectColor(Rgba got, Color want, const std::string& where, int tolerance = 3) {
    auto near = [&](int v, float w) { return std::abs(v - int(std::lround(w * 255))) <= tolerance; };
    EXPECT_TRUE(near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b))
        << where << ": got " << got.r << "," << got.g << "," << got.b << " want " << want.r * 255 << ","
        << want.g * 255 << "," << want.b * 255;
}

// A quad drawn from either side, mirrored or not, with either projection: whether it shows must depend
// only on which side faces the camera and on doubleSided. Catches a wrong front-face winding.
TEST_F(RenderTest, UnlitQuadShowsItsFrontFace) {
    struct Case {
        const char* name;
        float turnY;
        Vec3 scale;
        bool doubleSided;
        bool orthographic;
        bool drawn;
    } cases[] = {
        {"facing", 0, {1, 1, 1}, false, false, true},
        {"facing, orthographic", 0, {1, 1, 1}, false, true, true},
        {"mirrored", 0, {-1, 1, 1}, false, false, true},
        {"from behind", 180, {1, 1, 1}, false, false, false},
        {"from behind, double-sided", 180, {1, 1, 1}, true, false, true},
    };
    Camera* cam = MakeCamera();
    auto material = MakeMaterial(ShaderKind::Unlit, kRed);
    MeshRenderer* quad = MakeRenderer("Quad", Mesh::Quad(), material);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quad->transform().setRotation(AngleAxis(c.turnY, {0, 1, 0}));
        quad->transform().setLocalScale(c.scale);
        material->doubleSided = c.doubleSided;
        cam->orthographic = c.orthographic;
        cam->orthographicSize = 1.5f;
        Draw(std::string("_") + c.name);
        ExpectColor(At(kWidth / 2, kHeight / 2), c.drawn ? kRed : kBackground, "centre");
        for (auto [x, y] : {std::pair{1, 1}, {kWidth - 2, 1}, {1, kHeight - 2}, {kWidth - 2, kHeight - 2}})
            ExpectColor(At(x, y), kBackground, "corner");
    }
}

TEST_F(RenderTest, LayersActiveAndEnabledDecideWhatIsDrawn) {
    struct Case {
        const char* name;
        LayerMask mask;
        bool redActive, blueEnabled;
        bool redShown, blueShown;
    } cases[] = {
        {"all layers", kAllLayers, true, true, true, true},
        {"without layer 5", ~LayerBit(5), true, true, true, false},
        {"only layer 5", LayerBit(5), true, true, false, true},
        {"red object inactive", kAllLayers, false, true, false, true},
        {"blue renderer disabled", kAllLayers, true, false, true, false},
    };
    Camera* cam = MakeCamera();
    MeshRenderer* red =
        MakeRenderer("Red", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed), {-0.8f, 0, 0});
    MeshRenderer* blue =
        MakeRenderer("Blue", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kBlue), {0.8f, 0, 0}, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->cullingMask = c.mask;
        red->gameObject().SetActive(c.redActive);
        blue->setEnabled(c.blueEnabled);
        Draw(std::string("_") + c.name);
        ExpectColor(At(Project(*cam, {-0.8f, 0, 0})), c.redShown ? kRed : kBackground, "left");
        ExpectColor(At(Project(*cam, {0.8f, 0, 0})), c.blueShown ? kBlue : kBackground, "right");
    }
}

// The preview picture of a finished shape: a camera on layer 20 draws into a texture that a quad on the
// screen shows in the same frame.
TEST_F(RenderTest, RenderTextureHoldsItsCamerasPicture) {
    const Color previewBackground{0.1f, 0.1f, 0.1f, 1};
    auto target = Texture::MakeRenderTarget("Preview", 64, 48);
    target->wantReadback = true;

    Camera* preview = MakeCamera({20, 0, -3}, previewBackground, "PreviewCam");
    preview->cullingMask = LayerBit(20);
    preview->targetTexture = target;
    preview->depth = 5;  // drawn before the screen camera all the same
    MakeRenderer("Shape", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kGreen), {20, 0, 0}, 20);

    Camera* cam = MakeCamera();
    cam->cullingMask = ~LayerBit(20);
    auto shows = MakeMaterial(ShaderKind::Unlit, Color::White());
    shows->texture = target;
    MakeRenderer("Screen", Mesh::Quad(), shows);
    Draw();

    ASSERT_EQ(target->readback.size(), std::size_t(64 * 48 * 4));
    auto texel = [&](int x, int y) {
        const std::uint8_t* p = &target->readback[(std::size_t(y) * 64 + std::size_t(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    ExpectColor(texel(32, 24), kGreen, "picture centre");
    ExpectColor(texel(1, 1), previewBackground, "picture corner");
    ExpectColor(At(kWidth / 2, kHeight / 2), kGreen, "screen shows the picture of this frame");
    ExpectColor(At(1, 1), kBackground, "screen corner");

    target->wantReadback = false;
    target->readback.clear();
    Draw("_no readback");
    EXPECT_TRUE(target->readback.empty()) << "read back only on request";
}

// A picture's camera draws again only when what it shows changed, every frame, or at the rate its owner
// sets; each drawing raises the picture's version.
TEST_F(RenderTest, PicturesDrawAgainOnlyWhenTheirContentChanged) {
    struct Case {
        const char* name;
        TargetRedraw redraw;
        std::function<void(MeshRenderer& shape, MeshRenderer& away, Camera& preview)> change;
        bool drawsAgain;
    };
    const std::vector<Case> cases = {
        {"nothing changed", TargetRedraw::WhenChanged, [](MeshRenderer&, MeshRenderer&, Camera&) {}, false},
        {"the shape moved", TargetRedraw::WhenChanged,
         [](MeshRenderer& s, MeshRenderer&, Camera&) {
             s.transform().setPosition({20.2f, 0, 0});
         },
         true},
        {"the shape changed colour", TargetRedraw::WhenChanged,
         [](MeshRenderer& s, MeshRenderer&, Camera&) { s.materials[0]->color = kRed; }, true},
        {"the shape was hidden", TargetRedraw::WhenChanged,
         [](MeshRenderer& s, MeshRenderer&, Camera&) { s.setEnabled(false); }, true},
        {"the camera turned", TargetRedraw::WhenChanged,
         [](MeshRenderer&, MeshRenderer&, Camera& c) {
             c.transform().Rotate({0, 1, 0}, 5);
         },
         true},
        {"something out of its view moved", TargetRedraw::WhenChanged,
         [](MeshRenderer&, MeshRenderer& a, Camera&) {
             a.transform().setPosition({60, 0, 0});
         },
         false},
        {"every frame", TargetRedraw::EveryFrame, [](MeshRenderer&, MeshRenderer&, Camera&) {}, true},
        {"changed, but before its interval", TargetRedraw::AtInterval,
         [](MeshRenderer& s, MeshRenderer&, Camera&) {
             s.transform().setPosition({20.2f, 0, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.setScreenSize({kWidth, kHeight});
        auto target = Texture::MakeRenderTarget("Preview", 64, 48);
        auto* camObject = w.CreateObject("PreviewCam");
        camObject->transform().setPosition({20, 0, -3});
        auto* preview = camObject->AddComponent<Camera>();
        preview->cullingMask = LayerBit(20);
        preview->targetTexture = target;
        preview->targetRedraw = c.redraw;
        preview->targetRedrawInterval = 10;
        auto addQuad = [&](const char* name, Vec3 at) {
            auto* r = w.CreateObject(name)->AddComponent<MeshRenderer>();
            r->sharedMesh = Mesh::Quad();
            r->materials = {MakeMaterial(ShaderKind::Unlit, kGreen)};
            r->transform().setPosition(at);
            r->gameObject().setLayer(20);
            return r;
        };
        MeshRenderer* shape = addQuad("Shape", {20, 0, 0});
        MeshRenderer* away = addQuad("Away", {40, 0, 0});  // behind the camera's back, off to the side
        platform->Render(w);
        platform->Render(w);
        const std::uint64_t before = target->version;
        c.change(*shape, *away, *preview);
        platform->Render(w);
        EXPECT_EQ(target->version > before, c.drawsAgain);
    }
}

// A movie's frames go into one picture again and again, without smaller copies: each new frame shows.
TEST_F(RenderTest, APictureChangedInPlaceShowsItsNewPixels) {
    MakeCamera();
    auto picture = std::make_shared<Texture>();
    picture->name = "frame";
    picture->width = 4;
    picture->height = 4;
    picture->mipmaps = false;
    auto fill = [&](Color c) {
        picture->rgba.clear();
        for (int i = 0; i < 16; ++i)
            for (float v : {c.r, c.g, c.b, c.a}) picture->rgba.push_back(std::uint8_t(v * 255));
        ++picture->version;
    };
    auto shows = MakeMaterial(ShaderKind::Unlit, Color::White());
    shows->texture = picture;
    MakeRenderer("Screen", Mesh::Quad(), shows);
    for (Color c : {kRed, kGreen, kBlue}) {
        fill(c);
        Draw();
        ExpectColor(At(kWidth / 2, kHeight / 2), c, "the newest frame");
    }
}

// A fine red and blue check drawn much smaller than its size is sampled from its smaller copies: purple,
// not a flicker of one colour or the black of a picture missing its copies. Drawn at one texel a pixel
// (a sprite at its own size under a 2D camera, sampled from its full size alone) every pixel is one of
// its texels, red or blue.
TEST_F(RenderTest, APictureDrawnSmallShowsTheMeanOfItsPixels) {
    struct Case {
        const char* name;
        bool orthographic;
        float scale;  // of the quad, in units: a unit is a pixel under the orthographic camera
        bool mean;
    } cases[] = {
        {"small, in perspective", false, 0.15f, true},
        {"small, orthographic", true, 13, true},
        {"one texel a pixel, orthographic", true, 64, false},
    };
    Camera* cam = MakeCamera({0, 0, -3}, Color::Black());
    cam->orthographicSize = kHeight / 2.0f;
    auto check = std::make_shared<Texture>();
    check->name = "check";
    check->width = 64;
    check->height = 64;
    for (int y = 0; y < check->height; ++y)
        for (int x = 0; x < check->width; ++x)
            for (int v : {(x + y) % 2 ? 255 : 0, 0, (x + y) % 2 ? 0 : 255, 255})
                check->rgba.push_back(std::uint8_t(v));
    auto shows = MakeMaterial(ShaderKind::Sprite, Color::White());
    shows->texture = check;
    MeshRenderer* quad = MakeRenderer("Check", Mesh::Quad(), shows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->orthographic = c.orthographic;
        quad->transform().setLocalScale({c.scale, c.scale, 1});
        Draw(std::string("_") + c.name);
        if (c.mean) {
            for (int y = kHeight / 2 - 3; y < kHeight / 2 + 3; ++y)
                for (int x = kWidth / 2 - 3; x < kWidth / 2 + 3; ++x) {
                    const Rgba p = At(x, y);
                    EXPECT_TRUE(std::abs(p.r - 128) <= 30 && std::abs(p.b - 128) <= 30 && p.g == 0)
                        << "at " << x << "," << y << ": " << p.r << "," << p.g << "," << p.b;
                }
        } else {
            int mixed = 0;
            for (int y = kHeight / 2 - 8; y < kHeight / 2 + 8; ++y)
                for (int x = kWidth / 2 - 8; x < kWidth / 2 + 8; ++x)
                    mixed += At(x, y).r > 40 && At(x, y).b > 40;
            EXPECT_EQ(mixed, 0) << "pixels mixing red and blue";
        }
    }
}

// A table of one colour filling the whole view behind everything else is the same picture whether it is
// drawn or the view cleared to its colour (which the renderer does, as it costs next to nothing); what lies
// under the table stays hidden, and past its edges the camera's own background shows.
TEST_F(RenderTest, ATableFillingTheViewHidesWhatIsUnderIt) {
    struct Case {
        const char* name;
        float cameraHeight;
        float cubeHeight;  // of its centre; it is a unit cube
        bool cubeShows;
        bool tableAtCorner;
        int drawCalls;
    } cases[] = {
        {"a cube on the table", 5, 0.5f, true, true, 1},
        {"a cube under the table", 5, -1, false, true, 2},
        {"a cube sunk halfway into the table", 5, 0, true, true, 2},
        {"the table seen whole, with a rim of sky", 12, 0.5f, true, false, 2},
    };
    const Color table{0.96f, 0.9f, 0.78f, 1};
    Camera* cam = MakeCamera({0, 5, 0});
    cam->transform().setRotation(EulerToQuat({90, 0, 0}));
    MakeRenderer("Table", Mesh::Plane(), MakeMaterial(ShaderKind::Unlit, table));
    MeshRenderer* cube = MakeRenderer("Cube", Mesh::Cube(), MakeMaterial(ShaderKind::Unlit, kRed));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->transform().setPosition({0, c.cameraHeight, 0});
        cube->transform().setPosition({0, c.cubeHeight, 0});
        Draw(std::string("_") + c.name);
        ExpectColor(At(kWidth / 2, kHeight / 2), c.cubeShows ? kRed : table, "centre");
        ExpectColor(At(1, 1), c.tableAtCorner ? table : kBackground, "corner");
        EXPECT_EQ(platform->lastRenderReport().drawCalls, c.drawCalls);
    }
}

// Asked to get ready, the renderer draws its first frame as usual and warms up in the second; what it
// draws afterwards is untouched by the throwaway drawing.
TEST_F(RenderTest, WarmsUpInItsSecondFrameWhenAsked) {
    MakeCamera({0, 0, -3}, kBackground);
    MakeRenderer("Red", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed));
    RenderWarmUp& warm = world.Service<RenderWarmUp>();
    warm.SetDrawing();
    warm.Request();
    EXPECT_TRUE(warm.waiting());
    Draw("-first");
    EXPECT_TRUE(warm.waiting()) << "the first frame is shown without waiting for the warm-up";
    Draw("-second");
    EXPECT_FALSE(warm.waiting());
    EXPECT_TRUE(warm.done());
    MakeRenderer("Glass", Mesh::Quad(), MakeMaterial(ShaderKind::Sprite, {0, 1, 0, 0.5f}), {0, 0, -0.5f});
    Draw("-after");
    ExpectColor(At(kWidth / 2, kHeight / 2), {0.5f, 0.5f, 0, 1}, "red under half green", 4);
    ExpectColor(At(1, 1), kBackground, "the background");
}

// A 2D camera above a 3D one lays its see-through pictures over the solids (it draws once the solids'
// samples are resolved); a 2D camera that keeps the depth before it still has its pictures hidden by it.
// Whatever smoothing the frame gets: without any, the overlay was once not drawn at all.
TEST_F(RenderTest, OverlayCamerasDrawOverTheSolidsBelow) {
    Camera* solids = MakeCamera({0, 0, -3}, kBackground, "Solids");
    solids->depth = 0;
    MakeRenderer("Red", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed));
    Camera* overlay = MakeCamera({0, 0, -3}, kBackground, "Overlay");
    overlay->depth = 1;
    overlay->cullingMask = LayerBit(5);
    solids->cullingMask = ~LayerBit(5);
    MakeRenderer("Glass", Mesh::Quad(), MakeMaterial(ShaderKind::Sprite, {0, 1, 0, 0.5f}), {0.5f, 0, 0.5f},
                 5);
    const struct {
        const char* name;
        int frameSamples;
    } smoothings[] = {{"default", -1}, {"none", 0}, {"4 samples", 4}};
    for (const auto& smoothing : smoothings) {
        SCOPED_TRACE(smoothing.name);
        platform.reset();
        platform = test::MakeOffscreenPlatform(kWidth, kHeight, &reason, smoothing.frameSamples);
        ASSERT_TRUE(platform) << reason;
        overlay->clearFlags = CameraClear::Depth;
        Draw(std::string("-") + smoothing.name);
        ExpectColor(At(Project(*solids, {0.25f, 0, 0})), {0.5f, 0.5f, 0, 1}, "red under half green", 4);
        ExpectColor(At(Project(*solids, {-0.35f, 0, 0})), kRed, "red beside the glass");
        ExpectColor(At(1, 1), kBackground, "the background");

        // Keeping the depth: the glass behind the red quad is hidden where the quad is.
        overlay->clearFlags = CameraClear::Nothing;
        Draw(std::string("-") + smoothing.name + "-keeping-depth");
        ExpectColor(At(Project(*solids, {0.25f, 0, 0})), kRed, "glass behind the red quad");
    }
}

// A one-pixel black and white check, sampled pixel for pixel.
std::shared_ptr<Texture> OnePixelCheck() {
    auto check = std::make_shared<Texture>();
    check->name = "check";
    check->width = check->height = 32;
    check->linearFilter = false;
    check->mipmaps = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (int v : {0, 0, 0, 255}) check->rgba.push_back(std::uint8_t((x + y) % 2 && v == 0 ? 255 : v));
    return check;
}

// By default the edges of solids are smoothed by a pass after the last camera drawing them: a slanted
// card's edges get pixels between its colour and the background's, while a picture a 2D camera lays over
// them afterwards keeps every one of its own pixels (a one-pixel check stays black and white, not grey).
TEST_F(RenderTest, SolidsEdgesAreSmoothedButNotThePicturesOverThem) {
    Camera* solids = MakeCamera({0, 0, -3}, kBackground, "Solids");
    Camera* overlay = MakeCamera({0, 0, -3}, kBackground, "Overlay");
    for (Camera* cam : {solids, overlay}) {
        cam->orthographic = true;
        cam->orthographicSize = kHeight / 2.0f;  // a unit a pixel
    }
    overlay->depth = 1;
    overlay->clearFlags = CameraClear::Depth;
    overlay->cullingMask = LayerBit(5);
    solids->cullingMask = ~LayerBit(5);
    MeshRenderer* card = MakeRenderer("Red card", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed));
    card->transform().setLocalScale({70, 70, 1});
    card->transform().setRotation(AngleAxis(20, {0, 0, 1}));

    auto pictureLook = MakeMaterial(ShaderKind::Sprite, Color::White());
    pictureLook->texture = OnePixelCheck();
    // Over the card's right edge, on whole pixels.
    MakeRenderer("Check", Mesh::Quad(), pictureLook, {24, 8, 0}, 5)->transform().setLocalScale({32, 32, 1});
    Draw();

    const Vec2 a = Project(*overlay, {8, -8, 0}), b = Project(*overlay, {40, 24, 0});
    const int x0 = int(std::lround(std::min(a.x, b.x))), x1 = int(std::lround(std::max(a.x, b.x)));
    const int y0 = int(std::lround(std::min(a.y, b.y))), y1 = int(std::lround(std::max(a.y, b.y)));
    ExpectBlackAndWhiteOnly(x0, y0, x1, y1);

    // Outside the check, the card's edges are smoothed: pixels between red and the background.
    int between = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x >= x0 - 1 && x <= x1 && y >= y0 - 1 && y <= y1) continue;
            const Rgba c = At(x, y);
            const bool red = c.r > 250 && c.g < 5 && c.b < 5;
            const bool background =
                std::abs(c.r - 51) < 4 && std::abs(c.g - 77) < 4 && std::abs(c.b - 128) < 4;
            between += !red && !background;
        }
    EXPECT_GT(between, 100) << "the card's edges, some 250 pixels long, have pixels partly covered";
}

// The smoothing pass's copy of the frame is held only while solids are on the screen: a screen of pictures
// alone (the menus) has none, and a puzzle after it smooths its edges exactly as before.
TEST_F(RenderTest, TheSmoothingPassHoldsItsCopyOfTheFrameOnlyWhileSolidsAreDrawn) {
    // As in the game: the solids' camera, and a camera for the pictures drawn over them.
    Camera* solids = MakeCamera({0, 0, -3}, kBackground, "Solids");
    Camera* overlay = MakeCamera({0, 0, -3}, kBackground, "Overlay");
    for (Camera* cam : {solids, overlay}) {
        cam->orthographic = true;
        cam->orthographicSize = kHeight / 2.0f;
    }
    overlay->depth = 1;
    overlay->clearFlags = CameraClear::Depth;
    overlay->cullingMask = LayerBit(5);
    solids->cullingMask = ~LayerBit(5);
    auto pictureLook = MakeMaterial(ShaderKind::Sprite, Color::White());
    pictureLook->texture = OnePixelCheck();
    MakeRenderer("Check", Mesh::Quad(), pictureLook, {-40, 0, 0}, 5)->transform().setLocalScale({32, 32, 1});
    MeshRenderer* card = MakeRenderer("Red card", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed));
    card->transform().setLocalScale({50, 50, 1});
    card->transform().setRotation(AngleAxis(20, {0, 0, 1}));

    const std::uint64_t copyBytes = std::uint64_t(kWidth) * kHeight * 4;
    card->setEnabled(false);
    Draw("-pictures");
    const std::uint64_t pictureFrame = platform->lastRenderReport().frameBytes;
    EXPECT_GT(pictureFrame, 0u);

    card->setEnabled(true);
    Draw("-solid");
    EXPECT_EQ(platform->lastRenderReport().frameBytes, pictureFrame + copyBytes) << "the pass has its copy";
    const std::vector<std::uint8_t> smoothed = pixels;
    // Solids standing still (a child thinking): their frame is copied back as it stood, copy kept.
    for (int i = 0; i < kFrameCopyIdleFrames + 10; ++i) platform->Render(world);
    EXPECT_EQ(platform->lastRenderReport().frameBytes, pictureFrame + copyBytes) << "solids standing still";

    card->setEnabled(false);
    for (int i = 0; i < kFrameCopyIdleFrames; ++i) platform->Render(world);
    EXPECT_EQ(platform->lastRenderReport().frameBytes, pictureFrame + copyBytes) << "kept for a while";
    platform->Render(world);
    EXPECT_EQ(platform->lastRenderReport().frameBytes, pictureFrame)
        << "let go of after frames without solids";

    // Solids again: the copy is made again, and the same card is smoothed exactly as before (turned
    // another way first, so its camera draws it rather than copying back a view it kept of it).
    card->setEnabled(true);
    card->transform().setRotation(AngleAxis(35, {0, 0, 1}));
    Draw("-solid-turned");
    EXPECT_EQ(platform->lastRenderReport().frameBytes, pictureFrame + copyBytes);
    card->transform().setRotation(AngleAxis(20, {0, 0, 1}));
    Draw("-solid-again");
    EXPECT_TRUE(pixels == smoothed) << "the card's smoothed edges differ once the copy was made again";
}

// A scene change lets go of the old scene's pictures at the start of the next frame, before that frame
// uploads the new ones: a new picture given the name of one just let go of must still get its own pixels.
TEST_F(RenderTest, APictureMadeAsAnotherGoesShowsItsOwnPixels) {
    Camera* cam = MakeCamera();
    cam->orthographic = true;
    cam->orthographicSize = kHeight / 2.0f;
    auto look = MakeMaterial(ShaderKind::Unlit, Color::White());
    MakeRenderer("Picture", Mesh::Quad(), look)->transform().setLocalScale({40, 40, 1});
    const Color colours[] = {kRed, kGreen, kBlue, kRed, kGreen};
    for (const Color& c : colours) {
        auto picture = std::make_shared<Texture>();
        picture->name = "plain";
        picture->width = picture->height = 4;
        picture->mipmaps = false;
        for (int i = 0; i < 16; ++i)
            for (float v : {c.r, c.g, c.b, 1.0f}) picture->rgba.push_back(std::uint8_t(v * 255));
        look->texture = picture;  // the one before goes with this
        Draw();
        ExpectColor(At(kWidth / 2, kHeight / 2), c, "the middle of the picture");
    }
}

// An opaque picture (a movie's) that lands on the frame pixel for pixel is copied into it rather than
// drawn: the frame must be the one drawing it gives, wherever it lies, within the camera's part of the
// screen and with the picture turned or sized so that it cannot be copied (then it is drawn).
TEST_F(RenderTest, AnOpaquePictureLooksTheSameCopiedOrDrawn) {
    struct Case {
        const char* name;
        int width, height;  // the picture's
        Vec3 position;
        Vec3 scale;
        float turn;  // degrees about the view axis
        Vec4 viewport;
        bool behindACard = false;  // depth tested, half of it behind a nearer red card
    };
    const Vec4 whole{0, 0, 1, 1};
    const Case cases[] = {
        {"pixel for pixel in the middle", 40, 30, {0, 0, 0}, {40, 30, 1}, 0, whole},
        {"pixel for pixel, odd size, off the middle", 39, 29, {-17.5f, 9.5f, 0}, {39, 29, 1}, 0, whole},
        {"pixel for pixel, half past the left edge", 40, 30, {-80, -20, 0}, {40, 30, 1}, 0, whole},
        {"pixel for pixel, past the edge of the camera's part",
         40,
         30,
         {30, 0, 0},
         {40, 30, 1},
         0,
         {0.25f, 0.25f, 0.5f, 0.5f}},
        {"mirrored", 40, 30, {0, 0, 0}, {-40, 30, 1}, 0, whole},
        {"upside down", 40, 30, {0, 0, 0}, {40, 30, 1}, 180, whole},
        {"a quarter turned", 40, 30, {0, 0, 0}, {40, 30, 1}, 90, whole},
        {"twice its size", 40, 30, {0, 0, 0}, {80, 60, 1}, 0, whole},
        {"half a pixel off", 40, 30, {0.5f, 0, 0}, {40, 30, 1}, 0, whole},
        {"pixel for pixel, half behind a nearer card", 40, 30, {0, 0, 0}, {40, 30, 1}, 0, whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> frames[2];
        for (const bool opaque : {false, true}) {
            World w;
            w.setScreenSize({kWidth, kHeight});
            auto* cam = w.CreateObject("Cam")->AddComponent<Camera>();
            cam->transform().setPosition({0, 0, -10});
            cam->orthographic = true;
            cam->orthographicSize = kHeight * c.viewport.w / 2.0f;  // a unit a pixel
            cam->rect = c.viewport;
            cam->backgroundColor = kBackground;
            auto picture = std::make_shared<Texture>();
            picture->width = c.width;
            picture->height = c.height;
            picture->mipmaps = false;
            picture->linearFilter = false;
            for (int y = 0; y < picture->height; ++y)
                for (int x = 0; x < picture->width; ++x)
                    for (int v : {x * 6, y * 8, (x * 7 + y * 13) % 256, 255})
                        picture->rgba.push_back(std::uint8_t(v));
            auto look = MakeMaterial(ShaderKind::Unlit, Color::White());
            look->texture = picture;
            look->transparent = true;
            look->depthTest = c.behindACard;
            look->doubleSided = true;
            look->opaquePicture = opaque;
            GameObject* g = w.CreateObject("Picture");
            g->transform().setPosition(c.position);
            g->transform().setLocalScale(c.scale);
            g->transform().setRotation(AngleAxis(c.turn, {0, 0, 1}));
            auto* r = g->AddComponent<MeshRenderer>();
            r->sharedMesh = Mesh::Quad();
            r->materials.push_back(look);
            if (c.behindACard) {
                GameObject* card = w.CreateObject("Card");
                card->transform().setPosition({-20, 0, -1});
                card->transform().setLocalScale({40, 60, 1});
                auto* cr = card->AddComponent<MeshRenderer>();
                cr->sharedMesh = Mesh::Quad();
                cr->materials.push_back(MakeMaterial(ShaderKind::Unlit, kRed));
            }
            platform->Render(w);
            ASSERT_TRUE(platform->ReadPixels(frames[opaque], width, height));
        }
        int differing = 0, shown = 0;
        for (std::size_t i = 0; i < frames[0].size(); i += 4) {
            differing += !std::equal(&frames[0][i], &frames[0][i] + 4, &frames[1][i]);
            shown += frames[1][i] != 51 || frames[1][i + 1] != 77 || frames[1][i + 2] != 128;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(shown, 200) << "pixels of the picture on the screen";
    }
}

// A camera drawn after another in part of the screen (the picture card over the table) covers its
// pixels: the smoothing of the first one's edges, passing behind it, leaves them alone.
TEST_F(RenderTest, TheSmoothingOfOneCamerasEdgesStopsAtTheCamerasDrawnOverThem) {
    Camera* table = MakeCamera({0, 0, -3}, kBackground, "Table camera");
    Camera* card = MakeCamera({1000, 1000, -3}, kBackground, "Card camera");
    card->depth = 1;
    card->rect = {0.5f, 0.5f, 0.5f, 0.5f};  // the top right quarter: 80x60 pixels
    for (Camera* cam : {table, card}) cam->orthographic = true;
    table->orthographicSize = kHeight / 2.0f;  // a unit a pixel
    card->orthographicSize = kHeight / 4.0f;
    table->cullingMask = LayerBit(0);
    card->cullingMask = LayerBit(6);
    MeshRenderer* red = MakeRenderer("Red card", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed));
    red->transform().setLocalScale({70, 70, 1});
    red->transform().setRotation(AngleAxis(20, {0, 0, 1}));  // its right edge runs under the card camera
    auto checkLook = MakeMaterial(ShaderKind::Unlit, Color::White());
    checkLook->texture = OnePixelCheck();
    MakeRenderer("Check", Mesh::Quad(), checkLook, {1000, 1000, 0}, 6)
        ->transform()
        .setLocalScale({32, 32, 1});
    Draw();

    // The check fills the middle of the card camera's quarter, on whole pixels; its own border is an
    // edge the pass smooths, so only its inside is looked at.
    const Vec2 centre = Project(*card, {1000, 1000, 0});
    const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));
    ExpectBlackAndWhiteOnly(cx - 15, cy - 15, cx + 15, cy + 15);
}

// A camera laying something opaque over the whole frame (the fader's black box between two scenes)
// hides the cameras before it, which then are not drawn; anything that lets a pixel of theirs through
// keeps them drawn, and the frame looks the same either way.
TEST_F(RenderTest, ACameraCoveringTheWholeFrameHidesTheCamerasBeforeIt) {
    enum class Picture { None, Opaque, SeeThrough };
    const Color kGreenish{0.2f, 0.8f, 0.4f, 1}, kHalfRed{0.5f, 0, 0, 1},
        kHalfBackground{0.1f, 0.15f, 0.25f, 1};
    struct Case {
        const char* name;
        Color color;
        Picture picture;
        float size;  // of the box, in widths and heights of the frame
        CameraClear clear;
        Vec4 rect;
        bool depthTest;
        int hidden;
        Color middle, corner;  // the red card's middle, and the frame's bottom left corner
    } cases[] = {
        {"an opaque colour over the whole frame",
         Color::Black(),
         Picture::None,
         1.1f,
         CameraClear::Depth,
         {0, 0, 1, 1},
         true,
         1,
         Color::Black(),
         Color::Black()},
        {"an opaque picture over the whole frame",
         Color::White(),
         Picture::Opaque,
         1.1f,
         CameraClear::Depth,
         {0, 0, 1, 1},
         true,
         1,
         kGreenish,
         kGreenish},
        {"a camera clearing the frame to its own colour",
         {0, 0, 0, 0},
         Picture::None,
         1.1f,
         CameraClear::SolidColor,
         {0, 0, 1, 1},
         true,
         1,
         kGreen,
         kGreen},
        {"an opaque picture tinted black at half strength",
         {0, 0, 0, 0.5f},
         Picture::Opaque,
         1.1f,
         CameraClear::Depth,
         {0, 0, 1, 1},
         true,
         0,
         kHalfRed,
         kHalfBackground},
        {"a colour at half strength",
         {0, 0, 0, 0.5f},
         Picture::None,
         1.1f,
         CameraClear::Depth,
         {0, 0, 1, 1},
         true,
         0,
         kHalfRed,
         kHalfBackground},
        {"a picture with see-through texels",
         Color::White(),
         Picture::SeeThrough,
         1.1f,
         CameraClear::Depth,
         {0, 0, 1, 1},
         true,
         0,
         {0.6f, 0.4f, 0.2f, 1},
         {0.2f, 0.55f, 0.45f, 1}},
        {"a box short of the frame's edges",
         Color::Black(),
         Picture::None,
         0.9f,
         CameraClear::Depth,
         {0, 0, 1, 1},
         true,
         0,
         Color::Black(),
         kBackground},
        {"a camera over the right half of the frame",
         Color::Black(),
         Picture::None,
         1.1f,
         CameraClear::Depth,
         {0.5f, 0, 0.5f, 1},
         true,
         0,
         Color::Black(),
         kBackground},
        {"a camera keeping the depth before it",
         Color::Black(),
         Picture::None,
         1.1f,
         CameraClear::Nothing,
         {0, 0, 1, 1},
         false,
         0,
         Color::Black(),
         Color::Black()},
    };
    Camera* solids = MakeCamera({0, 0, -3}, kBackground, "Solids");
    solids->cullingMask = ~LayerBit(5);
    MakeRenderer("Red card", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed));
    Camera* cover = MakeCamera({0, 0, -3}, kGreen, "Cover camera");
    cover->depth = 1;
    cover->orthographic = true;
    cover->orthographicSize = kHeight / 2.0f;  // a unit a pixel
    cover->cullingMask = LayerBit(5);
    auto picture = [](std::uint8_t alpha) {
        auto t = std::make_shared<Texture>();
        t->name = "box";
        t->width = t->height = 2;
        t->linearFilter = t->mipmaps = false;
        for (int i = 0; i < 4; ++i) t->rgba.insert(t->rgba.end(), {51, 204, 102, alpha});
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cover->clearFlags = c.clear;
        cover->rect = c.rect;
        auto boxMesh = Mesh::Quad();
        auto look = MakeMaterial(ShaderKind::Sprite, c.color);
        look->depthTest = c.depthTest;
        if (c.picture != Picture::None) {
            look->texture = picture(c.picture == Picture::Opaque ? 255 : 128);
            boxMesh->opaqueTexels = {c.picture == Picture::Opaque};
        }
        MeshRenderer* box = MakeRenderer("Box", boxMesh, look, {0, 0, 0}, 5);
        box->transform().setLocalScale({kWidth * c.size, kHeight * c.size, 1});
        Draw(std::string("_") + c.name);
        EXPECT_EQ(platform->lastRenderReport().hiddenCameras, c.hidden);
        ExpectColor(At(Project(*solids, {0.2f, 0, 0})), c.middle, "the card's middle", 4);
        ExpectColor(At(1, 1), c.corner, "the corner", 4);
        world.DestroyNow(&box->gameObject());
    }
}

// A frame that stands still is kept once it has been drawn the same twice running, and copied back whole
// while it stays so; so is a view of solids whose pictures laid over it after the smoothing pass change.
// Whatever changes what the view shows draws it again. It is not kept where a camera drawn over it before
// the pass leaves some of it showing, nor where a camera after it keeps its depth. Each frame must equal
// the same scene drawn afresh in a world of its own.
TEST_F(RenderTest, AStillViewIsCopiedBackUntilWhatItShowsChanges) {
    enum class Cover { None, DrawsOverIt, KeepsItsDepth };
    struct Scene {
        MeshRenderer* cube = nullptr;
        MeshRenderer* picture = nullptr;
        MeshRenderer* coverCube = nullptr;
        Camera* cam = nullptr;
    };
    // A lit cube turned to show its edges, a picture laid over it by a 2D camera, and perhaps a third camera.
    auto build = [](World& w, Cover cover) {
        w.setScreenSize({kWidth, kHeight});
        Scene s;
        s.cam = w.CreateObject("Solids")->AddComponent<Camera>();
        s.cam->transform().setPosition({0, 0, -3});
        s.cam->backgroundColor = kBackground;
        s.cam->cullingMask = LayerBit(0);
        s.cube = w.CreateObject("Cube")->AddComponent<MeshRenderer>();
        s.cube->sharedMesh = Mesh::Cube();
        s.cube->materials = {MakeMaterial(ShaderKind::Lit, kRed)};
        s.cube->transform().setRotation(EulerToQuat({20, 30, 0}));
        auto* overlay = w.CreateObject("Overlay")->AddComponent<Camera>();
        overlay->transform().setPosition({0, 0, -3});
        overlay->depth = 2;
        overlay->clearFlags = CameraClear::Depth;
        overlay->orthographic = true;
        overlay->cullingMask = LayerBit(5);
        GameObject* picture = w.CreateObject("Picture");
        picture->setLayer(5);
        picture->transform().setPosition({-0.6f, 0.5f, 0});
        picture->transform().setLocalScale({0.8f, 0.8f, 1});
        s.picture = picture->AddComponent<MeshRenderer>();
        s.picture->sharedMesh = Mesh::Quad();
        s.picture->materials = {MakeMaterial(ShaderKind::Sprite, {0, 1, 0, 0.5f})};
        if (cover != Cover::None) {
            auto* c = w.CreateObject("Cover")->AddComponent<Camera>();
            c->transform().setPosition({0, 0, -3});
            c->depth = 1;
            c->cullingMask = LayerBit(6);
            c->clearFlags = cover == Cover::DrawsOverIt ? CameraClear::Depth : CameraClear::Nothing;
            GameObject* g = w.CreateObject("Cover cube");
            g->setLayer(6);
            // Drawing over the cube's right side, or hidden behind the cube by its depth.
            g->transform().setPosition(cover == Cover::DrawsOverIt ? Vec3(0.9f, 0, -0.5f) : Vec3(0.3f, 0, 2));
            g->transform().setLocalScale({0.6f, 0.6f, 0.6f});
            s.coverCube = g->AddComponent<MeshRenderer>();
            s.coverCube->sharedMesh = Mesh::Cube();
            s.coverCube->materials = {MakeMaterial(ShaderKind::Lit, kBlue)};
        }
        return s;
    };
    enum class Copied { Frame, View, Nothing };  // in the last frame: the whole frame, the solids' view
    struct Case {
        const char* name;
        Cover cover;
        int frames;  // the change goes on for this many frames
        std::function<void(Scene&, int frame)> change;
        Copied last;
    };
    // Changing for more frames than a still frame is held, the picture over the view lets the view be kept.
    constexpr int kGoingOn = 12;
    const std::vector<Case> cases = {
        {"nothing changed", Cover::None, 1, [](Scene&, int) {}, Copied::Frame},
        {"the cube turned", Cover::None, 1,
         [](Scene& s, int) {
             s.cube->transform().setRotation(EulerToQuat({20, 40, 0}));
         },
         Copied::Nothing},
        {"the cube changed colour", Cover::None, 1,
         [](Scene& s, int) { s.cube->materials[0]->color = kGreen; }, Copied::Nothing},
        {"the cube's mesh was replaced", Cover::None, 1,
         [](Scene& s, int) { s.cube->sharedMesh = Mesh::Sphere(); }, Copied::Nothing},
        {"the camera moved", Cover::None, 1,
         [](Scene& s, int) {
             s.cam->transform().setPosition({0.2f, 0, -3});
         },
         Copied::Nothing},
        {"its background changed", Cover::None, 1, [](Scene& s, int) { s.cam->backgroundColor = kGreen; },
         Copied::Nothing},
        {"its view shrank", Cover::None, 1,
         [](Scene& s, int) {
             s.cam->rect = {0, 0, 0.75f, 1};
         },
         Copied::Nothing},
        {"the picture over it moved on", Cover::None, kGoingOn,
         [](Scene& s, int i) {
             s.picture->transform().setPosition({0.5f - 0.02f * float(i), -0.4f, 0});
         },
         Copied::View},
        {"the picture over it faded", Cover::None, kGoingOn,
         [](Scene& s, int i) { s.picture->materials[0]->color.a = 0.45f - 0.02f * float(i); }, Copied::View},
        {"a camera drawing over it moved its solid on", Cover::DrawsOverIt, kGoingOn,
         [](Scene& s, int i) {
             s.coverCube->transform().setPosition({0.9f - 0.1f * float(i), 0, -0.5f});
         },
         Copied::Nothing},
        {"a camera after it keeps its depth", Cover::KeepsItsDepth, kGoingOn,
         [](Scene& s, int i) {
             s.coverCube->transform().setPosition({0.3f - 0.05f * float(i), 0, 2});
         },
         Copied::Nothing},
    };
    auto frame = [&](World& w) {
        platform->Render(w);
        std::vector<std::uint8_t> rgba;
        int fw = 0, fh = 0;
        EXPECT_TRUE(platform->ReadPixels(rgba, fw, fh));
        return rgba;
    };
    const std::uint64_t screenBytes = std::uint64_t(kWidth) * kHeight * 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Scene s = build(w, c.cover);
        const std::vector<std::uint8_t> first = frame(w);
        frame(w);
        const std::vector<std::uint8_t> still = frame(w);
        EXPECT_TRUE(platform->lastRenderReport().frameCopiedBack);
        EXPECT_EQ(platform->lastRenderReport().keptBytes, screenBytes)
            << "one copy of the screen while still";
        EXPECT_TRUE(still == first) << "the still frame differs from the first";
        std::vector<std::uint8_t> last;
        for (int i = 0; i < c.frames; ++i) {
            c.change(s, i);
            last = frame(w);
        }
        EXPECT_EQ(platform->lastRenderReport().frameCopiedBack, c.last == Copied::Frame);
        EXPECT_EQ(platform->lastRenderReport().viewsCopiedBack, c.last == Copied::View ? 1 : 0);
        World fresh;
        Scene f = build(fresh, c.cover);
        c.change(f, c.frames - 1);
        EXPECT_TRUE(last == frame(fresh)) << "differs from the changed scene drawn afresh";
    }
}

// Something see-through at no opacity leaves every pixel as it was, its outline too: the smoothing pass
// does not work along the edges of a card nobody can see.
TEST_F(RenderTest, AnInvisibleSolidLeavesTheFrameAsItWas) {
    MakeCamera();
    MakeRenderer("Cube", Mesh::Cube(), MakeMaterial(ShaderKind::Lit, kRed))
        ->transform()
        .setRotation(EulerToQuat({20, 30, 0}));
    auto clear = MakeMaterial(ShaderKind::Lit, {0, 1, 0, 0});
    clear->transparent = true;
    MeshRenderer* card = MakeRenderer("Invisible card", Mesh::Quad(), clear, {0.4f, 0.3f, -0.9f});
    card->transform().setRotation(AngleAxis(25, {0, 0, 1}));
    card->setEnabled(false);
    Draw("-without");
    const std::vector<std::uint8_t> without = pixels;
    const int drawCalls = platform->lastRenderReport().drawCalls;
    card->setEnabled(true);
    Draw("-with");
    EXPECT_TRUE(pixels == without);
    EXPECT_EQ(platform->lastRenderReport().drawCalls, drawCalls);
}

// Under the box, in the box's own camera (the level's buttons under the fader's black box as it opens): a
// picture that cannot be seen is not drawn, so it reaches the GPU only once the box lifts; one laid over
// the box still shows.
TEST_F(RenderTest, APictureUnderTheCoverInItsOwnCameraWaitsUntilItCanBeSeen) {
    const Color kOrange{1, 0.5f, 0, 1};
    struct Case {
        const char* name;
        float z;  // the camera looks along +z from -3: farther pictures are laid first
        int uploadsCovered;
        Color middleCovered;
    } cases[] = {
        {"a picture under the box", 1, 0, Color::Black()},
        {"a picture over the box", -1, 1, kOrange},
    };
    // As in the game: the scene's own camera, and the screen's camera with the buttons and the box.
    MakeCamera({0, 0, -3}, kBackground, "Scene")->cullingMask = ~LayerBit(5);
    Camera* cam = MakeCamera({0, 0, -3}, kBackground, "Screen");
    cam->depth = 1;
    cam->clearFlags = CameraClear::Depth;
    cam->cullingMask = LayerBit(5);
    cam->orthographic = true;
    cam->orthographicSize = kHeight / 2.0f;
    auto box = MakeMaterial(ShaderKind::Sprite, Color::Black());
    MeshRenderer* cover = MakeRenderer("Box", Mesh::Quad(), box, {0, 0, 0}, 5);
    cover->transform().setLocalScale({kWidth * 1.1f, kHeight * 1.1f, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto look = MakeMaterial(ShaderKind::Sprite, Color::White());
        look->texture = std::make_shared<Texture>();
        look->texture->name = "button";
        look->texture->width = look->texture->height = 2;
        look->texture->linearFilter = look->texture->mipmaps = false;
        for (int i = 0; i < 4; ++i) look->texture->rgba.insert(look->texture->rgba.end(), {255, 128, 0, 255});
        MeshRenderer* button = MakeRenderer("Button", Mesh::Quad(), look, {0, 0, c.z}, 5);
        button->transform().setLocalScale({40, 40, 1});

        cover->setEnabled(true);
        Draw(std::string("_covered_") + c.name);
        EXPECT_EQ(platform->lastRenderReport().textureUploads, c.uploadsCovered);
        ExpectColor(At(kWidth / 2, kHeight / 2), c.middleCovered, "the middle");
        ExpectColor(At(1, 1), Color::Black(), "the corner");

        cover->setEnabled(false);
        Draw(std::string("_open_") + c.name);
        EXPECT_EQ(platform->lastRenderReport().textureUploads, 1 - c.uploadsCovered);
        ExpectColor(At(kWidth / 2, kHeight / 2), kOrange, "the middle");
        ExpectColor(At(1, 1), kBackground, "the corner");
        world.DestroyNow(&button->gameObject());
    }
}

// A big picture kept under the box (the level's buttons at a tablet's size) is sent to the GPU a band a
// frame while the box is up, so the frame the box lifts has nothing left to send.
TEST_F(RenderTest, APictureUnderTheCoverIsSentInBandsWhileItIsHidden) {
    MakeCamera({0, 0, -3}, kBackground, "Scene")->cullingMask = ~LayerBit(5);
    Camera* cam = MakeCamera({0, 0, -3}, kBackground, "Screen");
    cam->depth = 1;
    cam->clearFlags = CameraClear::Depth;
    cam->cullingMask = LayerBit(5);
    cam->orthographic = true;
    cam->orthographicSize = kHeight / 2.0f;
    MeshRenderer* cover =
        MakeRenderer("Box", Mesh::Quad(), MakeMaterial(ShaderKind::Sprite, Color::Black()), {0, 0, 0}, 5);
    cover->transform().setLocalScale({kWidth * 1.1f, kHeight * 1.1f, 1});
    auto look = MakeMaterial(ShaderKind::Sprite, Color::White());
    look->texture = std::make_shared<Texture>();
    look->texture->name = "buttons";
    look->texture->width = look->texture->height = 1024;  // 4 MB: more than a frame's share
    look->texture->linearFilter = look->texture->mipmaps = false;
    for (int i = 0; i < 1024 * 1024; ++i)
        look->texture->rgba.insert(look->texture->rgba.end(), {200, 200, 200, 255});
    MakeRenderer("Buttons", Mesh::Quad(), look, {0, 0, 1}, 5)->transform().setLocalScale({40, 40, 1});

    std::uint64_t sentWhileHidden = 0;
    for (int i = 0; i < 4; ++i) {
        Draw("-covered");
        EXPECT_LT(platform->lastRenderReport().textureBytes, look->texture->rgba.size()) << "frame " << i;
        sentWhileHidden += platform->lastRenderReport().textureBytes;
    }
    EXPECT_EQ(sentWhileHidden, std::uint64_t(1024) * 1024 * 4);
    cover->setEnabled(false);
    Draw("-open");
    EXPECT_EQ(platform->lastRenderReport().textureBytes, 0u);
    ExpectColor(At(kWidth / 2, kHeight / 2), {200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}, "the buttons", 4);
}

// A scene loaded during a frame's logic has not started when that frame is drawn (its fader not yet
// over it, its overlays where its file has them): the frame before is shown again instead, once, and the
// new scene is drawn from the next frame. With no frame before it, the scene is drawn at once.
TEST_F(RenderTest, AFrameThatLoadedASceneShowsTheFrameBeforeIt) {
    const struct {
        const char* name;
        bool drawnBefore;
    } cases[] = {{"after a frame on the screen", true}, {"as the very first frame", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.reset();
        platform = test::MakeOffscreenPlatform(kWidth, kHeight, &reason);
        ASSERT_TRUE(platform) << reason;
        world.scenes().RegisterBuilder("red", [this](World&, Scene&) {
            MakeCamera({0, 0, -3}, kRed);
            return true;
        });
        world.scenes().RegisterBuilder("green", [this](World&, Scene&) {
            MakeCamera({0, 0, -3}, kGreen);
            return true;
        });
        ASSERT_TRUE(world.scenes().LoadSceneNow("red"));
        if (c.drawnBefore) {
            world.Frame(1.0f / 60.0f);
            Draw("-red");
            ExpectColor(At(1, 1), kRed, "the first scene");
        }
        ASSERT_TRUE(world.scenes().LoadScene("green"));
        world.Frame(1.0f / 60.0f);
        Draw("-loaded");
        EXPECT_EQ(platform->lastRenderReport().shownAgain, c.drawnBefore);
        ExpectColor(At(1, 1), c.drawnBefore ? kRed : kGreen, "the frame that loaded the scene");
        world.Frame(1.0f / 60.0f);
        Draw("-next");
        EXPECT_FALSE(platform->lastRenderReport().shownAgain);
        ExpectColor(At(1, 1), kGreen, "the frame after");
    }
}

TEST_F(RenderTest, HalfTransparentSpriteBlendsToGrey) {
    MakeCamera({0, 0, -3}, Color::Black());
    MakeRenderer("Glass", Mesh::Quad(), MakeMaterial(ShaderKind::Sprite, {1, 1, 1, 0.5f}));
    Draw();
    Rgba c = At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.g, 128, 3);
    EXPECT_NEAR(c.b, 128, 3);
    ExpectColor(At(1, 1), Color::Black(), "corner");
}

// Opaque things hide farther ones whatever order they were made in; see-through ones are laid back to
// front, unless a sorting order says otherwise.
TEST_F(RenderTest, DepthAndTransparentOrder) {
    struct Case {
        const char* name;
        bool transparent;
        bool nearFirst;  // the near (blue) object was made first
        int farSortingOrder;
        bool blueOnTop;
    } cases[] = {
        {"opaque, near made last", false, false, 0, true},
        {"opaque, near made first", false, true, 0, true},
        {"see-through, back to front", true, true, 0, true},
        {"see-through, far sorted later", true, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.setScreenSize({kWidth, kHeight});
        auto* cam = w.CreateObject("Cam")->AddComponent<Camera>();
        cam->transform().setPosition({0, 0, -3});
        cam->backgroundColor = Color::Black();
        const float alpha = c.transparent ? 0.5f : 1.0f;
        auto make = [&](const char* name, Color color, float z) {
            auto* r = w.CreateObject(name)->AddComponent<MeshRenderer>();
            r->transform().setPosition({0, 0, z});
            r->sharedMesh = Mesh::Quad();
            r->materials.push_back(MakeMaterial(ShaderKind::Unlit, {color.r, color.g, color.b, alpha}));
            return r;
        };
        MeshRenderer* farRed = nullptr;
        if (c.nearFirst) make("Near", kBlue, 0);
        farRed = make("Far", kRed, 1);
        if (!c.nearFirst) make("Near", kBlue, 0);
        farRed->sortingOrder = c.farSortingOrder;
        platform->Render(w);
        ASSERT_TRUE(platform->ReadPixels(pixels, width, height));
        Rgba centre = At(kWidth / 2, kHeight / 2);
        EXPECT_EQ(centre.b > centre.r, c.blueOnTop) << centre.r << "," << centre.b;
        if (!c.transparent) {
            EXPECT_EQ(centre.r, 0) << "nothing of the hidden quad shows";
        }
    }
}

// Material i draws submesh i; the last material covers further submeshes; a missing one draws nothing.
TEST_F(RenderTest, MaterialsMapToSubmeshes) {
    auto mesh = std::make_shared<Mesh>();
    for (float x : {-0.6f, 0.6f}) {
        auto base = std::uint32_t(mesh->positions.size());
        mesh->positions.insert(
            mesh->positions.end(),
            {{x - 0.5f, -0.5f, 0}, {x - 0.5f, 0.5f, 0}, {x + 0.5f, 0.5f, 0}, {x + 0.5f, -0.5f, 0}});
        mesh->submeshes.push_back({base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Material>> materials;
        Color left, right;
    } cases[] = {
        {"one material for both", {MakeMaterial(ShaderKind::Unlit, kRed)}, kRed, kRed},
        {"two materials",
         {MakeMaterial(ShaderKind::Unlit, kRed), MakeMaterial(ShaderKind::Unlit, kBlue)},
         kRed,
         kBlue},
        {"second missing", {MakeMaterial(ShaderKind::Unlit, kRed), nullptr}, kRed, kBackground},
        {"first missing", {nullptr, MakeMaterial(ShaderKind::Unlit, kBlue)}, kBackground, kBlue},
        {"none", {}, kBackground, kBackground},
    };
    Camera* cam = MakeCamera();
    MeshRenderer* r = MakeRenderer("Pair", mesh, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r->materials = c.materials;
        Draw(std::string("_") + c.name);
        ExpectColor(At(Project(*cam, {-0.6f, 0, 0})), c.left, "left");
        ExpectColor(At(Project(*cam, {0.6f, 0, 0})), c.right, "right");
    }
}

// A second camera over the right half: what it clears decides what survives of the first camera's picture.
TEST_F(RenderTest, CamerasClearTheirOwnViewport) {
    struct Case {
        const char* name;
        CameraClear clear;
        Color rightBackground;
        bool quadOnRight;
    } cases[] = {
        {"solid colour", CameraClear::SolidColor, kBlue, true},
        {"depth only", CameraClear::Depth, kRed, true},
        {"nothing", CameraClear::Nothing, kRed, true},
    };
    Camera* first = MakeCamera({0, 0, -3}, kRed, "First");
    first->cullingMask = 0;
    Camera* second = MakeCamera({0, 0, -3}, kBlue, "Second");
    second->depth = 1;
    second->rect = {0.5f, 0, 0.5f, 1};
    MakeRenderer("Green", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kGreen), {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second->clearFlags = c.clear;
        Draw(std::string("_") + c.name);
        ExpectColor(At(kWidth / 4, kHeight / 2), kRed, "left half is the first camera's");
        ExpectColor(At(kWidth - 2, 2), c.rightBackground, "right half background");
        ExpectColor(At(3 * kWidth / 4, kHeight / 2), kGreen, "the second camera's view centre");
    }
}

// A camera clearing its part of the screen to the colour the whole frame was just cleared to finds it so
// already (the clear is left out, as a software driver pays for a partial clear as for drawing); anything
// drawn there before it still goes under its clear.
TEST_F(RenderTest, ACameraClearsItsPartOfTheScreenUnlessItHoldsItsColourAlready) {
    struct Case {
        const char* name;
        Color secondBackground;
        bool firstDrawsThere;
    } cases[] = {
        {"the colour the frame has", kBlue, false},
        {"another colour", kGreen, false},
        {"the frame's colour, over something drawn there", kBlue, true},
    };
    Camera* first = MakeCamera({0, 0, -3}, kBlue, "First");
    first->cullingMask = LayerBit(3);
    Camera* second = MakeCamera({0, 0, -3}, kBlue, "Second");
    second->depth = 1;
    second->rect = {0.5f, 0, 0.5f, 1};
    second->cullingMask = LayerBit(0);
    MeshRenderer* under =
        MakeRenderer("Under", Mesh::Quad(), MakeMaterial(ShaderKind::Sprite, kRed), {0, 0, 0}, 3);
    under->transform().setLocalScale({3, 3, 1});  // across both halves, not the whole view
    MeshRenderer* over =
        MakeRenderer("Over", Mesh::Cube(), MakeMaterial(ShaderKind::Lit, kRed), {0, 1.2f, 0});
    over->transform().setLocalScale({0.3f, 0.3f, 0.3f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second->backgroundColor = c.secondBackground;
        under->setEnabled(c.firstDrawsThere);
        Draw(std::string("_") + c.name);
        ExpectColor(At(kWidth - 2, 2), c.secondBackground, "the second camera's background");
        ExpectColor(At(3 * kWidth / 4, kHeight / 2), c.secondBackground, "the second camera's middle");
        ExpectColor(At(kWidth / 4, kHeight / 2), c.firstDrawsThere ? kRed : kBlue, "the first camera's half");
    }
}

// Flat-coloured card must read as a solid: the visible faces of a turned cube get clearly different light,
// the folds between them show as darker lines, and a flat quad has no line across its middle.
TEST_F(RenderTest, LitCubeReadsAsASolid) {
    Camera* cam = MakeCamera({0, 0, -3}, {0.9f, 0.9f, 0.9f, 1});
    const Color orange{1, 0.6f, 0.2f, 1};
    MeshRenderer* cube = MakeRenderer("Cube", Mesh::Cube(), MakeMaterial(ShaderKind::Lit, orange));
    cube->transform().setRotation(EulerToQuat({-25, 35, 0}));
    Draw();

    const Transform& t = cube->transform();
    const Vec3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vec3> seen;
    std::vector<int> brightness;
    for (Vec3 a : axes) {
        Vec3 centre = t.TransformPoint(a * 0.5f);
        if (glm::dot(t.TransformDirection(a), cam->transform().position() - centre) <= 0) continue;
        seen.push_back(a);
        brightness.push_back(At(Project(*cam, centre)).sum());
    }
    ASSERT_EQ(seen.size(), 3u) << "a turned cube shows three faces";
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j)
            EXPECT_GT(std::abs(brightness[i] - brightness[j]), 40)
                << "faces " << i << " and " << j << ": " << brightness[i] << " vs " << brightness[j];
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j) {
            Vec2 fold = Project(*cam, t.TransformPoint((seen[i] + seen[j]) * 0.5f));
            EXPECT_LT(DarkestAround(fold).sum(), 0.8f * float(std::min(brightness[i], brightness[j])))
                << "fold between faces " << i << " and " << j;
        }

    cube->gameObject().SetActive(false);
    MakeRenderer("Card", Mesh::Quad(), MakeMaterial(ShaderKind::Lit, orange));
    Draw("_quad");
    const int middle = At(Project(*cam, {0, 0, 0})).sum();  // on the diagonal between its two triangles
    const int aside = At(Project(*cam, {0.2f, -0.15f, 0})).sum();
    EXPECT_NEAR(middle, aside, 6) << "no line where the two triangles of a flat face meet";
    EXPECT_LT(DarkestAround(Project(*cam, {0.5f, 0, 0})).sum(), 0.8f * float(aside))
        << "the border has a line";
    EXPECT_GT(aside, 0);
}

TEST_F(RenderTest, ChangedMeshIsUploadedAgain) {
    Camera* cam = MakeCamera();
    auto mesh = Mesh::Quad();
    MakeRenderer("Quad", mesh, MakeMaterial(ShaderKind::Unlit, kRed));
    Draw();
    ExpectColor(At(Project(*cam, {0, 0, 0})), kRed, "before");
    for (Vec3& p : mesh->positions) p.x -= 1.0f;
    mesh->RecalculateBounds();
    mesh->MarkChanged();
    Draw("_moved");
    ExpectColor(At(Project(*cam, {0, 0, 0})), kBackground, "old place");
    ExpectColor(At(Project(*cam, {-1, 0, 0})), kRed, "new place");
}

// Broken data is reported and drawn as well as it can be, never a crash.
TEST_F(RenderTest, BrokenMeshesAndTexturesAreReported) {
    Camera* cam = MakeCamera();
    auto mesh = Mesh::Quad();
    mesh->submeshes[0].insert(mesh->submeshes[0].end(), {0, 1, 99});  // a vertex that does not exist
    mesh->normals.clear();
    auto material = MakeMaterial(ShaderKind::Unlit, kRed);
    material->texture = std::make_shared<Texture>();
    material->texture->name = "short.png";
    material->texture->width = material->texture->height = 4;
    material->texture->rgba.assign(10, 0);
    MakeRenderer("Broken", mesh, material);
    auto target = Texture::MakeRenderTarget("Empty", 0, 0);
    Camera* nowhere = MakeCamera({0, 0, -3}, kBlue, "Nowhere");
    nowhere->targetTexture = target;

    test::LogCapture log;
    Draw();
    ExpectColor(At(Project(*cam, {0, 0, 0})), kRed, "the good triangles, white texture");
    EXPECT_TRUE(log.Contains("beyond its 4 vertices")) << "mesh";
    EXPECT_TRUE(log.Contains("short.png")) << "texture";
    EXPECT_TRUE(log.Contains("Render target Empty has no size")) << "target";
    log.lines.clear();
    Draw("_again");
    EXPECT_TRUE(log.lines.empty()) << "each problem is reported once, not every frame";
}

TEST_F(RenderTest, ScreenshotIsTopRowFirstPng) {
    Camera* cam = MakeCamera();
    MakeRenderer("Up", Mesh::Quad(), MakeMaterial(ShaderKind::Unlit, kRed), {0, 1, 0});
    Draw();
    const std::string path = ScreenshotFolder() + "/RenderTest.ScreenshotIsTopRowFirstPng.png";
    std::string error;
    auto png = Texture::LoadFile(path, &error);  // the loader turns rows back to bottom first
    ASSERT_TRUE(png) << error;
    ASSERT_EQ(png->width, kWidth);
    ASSERT_EQ(png->height, kHeight);
    Vec2 red = Project(*cam, {0, 1, 0});
    const std::uint8_t* p = &png->rgba[(std::size_t(red.y) * kWidth + std::size_t(red.x)) * 4];
    EXPECT_EQ(int(p[0]), 255);
    EXPECT_EQ(int(p[2]), 0);
    EXPECT_EQ(int(p[3]), 255);
    ExpectColor(At(red), kRed, "frame");
}

TEST(RenderPlatformTest, NoFrameNoScreenshot) {
    PlatformOptions o;
    o.mode = PlatformMode::Offscreen;
    o.width = 32;
    o.height = 32;
    test::LogCapture log;
    auto platform = CreateSdlPlatform(o);
    if (!platform) GTEST_SKIP() << "no GL ES 3.0 context off-screen here";
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(platform->ReadPixels(rgba, w, h));
    EXPECT_FALSE(platform->SaveScreenshot(ScreenshotFolder() + "/never.png"));
    EXPECT_TRUE(log.Contains("never.png"));
    EXPECT_FALSE(std::filesystem::exists(ScreenshotFolder() + "/never.png"));
    EXPECT_FALSE(CreateSdlPlatform(o)) << "one SDL window at a time";
}

// Windowed mode, for a machine with a display (or xvfb-run); set NETFOLD_TEST_WINDOWED=1 to run it.
TEST(RenderPlatformTest, WindowedFrameUnderADisplay) {
    if (!std::getenv("NETFOLD_TEST_WINDOWED")) GTEST_SKIP() << "set NETFOLD_TEST_WINDOWED=1 with a display";
    PlatformOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.vsync = false;
    auto platform = CreateSdlPlatform(o);
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->mode(), PlatformMode::Windowed);
    World w;
    auto* cam = w.CreateObject("Cam")->AddComponent<Camera>();
    cam->transform().setPosition({0, 0, -3});
    auto* r = w.CreateObject("Quad")->AddComponent<MeshRenderer>();
    r->sharedMesh = Mesh::Quad();
    r->materials.push_back(MakeMaterial(ShaderKind::Unlit, kRed));
    InputBuilder input;
    EXPECT_TRUE(platform->PollEvents(input));
    platform->Render(w);
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(platform->ReadPixels(rgba, width, height)) << "the frame outlives the swap";
    const std::uint8_t* c =
        &rgba[(std::size_t(height / 2) * std::size_t(width) + std::size_t(width / 2)) * 4];
    EXPECT_EQ(int(c[0]), 255);
    EXPECT_EQ(int(c[1]), 0);
    EXPECT_TRUE(platform->SaveScreenshot(ScreenshotFolder() + "/RenderPlatformTest.Windowed.png"));
}

}  // namespace
}  // namespace nf
