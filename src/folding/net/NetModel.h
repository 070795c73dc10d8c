// A net worked out from its definition: for every face its node frame in the closed pose, its hinge and
// fold angle, its polygon and meshes, and the collider of the closed solid. Pure geometry, no scene
// nodes: the scene builder makes one node per face from this, exactly as the folding code expects.
//
// Frames. The net root's frame is the closed solid's frame: the solid stands on its base face at y = 0
// (the base's outward normal is -y) and is centred on x = z = 0 (its centre of volume). The base node
// ("Base") is the root's frame itself. Each other face node ("Fold-<angle>") is a child of its parent
// face's node; its origin is the middle of the hinge edge, its local z runs along the hinge, its local
// x points from the hinge into the face and its local y is normal to the face. Turning the node by
// +angle about local z (local <- local * angleAxis(angle, z)) lays it flat into its parent's plane, so
// the authored pose is the closed one and the flat net lies in y = 0 with its outside facing down.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/core/Types.h"
#include "folding/net/MeshData.h"
#include "folding/net/NetDefinition.h"

namespace nf {

// How far the inside card sits behind the outside card, in world units.
constexpr float kNetInsideOffset = 0.01f;

struct NetFace {
    int solidFace = -1;         // index of the face in the solid
    std::string label;          // `face 3 "top"`, for messages
    std::string nodeName;       // "Base" for the base, "Fold-<angle>" for the others
    int parent = -1;            // index into NetModel::faces; -1 for the base
    std::vector<int> children;  // indices into NetModel::faces, in tree order
    // The hinge edge as solid vertex indices, the first at the node's -z end. {-1, -1} for the base.
    std::array<int, 2> hinge{-1, -1};
    double trueAngle = 0;  // degrees about local z that lay the face exactly flat
    int angle = 0;         // the whole degrees in the node name: trueAngle rounded

    // The closed (authored) pose relative to the parent's node; identity for the base.
    Vec3 localPosition{0, 0, 0};
    Quat localRotation = kIdentityRotation;

    // In the node's frame, closed pose. The polygon keeps the solid's vertex order; `triangles` holds
    // three polygon indices per triangle, wound about `normal`, the outward normal.
    std::vector<Vec3> polygon;
    std::vector<int> polygonVertices;  // the solid vertex of each polygon corner
    std::vector<std::uint32_t> triangles;
    Vec3 normal{0, 1, 0};
    // Submesh 0: the outside of the card (the polygon, facing out, and the card's thin rim).
    // Submesh 1: the inside, kNetInsideOffset further in, facing in (drawn a little lighter).
    MeshData mesh;
};

struct NetModel {
    std::string name;
    std::string file;
    std::string solidName;
    std::vector<NetFace> faces;  // the base first; every face after its parent
    std::vector<Vec3> vertices;  // the closed solid in the net root's frame
    // Solid file coordinates to the root's frame: root = placementRotation * file + placementOffset.
    Quat placementRotation = kIdentityRotation;
    Vec3 placementOffset{0, 0, 0};
    MeshData collider;  // convex hull of the closed solid, root's frame, one submesh
};

// Checks the definition and works the net out. On failure returns nothing and sets `error` to a
// message naming the file and the face; never throws.
std::optional<NetModel> BuildNetModel(const NetDefinition& definition, std::string* error);
// LoadNetFile, then BuildNetModel.
std::optional<NetModel> LoadNetModel(const std::string& path, std::string* error);

// A face node's pose in the net root's frame.
struct NetFacePose {
    Vec3 position{0, 0, 0};
    Quat rotation = kIdentityRotation;
    Vec3 ToRoot(Vec3 local) const { return position + rotation * local; }
};

// Every face node's pose (in NetModel::faces order) with face i turned by turns[i] degrees about its
// local z on top of its closed pose, composed down the tree as scene nodes do. Missing entries count as
// 0; the base's entry is ignored. No turns is the closed pose.
std::vector<NetFacePose> NetFacePoses(const NetModel& model, std::span<const float> turns = {});
// The face polygons in the net root's frame for the same turns.
std::vector<std::vector<Vec3>> NetFacePolygons(const NetModel& model, std::span<const float> turns = {});
// The turns that lay the net flat: the named whole-degree angles, or with `exact` the true angles.
std::vector<float> NetFlatTurns(const NetModel& model, bool exact = false);

}  // namespace nf
