// Colliders: the shapes that pointer rays pick. There is no simulation; colliders only answer ray casts.
//
// A collider's enabled flag (Component::enabled) switches it on and off. Physics::Raycast looks only at
// enabled colliders on active objects that are not being destroyed, on the layers asked for; the
// Raycast of a collider itself is the bare shape test and ignores all of that.
//
// Solid shapes (boxes, convex meshes) are not hit by a ray that starts inside them, so a large zone
// around the camera never swallows the rays meant for what lies beyond it. Mesh surfaces are two-sided:
// a card face is picked from the front and from the back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Types.h"
#include "common/geometry/Geometry.h"
#include "common/render/Mesh.h"

namespace nf {

class Collider;
class GameObject;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vec3 point{0, 0, 0};   // world space
    Vec3 normal{0, 0, 0};  // world space, unit length, facing back along the ray
    float distance = 0;    // world units from the ray's origin
};

class Collider : public Component {
  public:
    bool isTrigger = false;

    // The nearest hit of this shape at a distance in [0, maxDistance] along a ray whose direction is unit
    // length; fills every field of `hit`. Does not look at enabled, active or layer.
    virtual bool Raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const = 0;

  protected:
    // Every collider is known to ray casts from its Awake to its OnDestroy; shapes that need these calls
    // override the collider versions.
    void Awake() final;
    void OnDestroy() final;
    virtual void AwakeCollider() {}
    virtual void OnDestroyCollider() {}

    // Fills the parts of a hit that every shape shares.
    bool Report(const Ray& worldRay, float distance, Vec3 worldNormal, RaycastHit& hit) const;
};

// Picks the triangles of a mesh (every submesh) as placed by the object's node, scale included.
// A convex collider picks the convex hull of the mesh's points instead: a notch or an open side counts as
// filled. The hull is found by brute force, which suits the few corners of a folded shape; a mesh of more
// than kMaxHullPoints distinct points (a warning is logged), or a flat one, is picked by its triangles as
// if it were not convex, which is the same for a mesh that is convex already.
class MeshCollider : public Collider {
  public:
    static constexpr int kMaxHullPoints = 64;

    // If no mesh is set when the collider wakes, it takes the mesh of the MeshRenderer on its object.
    std::shared_ptr<Mesh> sharedMesh;
    bool convex = false;

    bool Raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const override;

  protected:
    void AwakeCollider() override;

  private:
    // Derived from the mesh, rebuilt when the mesh (or its version) changes.
    struct Cache {
        std::shared_ptr<const Mesh> mesh;  // held, so a new mesh at the same address is noticed
        std::uint64_t version = 0;
        bool hullBuilt = false;
        Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
        bool empty = true;
        std::vector<Vec4> hullPlanes;  // local space: (n, d) with n·p <= d inside; empty when no hull
    };
    const Cache& Prepare() const;
    bool RaycastTriangles(const Ray& ray, const Mat4& toWorld, float maxDistance, RaycastHit& hit) const;
    bool RaycastHull(const Ray& ray, const Mat4& toWorld, float maxDistance, RaycastHit& hit) const;

    mutable Cache cache_;
};

// A box in the object's local space, turned and scaled with its node.
class BoxCollider : public Collider {
  public:
    Vec3 size{1, 1, 1};
    Vec3 center{0, 0, 0};

    bool Raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const override;
};

}  // namespace nf
