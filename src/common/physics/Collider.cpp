#include "common/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/physics/Physics.h"
#include "common/render/MeshRenderer.h"

namespace nf {

namespace {

using Mat3 = glm::mat3;

// Scale 0 on some axis (a pop-in tween's first frame) flattens the shape: nothing to pick.
bool Invertible(const Mat3& m) { return std::abs(glm::determinant(m)) > 1e-12f; }

Vec3 WorldNormal(const Mat3& linear, Vec3 localNormal, Vec3 rayDirection) {
    Vec3 n = glm::transpose(glm::inverse(linear)) * localNormal;
    float len = glm::length(n);
    if (!(len > 0)) return -rayDirection;
    n /= len;
    return glm::dot(n, rayDirection) > 0 ? -n : n;
}

Ray ToLocal(const Ray& worldRay, const Mat4& toWorld) {
    // Not normalised: a parameter along this ray is then the same world distance as along the world ray.
    Mat4 inv = glm::inverse(toWorld);
    return Ray{Vec3(inv * Vec4(worldRay.origin, 1)), Mat3(inv) * worldRay.direction};
}

// The mesh's points without the copies that faces with their own normals make (and without broken
// ones, which could not be ordered).
std::vector<Vec3> DistinctPoints(std::vector<Vec3> points) {
    std::erase_if(points, [](const Vec3& p) { return !std::isfinite(p.x + p.y + p.z); });
    std::sort(points.begin(), points.end(), [](const Vec3& a, const Vec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// Supporting planes of the point set: each plane through three points with every point on one side.
// Brute force, which is plenty for the few corners of a folded card shape and copes with the many
// coplanar points of its faces. Fewer than four planes means the points have no volume.
std::vector<Vec4> HullPlanes(const std::vector<Vec3>& points, Vec3 boundsMin, Vec3 boundsMax) {
    std::vector<Vec4> planes;
    const float size = glm::length(boundsMax - boundsMin);
    if (!(size > 0)) return planes;
    const float eps = 1e-5f * size;
    const float minArea = 1e-8f * size * size;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                Vec3 normal = glm::cross(points[j] - points[i], points[k] - points[i]);
                float len = glm::length(normal);
                if (!(len > minArea)) continue;
                normal /= len;
                float d = glm::dot(normal, points[i]);
                bool above = false, below = false;
                for (const Vec3& p : points) {
                    float s = glm::dot(normal, p) - d;
                    above |= s > eps;
                    below |= s < -eps;
                    if (above && below) break;
                }
                if (above == below) continue;  // points on both sides, or all on this plane
                if (above) {
                    normal = -normal;
                    d = -d;
                }
                bool known = std::any_of(planes.begin(), planes.end(), [&](const Vec4& q) {
                    return glm::dot(Vec3(q), normal) > 1 - 1e-5f && std::abs(q.w - d) < eps;
                });
                if (!known) planes.emplace_back(normal, d);
            }
    if (planes.size() < 4) planes.clear();
    return planes;
}

}  // namespace

void Collider::Awake() {
    Physics::detail::Register(*this);
    AwakeCollider();
}

void Collider::OnDestroy() {
    Physics::detail::Unregister(*this);
    OnDestroyCollider();
}

bool Collider::Report(const Ray& worldRay, float distance, Vec3 worldNormal, RaycastHit& hit) const {
    hit.collider = const_cast<Collider*>(this);
    hit.gameObject = &gameObject();
    hit.transform = &transform();
    hit.point = worldRay.GetPoint(distance);
    hit.normal = worldNormal;
    hit.distance = distance;
    return true;
}

// ---- mesh collider ----

void MeshCollider::AwakeCollider() {
    if (sharedMesh) return;
    if (auto* renderer = GetComponent<MeshRenderer>()) sharedMesh = renderer->sharedMesh;
}

const MeshCollider::Cache& MeshCollider::Prepare() const {
    const Mesh* mesh = sharedMesh.get();
    if (cache_.mesh != sharedMesh || cache_.version != mesh->version) {
        cache_ = Cache{};
        cache_.mesh = sharedMesh;
        cache_.version = mesh->version;
        for (const Vec3& p : mesh->positions) {
            if (!std::isfinite(p.x + p.y + p.z)) continue;  // its triangles never hit anyway
            cache_.boundsMin = cache_.empty ? p : glm::min(cache_.boundsMin, p);
            cache_.boundsMax = cache_.empty ? p : glm::max(cache_.boundsMax, p);
            cache_.empty = false;
        }
        std::size_t bad = 0;
        for (const auto& sub : mesh->submeshes)
            for (std::uint32_t index : sub) bad += index >= mesh->positions.size();
        if (bad > 0)
            log::Warning("MeshCollider on " + gameObject().path() + ": mesh \"" + mesh->name + "\" has " +
                         std::to_string(bad) + " triangle corners past its " +
                         std::to_string(mesh->positions.size()) +
                         " vertices; those triangles are not picked");
    }
    if (convex && !cache_.hullBuilt && !cache_.empty) {
        cache_.hullBuilt = true;
        std::vector<Vec3> points = DistinctPoints(mesh->positions);
        if (points.size() > std::size_t(kMaxHullPoints)) {
            log::Warning("MeshCollider on " + gameObject().path() + ": mesh \"" + mesh->name + "\" has " +
                         std::to_string(points.size()) + " points, too many for a convex hull (at most " +
                         std::to_string(kMaxHullPoints) + "); its triangles are picked instead");
        } else {
            cache_.hullPlanes = HullPlanes(points, cache_.boundsMin, cache_.boundsMax);
        }
    }
    return cache_;
}

bool MeshCollider::Raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    if (!sharedMesh || !(maxDistance >= 0)) return false;
    const Cache& cache = Prepare();
    if (cache.empty) return false;
    const Mat4 toWorld = transform().localToWorldMatrix();

    // Early out on the world-space box around the mesh, a little larger so edge hits are not lost.
    const Vec3 localCenter = (cache.boundsMin + cache.boundsMax) * 0.5f;
    const Vec3 localHalf = (cache.boundsMax - cache.boundsMin) * 0.5f;
    const Mat3 linear(toWorld);
    Mat3 absLinear;
    for (int c = 0; c < 3; ++c) absLinear[c] = glm::abs(linear[c]);
    const Vec3 worldCenter = Vec3(toWorld * Vec4(localCenter, 1));
    const Vec3 worldHalf = absLinear * localHalf;
    const Vec3 pad(1e-4f * glm::length(worldHalf) + 1e-6f);
    float boxDistance = 0;
    if (!RayAabb(worldRay, worldCenter - worldHalf - pad, worldCenter + worldHalf + pad, boxDistance) ||
        boxDistance > maxDistance)
        return false;

    if (convex && !cache.hullPlanes.empty()) return RaycastHull(worldRay, toWorld, maxDistance, hit);
    return RaycastTriangles(worldRay, toWorld, maxDistance, hit);
}

bool MeshCollider::RaycastTriangles(const Ray& ray, const Mat4& toWorld, float maxDistance,
                                    RaycastHit& hit) const {
    const Mesh& mesh = *sharedMesh;
    // One frame casts a dozen rays at most; reusing the buffer keeps them from allocating.
    thread_local std::vector<Vec3> world;
    world.resize(mesh.positions.size());
    for (std::size_t i = 0; i < world.size(); ++i) world[i] = Vec3(toWorld * Vec4(mesh.positions[i], 1));

    float best = maxDistance;
    bool found = false;
    Vec3 bestNormal{0, 0, 0};
    const std::size_t count = world.size();
    for (const auto& sub : mesh.submeshes) {
        for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
            const std::uint32_t a = sub[i], b = sub[i + 1], c = sub[i + 2];
            if (a >= count || b >= count || c >= count) continue;
            float t = 0;
            if (!RayTriangle(ray, world[a], world[b], world[c], t) || t > best) continue;
            best = t;
            found = true;
            bestNormal = glm::cross(world[b] - world[a], world[c] - world[a]);
        }
    }
    if (!found) return false;
    bestNormal = glm::normalize(bestNormal);
    if (glm::dot(bestNormal, ray.direction) > 0) bestNormal = -bestNormal;
    return Report(ray, best, bestNormal, hit);
}

bool MeshCollider::RaycastHull(const Ray& ray, const Mat4& toWorld, float maxDistance,
                               RaycastHit& hit) const {
    const Mat3 linear(toWorld);
    if (!Invertible(linear)) return false;
    const Ray local = ToLocal(ray, toWorld);
    // Clip the ray by every face plane of the hull: it is inside between the last entry and the first exit.
    float enter = -INFINITY, exit = INFINITY;
    const Vec4* entryPlane = nullptr;
    for (const Vec4& plane : cache_.hullPlanes) {
        const Vec3 n(plane);
        const float along = glm::dot(n, local.direction);
        const float inside = plane.w - glm::dot(n, local.origin);
        if (along == 0) {
            if (inside < 0) return false;
            continue;
        }
        const float t = inside / along;
        if (along < 0) {
            if (t > enter) {
                enter = t;
                entryPlane = &plane;
            }
        } else {
            exit = std::min(exit, t);
        }
        if (enter > exit) return false;
    }
    // A ray from inside the solid (enter < 0) does not pick it.
    if (!entryPlane || enter < 0 || enter > maxDistance) return false;
    return Report(ray, enter, WorldNormal(linear, Vec3(*entryPlane), ray.direction), hit);
}

// ---- box collider ----

bool BoxCollider::Raycast(const Ray& worldRay, float maxDistance, RaycastHit& hit) const {
    if (!(maxDistance >= 0)) return false;
    const Mat4 toWorld = transform().localToWorldMatrix();
    const Mat3 linear(toWorld);
    if (!Invertible(linear)) return false;
    const Ray local = ToLocal(worldRay, toWorld);
    // A negative size entered in a scene means the same box as the positive one.
    const Vec3 half = glm::abs(size) * 0.5f;
    const Vec3 offset = local.origin - center;
    if (std::abs(offset.x) < half.x && std::abs(offset.y) < half.y && std::abs(offset.z) < half.z)
        return false;  // starts inside the solid
    float t = 0;
    if (!RayAabb(local, center - half, center + half, t) || t > maxDistance) return false;

    // The face hit is the one the local hit point lies on: the axis where it is furthest out relative
    // to the box's half size (a flat box is hit on its flat axis).
    const Vec3 p = local.GetPoint(t) - center;
    int axis = 0;
    float furthest = -1;
    for (int i = 0; i < 3; ++i) {
        const float rel = half[i] > 0 ? std::abs(p[i]) / half[i] : INFINITY;
        if (rel > furthest) {
            furthest = rel;
            axis = i;
        }
    }
    Vec3 localNormal{0, 0, 0};
    if (half[axis] > 0)
        localNormal[axis] = p[axis] >= 0 ? 1.0f : -1.0f;
    else
        localNormal[axis] = local.direction[axis] > 0 ? -1.0f : 1.0f;
    return Report(worldRay, t, WorldNormal(linear, localNormal, worldRay.direction), hit);
}

// ---- scene file fields ----

static const ComponentRegistration<MeshCollider> kMeshCollider("MeshCollider", [](auto& b) {
    b.Field("mesh", &MeshCollider::sharedMesh);
    b.Field("convex", &MeshCollider::convex);
    b.Field("isTrigger", &MeshCollider::isTrigger);
});

static const ComponentRegistration<BoxCollider> kBoxCollider("BoxCollider", [](auto& b) {
    b.Field("size", &BoxCollider::size);
    b.Field("center", &BoxCollider::center);
    b.Field("isTrigger", &BoxCollider::isTrigger);
});

}  // namespace nf
