/*
 * Checks how Camera2D maps screen pixels to world units, how the camera for a layer is found, and
 * how ScreenAnchor keeps objects at the screen's edges. The first two tests run through one table
 * of screen sizes and fits, with a new World for each row so that no state carries over. The
 * conversions are checked as a round trip and against the plain Camera that the Camera2D drives.
 * The layer tests then change cameras step by step and compare the lookup after each change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/render/Camera.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SpriteTestSupport.h"

namespace nf {
namespace {

// One row of the table: the screen in pixels, the fit rule, and how many world units that screen
// should show.
struct ScreenCase {
    Vec2 screen;
    Camera2DFit fit;
    Vec2 scaled;  // expected scaled resolution for a 1024 x 768 native resolution
};

// Inside takes the smaller of the two ratios of screen to native size, so the native area stays
// wholly visible. For 1920 x 1080 the ratios are 1.875 and 1.40625; the smaller gives 1920 /
// 1.40625 = 1365.333 units across. Height and Width use their own side's ratio even if that cuts
// the other: at 1280 x 800, Width gives 1.25 and so 800 / 1.25 = 640 units of height.
const ScreenCase kScreens[] = {
    {{1024, 768}, Camera2DFit::Inside, {1024, 768}},        // native
    {{2048, 1536}, Camera2DFit::Inside, {1024, 768}},       // a "2x" tablet
    {{1920, 1080}, Camera2DFit::Inside, {1365.333f, 768}},  // wider: more to the sides
    {{800, 1280}, Camera2DFit::Inside, {1024, 1638.4f}},    // taller: more above and below
    {{1280, 800}, Camera2DFit::Height, {1228.8f, 768}},    {{1280, 800}, Camera2DFit::Width, {1024, 640}},
    {{480, 320}, Camera2DFit::Inside, {1152, 768}},
};

TEST(Camera2DTest, ScaledResolutionKeepsTheAspect) {
    for (const ScreenCase& c : kScreens) {
        World w;
        w.setScreenSize(c.screen);
        Camera2D* cam = test::MakeCamera2D(w);
        cam->fit = c.fit;
        EXPECT_EQ(cam->TargetResolution(), c.screen);
        EXPECT_NEAR(cam->ScaledResolution().x, c.scaled.x, 1e-2) << c.screen.x << "x" << c.screen.y;
        EXPECT_NEAR(cam->ScaledResolution().y, c.scaled.y, 1e-2) << c.screen.x << "x" << c.screen.y;
        // Zoom is screen pixels per world unit: 2048 / 1024 = 2 on the doubled screen.
        EXPECT_NEAR(cam->Zoom(), c.screen.x / c.scaled.x, 1e-4);
    }
}

TEST(Camera2DTest, ScreenAndWorldConvertBothWaysAndAgreeWithTheCamera) {
    const Vec2 pixels[] = {{0, 0}, {17.5f, 301}, {512, 384}, {1000, 20}};
    for (const ScreenCase& c : kScreens) {
        World w;
        w.setScreenSize(c.screen);
        Camera2D* cam = test::MakeCamera2D(w);
        cam->fit = c.fit;
        // The camera stands away from the origin so that a conversion which forgets its position
        // fails.
        cam->transform().setPosition({300, -40, -10});
        // No frame runs in this test, so Apply is called by hand before the plain camera is
        // compared with the Camera2D.
        cam->Apply();
        Camera* plain = cam->camera();
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(plain->orthographic);
        for (Vec2 p : pixels) {
            // A depth of 10 from a camera at z = -10 lands on the plane z = 0.
            Vec3 world = cam->ScreenToWorld(p, 10);
            EXPECT_NEAR(world.z, 0, 1e-4);
            Vec2 back = cam->WorldToScreen(world);
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
            // The renderer's camera sees the same point at the same pixel.
            Vec3 drawn = plain->WorldToScreenPoint(world);
            EXPECT_NEAR(drawn.x, p.x, 2e-2) << c.screen.x << "x" << c.screen.y;
            EXPECT_NEAR(drawn.y, p.y, 2e-2) << c.screen.x << "x" << c.screen.y;
        }
        // The screen's centre is the camera's position; its corners are the visible rectangle's.
        Vec3 centre = cam->ScreenToWorld(c.screen * 0.5f);
        EXPECT_NEAR(centre.x, 300, 1e-3);
        EXPECT_NEAR(centre.y, -40, 1e-3);
        Rect2 view = cam->VisibleRect();
        // Pixel (0, 0) is the lower left corner, so it matches the rectangle's minimum. On the
        // native screen that is (300 - 512, -40 - 384) = (-212, -424).
        Vec3 corner = cam->ScreenToWorld({0, 0});
        EXPECT_NEAR(corner.x, view.min.x, 1e-2);
        EXPECT_NEAR(corner.y, view.min.y, 1e-2);
    }
}

TEST(Camera2DTest, ANativeScreenShowsOnePixelPerUnit) {
    World w;
    w.setScreenSize({1024, 768});
    Camera2D* cam = test::MakeCamera2D(w);
    Vec3 p = cam->ScreenToWorld({612, 434});
    EXPECT_NEAR(p.x, 100, 1e-4);
    EXPECT_NEAR(p.y, 50, 1e-4);
    // The orthographic size is half the visible height: 768 / 2.
    EXPECT_EQ(cam->camera()->orthographicSize, 384);
}

TEST(Camera2DTest, LayersFindTheirCamera) {
    World w;
    Camera2D* ui = test::MakeCamera2D(w);
    ui->camera()->cullingMask = LayerBit(5);
    GameObject* scene = w.CreateObject("Main Camera");
    auto* perspective = scene->AddComponent<Camera>();
    // The two masks split the layers without overlap, so each lookup below has one possible
    // answer.
    perspective->cullingMask = kAllLayers & ~LayerBit(5);
    EXPECT_EQ(Camera2D::ForLayer(w, 5), ui);
    // Camera2D::ForLayer considers Camera2D components alone and gives null for a layer that just
    // a plain camera shows; CameraForLayer finds either kind.
    EXPECT_EQ(Camera2D::ForLayer(w, 0), nullptr);
    EXPECT_EQ(CameraForLayer(w, 5), ui->camera());
    EXPECT_EQ(CameraForLayer(w, 0), perspective);
    ui->setEnabled(false);
    EXPECT_EQ(Camera2D::ForLayer(w, 5), nullptr);
}

// The answer is remembered between frames; every change that can alter it must be seen at once.
TEST(Camera2DTest, ALayersCameraFollowsCamerasThatComeGoMoveAndChangeWhatTheyShow) {
    World w;
    Camera2D* first = test::MakeCamera2D(w);
    first->camera()->cullingMask = LayerBit(5);
    Camera2D* second = test::MakeCamera2D(w);
    second->camera()->cullingMask = LayerBit(5);
    GameObject* rig = w.CreateObject("Rig");
    w.Frame(1.0f / 60);
    // Both cameras show layer 5, and the one earlier in the object hierarchy wins. Asking here
    // also gives the lookup an answer to remember, which the steps below must overturn.
    ASSERT_EQ(Camera2D::ForLayer(w, 5), first);

    struct Step {
        const char* what;
        std::function<void()> change;
        Camera2D* const* expected;  // read after the change: the new camera is made by one
    };
    Camera2D* third = nullptr;
    // The steps build on one another, so their order matters. Most either take the winner away or
    // reorder the hierarchy: once first hangs under the rig, which comes after second, second
    // wins, until the rig itself moves to the front.
    const std::vector<Step> steps = {
        {"the first switched off", [&] { first->gameObject().SetActive(false); }, &second},
        {"the first back on", [&] { first->gameObject().SetActive(true); }, &first},
        {"the first's camera disabled", [&] { first->camera()->setEnabled(false); }, &second},
        {"the first's camera enabled", [&] { first->camera()->setEnabled(true); }, &first},
        {"the first no longer shows the layer", [&] { first->camera()->cullingMask = LayerBit(6); }, &second},
        {"the first shows it again", [&] { first->camera()->cullingMask = LayerBit(5); }, &first},
        {"the first moved under a later object", [&] { first->transform().SetParent(&rig->transform()); },
         &second},
        {"the rig moved first", [&] { rig->transform().SetSiblingIndex(0); }, &first},
        {"a new one made after it in the rig",
         [&] {
             // The new object becomes the rig's last child, behind first, so first keeps the layer
             // until the next step moves the new one to index 0.
             GameObject* before = w.CreateObject("Before", rig);
             third = before->AddComponent<Camera2D>();
             third->camera()->cullingMask = LayerBit(5);
         },
         &first},
        {"the new one put before it", [&] { third->transform().SetSiblingIndex(0); }, &third},
        {"the new one destroyed", [&] { w.Destroy(&third->gameObject()); }, &first},
    };
    for (const Step& s : steps) {
        s.change();
        w.Frame(1.0f / 60);
        EXPECT_EQ(Camera2D::ForLayer(w, 5), *s.expected) << s.what;
    }
}

TEST(Camera2DTest, ScreenAnchorsStickToTheEdges) {
    World w;
    w.setScreenSize({1920, 1080});
    test::MakeCamera2D(w);
    GameObject* pause = w.CreateObject("Pause");
    pause->transform().setPosition({0, 0, 5});
    auto* a = pause->AddComponent<ScreenAnchor>();
    a->anchor = Anchor::UpperLeft;
    a->offset = {60, -60};
    w.Frame(1.0f / 60);
    // 1920 x 1080 shows 1365.33 x 768 units around the camera at (0, 0).
    EXPECT_NEAR(pause->transform().position().x, -1365.333f / 2 + 60, 1e-2);
    // The offset counts from the visible edge in world units: the top is at 768 / 2 = 384, and -60
    // brings the object down to 324. Its z is left alone.
    EXPECT_NEAR(pause->transform().position().y, 384 - 60, 1e-2);
    EXPECT_EQ(pause->transform().position().z, 5);
    // The screen shrinks and the anchor changes together; the next frame must work out the place
    // afresh, at (1024 / 2, -768 / 2).
    w.setScreenSize({1024, 768});
    a->anchor = Anchor::LowerRight;
    a->offset = {0, 0};
    w.Frame(1.0f / 60);
    EXPECT_NEAR(pause->transform().position().x, 512, 1e-3);
    EXPECT_NEAR(pause->transform().position().y, -384, 1e-3);
}

}  // namespace
}  // namespace nf
