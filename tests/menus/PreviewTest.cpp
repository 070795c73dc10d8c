/*
 * Checks a ring of five models that jumps to the chosen one, and a HUD picture that a camera draws
 * into. PreviewRig builds both but leaves them unconnected: a test that needs the picture filled
 * takes the camera from the carousel and hands it to the render with SetCamera. From then on a
 * change in the ring reaches the picture through that camera, and drawCount tells whether a redraw
 * took place. The parameterised cases build the picture alone and check its pixel size and sprite
 * scale.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/ArtSet.h"
#include "menus/MenuFixture.h"
#include "menus/PreviewCarousel.h"
#include "menus/PreviewRender.h"
#include "menus/PreviewRenderC.h"

namespace nf {
namespace {

constexpr int kPreviewLayer = 21;

// A preview ring with five models and its camera, and a picture on the HUD showing it.
struct PreviewRig {
    World world;
    menutest::FreshProgress progress;
    PreviewCarousel* preview = nullptr;
    PreviewRender* render = nullptr;
    GameObject* holder = nullptr;

    explicit PreviewRig(Vec2 targetSize = {320, 240}) {
        world.scenes().CreateScene("Level 1 Select");
        GameObject* root = world.CreateObject("Level 1 Preview");
        holder = world.CreateObject("Holder", root);
        for (int i = 0; i < 5; ++i) {
            GameObject* m = menutest::AddVisible(world, "Model " + std::to_string(i), holder, kPreviewLayer);
            // Five steps of 72 degrees close the ring at radius 6. In glm a vector times a
            // quaternion turns by the inverse, so model 1 lands near (5.71, 0, -1.85).
            m->transform().setLocalPosition(Vec3(0, 0, -6) *
                                            glm::angleAxis(float(i) * 72.0f * kDegToRad, Vec3(0, 1, 0)));
        }
        GameObject* eye = world.CreateObject("Preview Camera", root);
        eye->setLayer(kPreviewLayer);
        eye->transform().setLocalPosition(Vec3(0, 1, -10));
        // The camera sees layer 21 alone and the picture sits on layer 5, so the picture does not
        // show up inside itself.
        eye->AddComponent<Camera>()->cullingMask = LayerBit(kPreviewLayer);
        preview = root->AddComponent<PreviewCarousel>();
        GameObject* hud = world.CreateObject("Preview Render");
        hud->setLayer(5);
        render = hud->AddComponent<PreviewRender>();
        render->targetSize = targetSize;
        test::RunFrames(world, 1);
    }
};

TEST(PreviewCarouselTest, StartsOnTheFirstModelWithItsCameraOff) {
    PreviewRig rig;
    EXPECT_EQ(rig.preview->subLevelIndex, 0);
    ASSERT_NE(rig.preview->GetCamera(), nullptr);
    EXPECT_FALSE(rig.preview->GetCamera()->enabled()) << "off until a picture shows it";
}

TEST(PreviewCarouselTest, AnotherModelJumpsIntoViewAndTheSameOneDoesNothing) {
    PreviewRig rig;
    rig.preview->SetSubLevel(2);
    rig.world.Frame(1.0f / 60);
    // Model 2 is two steps of 72 degrees on, so the yaw is 360 - 144 = 216, reached within one
    // frame.
    EXPECT_NEAR(menutest::YawOf(rig.holder), 360.0f - 144.0f, 0.05f)
        << "at once, the other way to the carousel";
    // A turn by hand tells the two outcomes apart: a repeated jump would bring back 216, an
    // ignored call leaves 10.
    rig.holder->transform().setLocalEulerAngles(Vec3(0, 10, 0));
    rig.preview->SetSubLevel(2);
    rig.world.Frame(1.0f / 60);
    EXPECT_NEAR(menutest::YawOf(rig.holder), 10.0f, 0.05f) << "the same model again changes nothing";
}

struct PictureCase {
    const char* name;
    const char* artSet;
    bool plain;  // PreviewRenderC
    Vec2 targetSize;
    int width, height;
    float spriteScale;
};

class PreviewPictureTest : public ::testing::TestWithParam<PictureCase> {
  protected:
    // The art set is chosen through a static call and outlives the test's World, so it is put back
    // for the tests that follow.
    void TearDown() override { ArtSet::SetCurrent("1x"); }
};

TEST_P(PreviewPictureTest, HasThePixelsOfTheArtSetAndShowsAtTheTargetSize) {
    const PictureCase& c = GetParam();
    ArtSet::SetCurrent(c.artSet);
    World world;
    world.scenes().CreateScene("HUD");
    GameObject* g = world.CreateObject("Preview Render");
    g->setLayer(5);
    PreviewRender* r = c.plain ? g->AddComponent<PreviewRenderC>() : g->AddComponent<PreviewRender>();
    r->targetSize = c.targetSize;
    world.Frame(1.0f / 60);
    ASSERT_NE(r->renderTexture, nullptr);
    EXPECT_TRUE(r->renderTexture->renderTarget);
    EXPECT_EQ(r->renderTexture->width, c.width);
    EXPECT_EQ(r->renderTexture->height, c.height);
    ASSERT_NE(r->rendererObject(), nullptr);
    EXPECT_EQ(r->rendererObject()->name(), "renderer");
    EXPECT_EQ(r->rendererObject()->layer(), 5);
    EXPECT_FLOAT_EQ(r->rendererObject()->transform().localScale().x, c.spriteScale);
}

// The scale is the target width over the pixel width: 320 / 640 gives 0.5 on "2x". Rounding to
// even takes 320.5 down to 320 but 241.5 up to 242. The plain picture cuts before it doubles:
// 240.5 becomes 240 and then 480, where doubling first would give 481.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewPictureTest,
    ::testing::Values(
        PictureCase{"OneX", "1x", false, {320, 240}, 320, 240, 1.0f},
        PictureCase{"TwoXHasTwiceThePixelsAtHalfScale", "2x", false, {320, 240}, 640, 480, 0.5f},
        PictureCase{"HalvesRoundToEven", "1x", false, {320.5f, 241.5f}, 320, 242, 320.5f / 320.0f},
        PictureCase{"PlainCutsAndKeepsScaleOne", "2x", true, {320.9f, 240.5f}, 640, 480, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewRenderTest, AttachingACameraMakesItDrawIntoThePictureAndReplacingSwitchesTheOldOneOff) {
    PreviewRig rig;
    Camera* first = rig.preview->GetCamera();
    rig.render->SetCamera(first);
    EXPECT_TRUE(first->enabled());
    EXPECT_EQ(first->targetTexture, rig.render->renderTexture);
    EXPECT_FLOAT_EQ(first->depth, 2.0f);
    EXPECT_NEAR(first->aspect(), 320.0f / 240.0f, 1e-4f);

    Camera* second = rig.world.CreateObject("Other Camera")->AddComponent<Camera>();
    rig.render->SetCamera(second);
    EXPECT_FALSE(first->enabled());
    EXPECT_EQ(first->targetTexture, nullptr);
    EXPECT_EQ(second->targetTexture, rig.render->renderTexture);
}

TEST(PreviewRenderTest, TheCameraDrawsOnlyWhenWhatItShowsChanges) {
    PreviewRig rig;
    Camera* eye = rig.preview->GetCamera();
    rig.render->SetCamera(eye);
    test::RunFrames(rig.world, 5);
    // The number of draws needed to settle is left open; what counts is that 30 further frames add
    // none.
    const auto settled = rig.render->drawCount();
    EXPECT_GE(settled, 1u);
    EXPECT_FALSE(eye->enabled()) << "a still picture is not drawn again";
    test::RunFrames(rig.world, 30);
    EXPECT_EQ(rig.render->drawCount(), settled);

    rig.preview->SetSubLevel(3);  // the ring jumps: the picture must follow
    // Two frames leave room for the ring to move in one and the picture to be redrawn in the next.
    rig.world.Frame(1.0f / 60);
    rig.world.Frame(1.0f / 60);
    EXPECT_GT(rig.render->drawCount(), settled);
    test::RunFrames(rig.world, 5);
    EXPECT_FALSE(eye->enabled());

    const auto beforeTint = rig.render->drawCount();
    GameObject* model = &rig.holder->transform().GetChild(3)->gameObject();
    // A tint moves nothing, so watching positions alone would miss this change.
    model->GetComponent<Renderer>()->materials[0]->color = Color(1, 0, 0, 1);
    rig.world.Frame(1.0f / 60);
    EXPECT_GT(rig.render->drawCount(), beforeTint) << "a new colour is drawn too";
}

}  // namespace
}  // namespace nf
