#include "menus/MenuFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/render/MeshRenderer.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/store/KeyValueStore.h"
#include "progress/GameData.h"

namespace nf::menutest {

FreshProgress::FreshProgress() {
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
    auto m = std::make_shared<Material>();
    m->transparent = true;
    r->materials = {m};
    return g;
}

float AlphaOf(GameObject* object) {
    auto* r = object->GetComponent<Renderer>();
    return r && !r->materials.empty() ? r->materials[0]->color.a : -1.0f;
}

float YawOf(GameObject* object) {
    // The forward axis after the turn, read off the horizontal plane.
    Vec3 f = object->transform().localRotation() * Vec3(0, 0, 1);
    float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    return yaw < -0.01f ? yaw + 360.0f : yaw;
}

std::string ScreenshotFolder() {
    const char* env = std::getenv("NETFOLD_SCREENSHOT_DIR");
    std::string folder = std::string(env && *env ? env : "screenshots") + "/menus";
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

}  // namespace nf::menutest
