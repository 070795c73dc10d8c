/*
 * Checks on-screen pictures and texts that are laid out in pixels, from an anchor given as a
 * fraction of the screen with (0, 0) at the lower left. ScreenRect yields the resulting rectangle,
 * and hit tests and the mesh must agree with it. The last test follows a mesh through the GUI
 * camera back to pixels and makes sure that scene cameras and layer lookups stay apart from that
 * camera.
 */
#include <gtest/gtest.h>

#include "common/render/Camera.h"
#include "common/sprite/Gui.h"
#include "common/sprite/SpriteTestSupport.h"

namespace nf {
namespace {

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override { w.setScreenSize({800, 600}); }
    World w;
    std::shared_ptr<SpriteCollection> collection = test::MakeTestCollection("gui-test");
};

TEST_F(GuiTest, PicturesSitAtTheirAnchorPlusTheInset) {
    auto* g = w.CreateObject("Version")->AddComponent<GuiTexture>();
    g->collection = collection;
    g->spriteName = "button";
    g->anchor = {1, 0};                // bottom right corner
    g->pixelInset = {-110, 10, 0, 0};  // the picture's own size
    Rect2 r = g->ScreenRect();
    // The corner is anchor times screen plus inset: 800 - 110 = 690 and 0 + 10 = 10. The inset's
    // zero size falls back to the 100 x 50 picture, which puts the far corner at (790, 60).
    EXPECT_EQ(r.min, Vec2(690, 10));
    EXPECT_EQ(r.max, Vec2(790, 60));
    struct Case {
        Vec2 pixel;
        bool hit;
    } cases[] = {{{690, 10}, true}, {{789.9f, 59.9f}, true}, {{790, 30}, false}, {{700, 9.9f}, false}};
    for (const Case& c : cases) EXPECT_EQ(g->HitTest(c.pixel), c.hit) << c.pixel.x << "," << c.pixel.y;

    // The screen grows; the corner follows. An explicit size wins over the picture's.
    w.setScreenSize({1000, 600});
    g->pixelInset = {-110, 10, 50, 20};
    EXPECT_EQ(g->ScreenRect().min, Vec2(890, 10));
    EXPECT_EQ(g->ScreenRect().size(), Vec2(50, 20));

    auto picture = std::make_shared<Texture>();
    picture->width = 64;
    picture->height = 32;
    // A texture of its own takes over from the collection's sprite, so the fallback size becomes
    // 64 x 32 and the uvs span the whole picture.
    g->texture = picture;
    g->pixelInset = {0, 0, 0, 0};
    g->anchor = {0.5f, 0.5f};
    // The anchor places the rectangle's lower left corner, not its middle, so the picture starts
    // at the screen's centre.
    EXPECT_EQ(g->ScreenRect().min, Vec2(500, 300));
    EXPECT_EQ(g->ScreenRect().size(), Vec2(64, 32));
    EXPECT_EQ(g->mesh()->uvs[2], Vec2(1, 1));
    EXPECT_EQ(g->materials[0]->texture, picture);
}

TEST_F(GuiTest, TextsAnswerTheHitTestOverTheirLines) {
    auto* t = w.CreateObject("Label")->AddComponent<GuiText>();
    t->text = "v 1.0";
    t->fontSize = 20;
    t->anchor = {0.5f, 1};
    t->alignment = Anchor::UpperCenter;
    t->pixelOffset = {0, -8};
    Rect2 r = t->ScreenRect();
    // A text without width would still pass the centring check below, so the width is checked
    // first.
    ASSERT_GT(r.size().x, 0);
    // The text hangs down from its anchor: its top is at 600 - 8 = 592, and one line of size 20
    // reaches down to 572. So y = 585 hits and 560 misses.
    EXPECT_NEAR(r.max.y, 592, 1e-3);
    EXPECT_NEAR(r.size().y, 20, 1e-3);
    EXPECT_NEAR((r.min.x + r.max.x) / 2, 400, 1e-3);
    EXPECT_TRUE(t->HitTest({400, 585}));
    EXPECT_FALSE(t->HitTest({400, 560}));
}

TEST_F(GuiTest, OneGuiCameraDrawsThemOverTheScene) {
    auto* a = w.CreateObject("A")->AddComponent<GuiTexture>();
    w.CreateObject("B")->AddComponent<GuiText>();
    // The test creates no GUI camera itself; the two components bring one into the world and share
    // it.
    std::vector<GuiCamera*> cams = w.FindObjectsOfType<GuiCamera>();
    ASSERT_EQ(cams.size(), 1u);
    Camera* cam = cams[0]->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    w.Frame(1.0f / 60);

    // The picture's corners land on the screen where ScreenRect says, seen through the GUI camera, even
    // when its object has been moved about.
    a->texture = std::make_shared<Texture>();
    a->texture->width = a->texture->height = 16;
    a->pixelInset = {100, 200, 40, 30};
    a->transform().setPosition({5, 6, 7});
    // The mesh is fetched after the inset and the move, because its points are local to the object
    // and must cancel the object's own position.
    const Mesh* m = a->mesh();
    ASSERT_EQ(m->positions.size(), 4u);
    Vec3 low = cam->WorldToScreenPoint(a->transform().TransformPoint(m->positions[0]));
    Vec3 high = cam->WorldToScreenPoint(a->transform().TransformPoint(m->positions[2]));
    EXPECT_NEAR(low.x, 100, 1e-2);
    EXPECT_NEAR(low.y, 200, 1e-2);
    EXPECT_NEAR(high.x, 140, 1e-2);
    EXPECT_NEAR(high.y, 230, 1e-2);
    // The picture must lie between the clip planes, or the camera would cut it away.
    EXPECT_GT(low.z, cam->nearClipPlane);
    EXPECT_LT(low.z, cam->farClipPlane);

    // A scene camera never sees the GUI plane, and pointer tests never pick the GUI camera.
    GameObject* scene = w.CreateObject("Main Camera");
    scene->transform().setPosition({0, 0, -10});
    auto* main = scene->AddComponent<Camera>();
    // A negative depth means the point is behind the scene camera.
    EXPECT_LT(main->WorldToScreenPoint(a->transform().TransformPoint(m->positions[0])).z, 0);
    EXPECT_EQ(CameraForLayer(w, 0), main);
}

}  // namespace
}  // namespace nf
