// Triangle data the net builder hands to the renderer and the physics: plain arrays, no GPU state.
#pragma once

#include <cstdint>
#include <vector>

#include "common/core/Types.h"

namespace nf {

// One vertex list shared by every submesh; submesh i is drawn with material i. Triangles wind so that
// (b - a) x (c - a) points along their normals, as in the built-in meshes.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::vector<std::uint32_t>> submeshIndices;
};

}  // namespace nf
