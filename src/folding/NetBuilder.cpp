#include "folding/NetBuilder.h"

#include <map>
#include <mutex>

#include "common/core/SceneFile.h"
#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/render/MeshRenderer.h"
#include "folding/net/NetModel.h"

namespace nf {
namespace {

std::shared_ptr<Mesh> ToMesh(const MeshData& data, const std::string& name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->positions = data.positions;
    m->normals = data.normals;
    m->uvs = data.uvs;
    m->submeshes = data.submeshIndices;
    if (m->normals.size() != m->positions.size()) m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// Meshes are shared by every copy of a net; materials are each renderer's own.
struct BuiltNet {
    std::shared_ptr<const NetModel> model;
    std::vector<std::shared_ptr<Mesh>> faceMeshes;
    std::shared_ptr<Mesh> hull;
};

// Models and meshes are made on the main thread or, for a puzzle still to load, on the loading worker:
// the caches are looked into under this lock, and what is made outside it is kept by whoever is first.
std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

std::map<const NetModel*, BuiltNet>& meshCache() {
    static std::map<const NetModel*, BuiltNet> cache;
    return cache;
}

std::map<std::string, std::shared_ptr<const NetModel>>& modelCache() {
    static std::map<std::string, std::shared_ptr<const NetModel>> cache;
    return cache;
}

const BuiltNet& MeshesFor(const NetModel& model) {
    auto& cache = meshCache();
    {
        std::lock_guard<std::mutex> lock(cacheMutex());
        auto it = cache.find(&model);
        if (it != cache.end()) return it->second;
    }
    BuiltNet built;
    for (const NetFace& f : model.faces)
        built.faceMeshes.push_back(ToMesh(f.mesh, model.name + "/" + f.nodeName));
    built.hull = ToMesh(model.collider, model.name + "/Collider");
    std::lock_guard<std::mutex> lock(cacheMutex());
    return cache.emplace(&model, std::move(built)).first->second;
}

void AddCard(GameObject& g, std::shared_ptr<Mesh> mesh, int layer) {
    g.setLayer(layer);
    auto* r = g.AddComponent<MeshRenderer>();
    r->sharedMesh = mesh;
    // A dark ink line round every face keeps a net apart from the table whatever its colour, the grey of a
    // distractor puzzle on the light table too, and shows the child where one face ends and the next
    // begins.
    auto outside = std::make_shared<Material>();
    outside->name = "Card outside";
    outside->edge = kNetOutline;
    auto inside = std::make_shared<Material>();
    inside->name = "Card inside";
    inside->edge = kNetOutline;
    // The inside is the side a flat net shows, so it keeps its true colour: only lighter enough to tell
    // it from the outside on a half-folded shape.
    inside->lighten = 0.12f;
    r->materials = {outside, inside};
    auto* c = g.AddComponent<MeshCollider>();
    c->sharedMesh = mesh;
}

const bool kNetPrefabs = [] {
    RegisterPrefabSource("net",
                         [](World& world, const std::string& name, GameObject* parent, std::string& error) {
                             auto model = FindNetModel(name, error);
                             return model ? BuildNet(world, *model, parent) : nullptr;
                         });
    // A puzzle's nets are read, and their meshes made, while the screen fades out to it.
    RegisterPrefabSourceAhead("net", [](const std::string& name) {
        std::string ignored;  // the load that follows tries again and reports
        if (auto model = FindNetModel(name, ignored)) MeshesFor(*model);
    });
    return true;
}();

}  // namespace

std::shared_ptr<const NetModel> FindNetModel(const std::string& name, std::string& error) {
    auto& cache = modelCache();
    {
        std::lock_guard<std::mutex> lock(cacheMutex());
        if (auto it = cache.find(name); it != cache.end()) return it->second;
    }
    std::string file = FindNetFile(name);
    if (file.empty()) {
        error = "no net called " + name + " (looked for nets/" + name + ".json)";
        return nullptr;
    }
    auto model = LoadNetModel(file, &error);
    if (!model) return nullptr;
    auto shared = std::make_shared<const NetModel>(std::move(*model));
    std::lock_guard<std::mutex> lock(cacheMutex());
    return cache.emplace(name, shared).first->second;
}

GameObject* BuildNet(World& world, const NetModel& model, GameObject* parent, int layer) {
    const BuiltNet& meshes = MeshesFor(model);
    GameObject* root = world.CreateObject(model.name, parent);
    std::vector<GameObject*> nodes(model.faces.size(), nullptr);
    for (std::size_t i = 0; i < model.faces.size(); ++i) {
        const NetFace& f = model.faces[i];
        GameObject* up = f.parent < 0 ? root : nodes[std::size_t(f.parent)];
        GameObject* node = world.CreateObject(f.nodeName, up);
        node->transform().setLocalPosition(f.localPosition);
        node->transform().setLocalRotation(f.localRotation);
        AddCard(*node, meshes.faceMeshes[i], layer);
        nodes[i] = node;
    }
    GameObject* hull = world.CreateObject("Collider", root);
    hull->setLayer(layer);
    auto* r = hull->AddComponent<MeshRenderer>();
    r->sharedMesh = meshes.hull;
    r->materials = {std::make_shared<Material>()};
    auto* c = hull->AddComponent<MeshCollider>();
    c->sharedMesh = meshes.hull;
    c->convex = true;
    c->isTrigger = true;
    root->setLayer(layer);
    return root;
}

}  // namespace nf
