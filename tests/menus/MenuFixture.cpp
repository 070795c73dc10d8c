/*
 * Gives the menu tests a clean progress table, visible objects to fade and checks on what reaches
 * the screen. ExpectButtonOnScreen relies on ScreenRectOf to carry a button's hit rectangle
 * through the camera, while ExpectAPicture reads the drawn pixels back. A failed ASSERT in these
 * helpers ends only the helper, and the calling test runs on.
 */
#include "menus/MenuFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/app/Platform.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/store/KeyValueStore.h"
#include "progress/GameData.h"
#include "support/Offscreen.h"

namespace nf::menutest {

FreshProgress::FreshProgress() {
    // Quiets the set-up only; it goes when the constructor returns, so a test needs a capture of
    // its own.
    test::LogCapture quiet;
    KeyValueStore::OpenDefault("");
    GameData::ResetForNewProcess();
    GameData::SetupLevels();
}

FreshProgress::~FreshProgress() {
    KeyValueStore::OpenDefault("");
    GameData::ResetForNewProcess();
}

GameObject* AddVisible(World& world, const std::string& name, GameObject* parent, int layer) {
    GameObject* g = world.CreateObject(name, parent);
    g->setLayer(layer);
    auto* r = g->AddComponent<MeshRenderer>();
    r->sharedMesh = Mesh::Cube();
    // A new material for each object, so fading one leaves the others alone.
    auto m = std::make_shared<Material>();
    m->transparent = true;
    r->materials = {m};
    return g;
}

float AlphaOf(GameObject* object) {
    auto* r = object->GetComponent<Renderer>();
    // -1 lies outside the range of an alpha, so a missing renderer or material cannot pass for a
    // fully faded object.
    return r && !r->materials.empty() ? r->materials[0]->color.a : -1.0f;
}

float YawOf(GameObject* object) {
    // The forward axis after the turn, read off the horizontal plane.
    Vec3 f = object->transform().localRotation() * Vec3(0, 0, 1);
    float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    // atan2 gives -180 to 180, so -72 becomes 288. Values within 0.01 below zero stay as they are,
    // or rounding would turn a yaw of 0 into almost 360.
    return yaw < -0.01f ? yaw + 360.0f : yaw;
}

std::string ScreenshotFolder() {
    std::string folder = test::ScreenshotFolder() + "/menus";
    std::filesystem::create_directories(folder);
    return folder;
}

Rect2 ScreenRectOf(World& w, const Button& b) {
    const Camera2D* cam = w.FindObjectOfType<Camera2D>();
    const Rect2 r = b.HitRect();
    const Transform& t = b.transform();
    Vec2 a = cam->WorldToScreen(t.TransformPoint({r.min.x, r.min.y, 0}));
    Vec2 c = cam->WorldToScreen(t.TransformPoint({r.max.x, r.max.y, 0}));
    return {glm::min(a, c), glm::max(a, c)};
}

void ExpectAPicture(Platform& platform) {
    std::vector<std::uint8_t> px;
    int pw = 0, ph = 0;
    ASSERT_TRUE(platform.ReadPixels(px, pw, ph));
    int minLuma = 255, maxLuma = 0;
    // Looks at every 97th pixel of four bytes, about 9500 samples at 1280 x 720.
    for (std::size_t i = 0; i < px.size(); i += 4 * 97) {
        // Weighs red, green and blue 3 : 6 : 1, so full green alone gives 153. A screen of one
        // colour has a spread of 0 and fails below.
        const int luma = (px[i] * 3 + px[i + 1] * 6 + px[i + 2]) / 10;
        minLuma = std::min(minLuma, luma);
        maxLuma = std::max(maxLuma, luma);
    }
    EXPECT_GT(maxLuma - minLuma, 60) << "a picture, not a blank screen";
}

void ExpectButtonOnScreen(World& w, const std::string& path, int width, int height) {
    GameObject* g = w.Find(path);
    ASSERT_NE(g, nullptr) << path;
    const Button* b = g->GetComponent<Button>();
    ASSERT_NE(b, nullptr) << path;
    const Rect2 r = ScreenRectOf(w, *b);
    EXPECT_GE(r.min.x, 0) << path;
    EXPECT_GE(r.min.y, 0) << path;
    EXPECT_LE(r.max.x, width) << path;
    EXPECT_LE(r.max.y, height) << path;
    if (width == 2400) {
        // The shorter side decides, so a long but thin button fails.
        EXPECT_GE(std::min(r.size().x, r.size().y), 150) << path;
    }
}

}  // namespace nf::menutest
