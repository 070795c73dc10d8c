// Particles as the off-screen renderer draws them: soft dots where they are, the background elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/particles/ParticleEmitter.h"
#include "common/render/Camera.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

TEST(ParticleRenderTest, DrawsSoftDotsFacingAPerspectiveCamera) {
    constexpr int kWidth = 160, kHeight = 120;
    std::string reason;
    std::unique_ptr<Platform> platform = test::MakeOffscreenPlatform(kWidth, kHeight, &reason);
    if (!platform) GTEST_SKIP() << reason;

    World world;
    world.setScreenSize({kWidth, kHeight});
    GameObject* camObject = world.CreateObject("Main Camera");
    camObject->setTag("MainCamera");
    auto* cam = camObject->AddComponent<Camera>();
    cam->backgroundColor = {0, 0, 0.2f, 1};
    // Looking down at an angle, so flat quads that did not face the camera would show thin.
    camObject->transform().setPosition({0, 4, -4});
    camObject->transform().setEulerAngles({45, 0, 0});

    auto* left = world.CreateObject("Left")->AddComponent<ParticleEmitter>();
    left->transform().setPosition({-1.5f, 0, 0});
    auto* right = world.CreateObject("Right")->AddComponent<ParticleEmitter>();
    right->transform().setPosition({1.5f, 0, 0});
    for (ParticleEmitter* e : {left, right}) {
        e->rate = 0;
        e->speed = 0;
        e->startSize = e->endSize = 1.0f;
        e->startColor = e->endColor = Color(1, 0.6f, 0, 1);
        e->Emit(1);
    }
    platform->Render(world);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(platform->ReadPixels(px, w, h));
    platform->SaveScreenshot(test::ScreenshotFolder() + "/ParticleRenderTest.png");

    auto at = [&](Vec3 p, Vec2 offset = {0, 0}) {
        Vec3 s = cam->WorldToScreenPoint(p);
        int x = std::clamp(int(s.x + offset.x), 0, w - 1), y = std::clamp(int(s.y + offset.y), 0, h - 1);
        return &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
    };
    for (ParticleEmitter* e : {left, right}) {
        SCOPED_TRACE(e->gameObject().name());
        const Vec3 centre = e->transform().position();
        const std::uint8_t* c = at(centre);
        EXPECT_GT(c[0], 200);  // the bright core, tinted orange
        EXPECT_GT(c[1], 100);
        // Round: as tall on the screen as wide, however the camera looks down on it.
        const Vec3 s = cam->WorldToScreenPoint(centre);
        const float radius =
            std::abs(cam->WorldToScreenPoint(centre + cam->transform().right() * 0.5f).x - s.x);
        EXPECT_GT(at(centre, {0, radius * 0.3f})[0], 100);
        EXPECT_GT(at(centre, {radius * 0.3f, 0})[0], 100);
        // The soft rim fades into the background.
        const std::uint8_t* rim = at(centre, {0, radius * 0.97f});
        EXPECT_LT(rim[0], 40);
    }
    const std::uint8_t* between = at({0, 0, 0});
    EXPECT_LT(between[0], 20);
    EXPECT_GT(between[2], 30);
}

}  // namespace
}  // namespace nf
