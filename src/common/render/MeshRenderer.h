// Things that draw: a mesh with a list of materials (material i draws submesh i).
#pragma once

#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/render/Mesh.h"

namespace nf {

class Renderer : public Component {
  public:
    // Each renderer owns its materials: scene files and prefabs hand it copies, so tinting one face never
    // tints another.
    std::vector<std::shared_ptr<Material>> materials;
    // Among transparent things, higher orders draw later (in front).
    int sortingOrder = 0;

    virtual const Mesh* mesh() const = 0;
};

class MeshRenderer : public Renderer {
  public:
    std::shared_ptr<Mesh> sharedMesh;
    const Mesh* mesh() const override { return sharedMesh.get(); }
};

}  // namespace nf
