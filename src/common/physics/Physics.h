// Ray casts against the colliders of every loaded scene.
//
// A collider takes part when it is enabled, its object is active in the hierarchy and not being
// destroyed (a collider destroyed this frame is already gone for ray casts), and its object's layer is
// in the mask. Rays are of unlimited length unless a maximum distance is given; the direction need not
// be unit length, distances are always world units. Triggers are hit unless asked otherwise: the
// finished shapes are picked through their single trigger collider.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "common/core/Types.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"

namespace nf {

class World;

namespace Physics {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The nearest hit within maxDistance (inclusive). Of hits at the same distance the collider that woke
// first wins (scene order for a loaded scene, creation order for objects made in code).
bool Raycast(World& world, const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
             LayerMask mask = kAllLayers, bool hitTriggers = true);
// Raycast among `candidates` alone: colliders as Colliders lists them, in that order, so that ties go as
// Raycast's do. A caller that knows where colliders lie (on the screen, say) passes over those a ray
// cannot reach. The answer is Raycast's as long as the candidates hold every collider the ray hits.
bool RaycastAmong(std::span<Collider* const> candidates, const Ray& ray, RaycastHit& hit,
                  float maxDistance = kInfinity, LayerMask mask = kAllLayers, bool hitTriggers = true);
// The nearest hit on each collider, nearest first (among equal distances, the collider that woke first).
std::vector<RaycastHit> RaycastAll(World& world, const Ray& ray, float maxDistance = kInfinity,
                                   LayerMask mask = kAllLayers, bool hitTriggers = true);

// Every collider of the world from its Awake to its OnDestroy, in the order they woke: the ones a cast
// walks (switched-off ones and those of inactive objects included; a cast passes over them).
const std::vector<Collider*>& Colliders(World& world);

namespace detail {
// The colliders of a world, from their Awake to their OnDestroy, in the order they woke, so a cast does
// not walk every scene object. Colliders call these themselves.
void Register(Collider& collider);
void Unregister(Collider& collider);
}  // namespace detail

}  // namespace Physics
}  // namespace nf
