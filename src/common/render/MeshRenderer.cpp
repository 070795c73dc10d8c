/*
 * Registers MeshRenderer under its name with the fields that can be read into it; materials go
 * through ReadMaterials, so that each renderer gets clones of its own.
 */
#include "common/render/MeshRenderer.h"

#include "common/core/Registry.h"

namespace nf {

namespace {
void ReadMaterials(Component& c, const nlohmann::json& j, FieldReader& r) {
    // The cast is unchecked, so this reader may be registered only for types derived from
    // Renderer.
    auto& renderer = static_cast<Renderer&>(c);
    std::vector<std::shared_ptr<Material>> shared;
    FieldCodec<std::vector<std::shared_ptr<Material>>>::Read(j, r, shared);
    renderer.materials.clear();
    // A null keeps its place, as dropping it would shift later materials onto the wrong submeshes.
    for (auto& m : shared) renderer.materials.push_back(m ? m->Clone() : nullptr);
}
}  // namespace

static const ComponentRegistration<MeshRenderer> kMeshRenderer("MeshRenderer",
                                                               [](TypeBuilder<MeshRenderer>& t) {
                                                                   t.Field("mesh", &MeshRenderer::sharedMesh);
                                                                   t.Custom("materials", ReadMaterials);
                                                                   t.Field("sortingOrder",
                                                                           &MeshRenderer::sortingOrder);
                                                               });

}  // namespace nf
