#include "common/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "common/core/World.h"

namespace nf::Physics {

namespace {

class ColliderSet : public WorldService {
  public:
    explicit ColliderSet(World&) {}
    std::vector<Collider*> colliders;
};

// The ray with a unit direction, or false for a ray that points nowhere or starts nowhere.
bool Normalised(const Ray& ray, Ray& out) {
    const float len = glm::length(ray.direction);
    if (!(len > 0) || !std::isfinite(len)) return false;
    if (!std::isfinite(ray.origin.x + ray.origin.y + ray.origin.z)) return false;
    out = Ray{ray.origin, ray.direction / len};
    return true;
}

// A collider destroyed on its own this frame is still on its object until the frame ends; its object no
// longer lists it.
bool BeingDestroyed(const Collider& c) {
    if (c.gameObject().isDestroyPending()) return true;
    for (Collider* listed : c.gameObject().GetComponents<Collider>())
        if (listed == &c) return false;
    return true;
}

// Calls f for every candidate a cast may hit, in the order given (the order they woke). Whether a collider
// is being destroyed on its own is slower to tell, so f asks that only of colliders the ray hits.
template <class F>
void ForEachCandidate(std::span<Collider* const> candidates, LayerMask mask, bool hitTriggers, F&& f) {
    for (Collider* c : candidates) {
        if (!c->enabled() || (c->isTrigger && !hitTriggers)) continue;
        const GameObject& g = c->gameObject();
        if (!(mask & LayerBit(g.layer())) || !g.activeInHierarchy() || g.isDestroyPending()) continue;
        f(*c);
    }
}

}  // namespace

bool Raycast(World& world, const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask,
             bool hitTriggers) {
    return RaycastAmong(Colliders(world), ray, hit, maxDistance, mask, hitTriggers);
}

bool RaycastAmong(std::span<Collider* const> candidates, const Ray& ray, RaycastHit& hit, float maxDistance,
                  LayerMask mask, bool hitTriggers) {
    Ray unit;
    if (!Normalised(ray, unit) || !(maxDistance >= 0)) return false;
    bool found = false;
    float best = maxDistance;
    ForEachCandidate(candidates, mask, hitTriggers, [&](const Collider& c) {
        RaycastHit h;
        if (!c.Raycast(unit, best, h)) return;
        if (found && !(h.distance < best)) return;
        if (BeingDestroyed(c)) return;
        found = true;
        best = h.distance;
        hit = h;
    });
    return found;
}

std::vector<RaycastHit> RaycastAll(World& world, const Ray& ray, float maxDistance, LayerMask mask,
                                   bool hitTriggers) {
    std::vector<RaycastHit> hits;
    Ray unit;
    if (!Normalised(ray, unit) || !(maxDistance >= 0)) return hits;
    ForEachCandidate(Colliders(world), mask, hitTriggers, [&](const Collider& c) {
        RaycastHit h;
        if (c.Raycast(unit, maxDistance, h) && !BeingDestroyed(c)) hits.push_back(h);
    });
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

const std::vector<Collider*>& Colliders(World& world) {
    static const std::vector<Collider*> kNone;
    ColliderSet* set = world.FindService<ColliderSet>();
    return set ? set->colliders : kNone;
}

namespace detail {

void Register(Collider& collider) { collider.world().Service<ColliderSet>().colliders.push_back(&collider); }

void Unregister(Collider& collider) {
    ColliderSet* set = collider.world().FindService<ColliderSet>();
    if (!set) return;
    auto& list = set->colliders;
    list.erase(std::remove(list.begin(), list.end(), &collider), list.end());
}

}  // namespace detail
}  // namespace nf::Physics
