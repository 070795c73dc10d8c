#include "menus/MenuFixture.h"

#include <cmath>

#include "common/render/MeshRenderer.h"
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

}  // namespace nf::menutest
