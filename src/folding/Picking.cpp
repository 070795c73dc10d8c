#include "folding/Picking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/core/GameObject.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "folding/Fold.h"

namespace nf::picking {

namespace {

bool Alive(const Touch& t) { return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled; }

// Everything a probe ray depends on besides the colliders themselves.
struct ProbeKey {
    std::uint64_t structure = 0, poses = 0;
    const Camera* camera = nullptr;
    float fieldOfView = 0, orthographicSize = 0, nearClip = 0, farClip = 0;
    bool orthographic = false;
    Vec4 rect{0};
    Vec2 target{0}, pointer{0};
    LayerMask mask = 0;
    bool operator==(const ProbeKey&) const = default;
};

// The answers kept for one world.
class PickingCache : public WorldService {
  public:
    explicit PickingCache(World&) {}

    // The folding camera, looked up again only once objects, tags or components changed.
    std::uint64_t cameraStructure = ~0ull;
    Ref<GameObject> cameraObject;
    Camera* camera = nullptr;
    LayerMask cameraMask = 0;

    ProbeKey probeKey;
    bool probeKeyValid = false;
    std::array<bool, kProbeCount> cast{};
    std::array<bool, kProbeCount> hitSomething{};
    std::array<RaycastHit, kProbeCount> hits{};

    std::vector<Fold*> folds;

    // The last reach of a finger: for one pointer over one unchanged scene.
    ProbeKey nearKey;
    bool nearKeyValid = false;
    float nearRadius = 0;
    Ref<GameObject> nearest;
    float nearestDistance = 0;
};

PickingCache& Cache(World& world) { return world.Service<PickingCache>(); }

ProbeKey KeyFor(World& world, const Camera& camera, LayerMask mask, Vec2 pointer) {
    ProbeKey k;
    k.structure = GameObject::structureVersion();
    k.poses = Transform::changeCount();
    k.camera = &camera;
    k.fieldOfView = camera.fieldOfView;
    k.orthographicSize = camera.orthographicSize;
    k.nearClip = camera.nearClipPlane;
    k.farClip = camera.farClipPlane;
    k.orthographic = camera.orthographic;
    k.rect = camera.rect;
    k.target = camera.targetSize();
    (void)world;
    k.pointer = pointer;
    k.mask = mask;
    return k;
}

}  // namespace

Camera* FoldingCamera(World& world, LayerMask* mask) {
    PickingCache& c = Cache(world);
    GameObject* g = c.cameraObject.get();
    if (c.cameraStructure != GameObject::structureVersion() || (c.camera && !g)) {
        g = world.FindWithTag("FoldingCamera");
        c.cameraObject = g;
        c.camera = g ? g->GetComponent<Camera>() : nullptr;
        c.cameraMask = g ? LayerBit(g->layer()) : 0;
        c.cameraStructure = GameObject::structureVersion();
    }
    if (mask) *mask = c.cameraMask;
    return c.camera;
}

bool PointerRay(World& world, Ray& ray, LayerMask& mask) {
    Camera* camera = FoldingCamera(world, &mask);
    if (!camera) return false;
    ray = camera->ScreenPointToRay(Pointer::Position(world.input()));
    return true;
}

bool RaycastPointer(World& world, RaycastHit& hit) {
    return ProbeHit(world, Pointer::Position(world.input()), 0, hit);
}

Vec2 ProbePoint(Vec2 pointer, int k) {
    if (k <= 0) return pointer;
    float a = float(k - 1) * 36.0f * kDegToRad;
    return pointer + Vec2(kProbeRadius * std::sin(a), kProbeRadius * std::cos(a));
}

bool ProbeHit(World& world, Vec2 pointer, int k, RaycastHit& hit) {
    if (k < 0 || k >= kProbeCount) return false;
    LayerMask mask = 0;
    Camera* camera = FoldingCamera(world, &mask);
    if (!camera) return false;
    PickingCache& c = Cache(world);
    ProbeKey key = KeyFor(world, *camera, mask, pointer);
    if (!c.probeKeyValid || !(c.probeKey == key)) {
        c.probeKey = key;
        c.probeKeyValid = true;
        c.cast.fill(false);
    }
    const std::size_t i = std::size_t(k);
    if (!c.cast[i]) {
        c.hitSomething[i] = Physics::Raycast(world, camera->ScreenPointToRay(ProbePoint(pointer, k)),
                                             c.hits[i], Physics::kInfinity, mask);
        c.cast[i] = true;
    }
    if (!c.hitSomething[i]) return false;
    hit = c.hits[i];
    return true;
}

bool ProbeAnyCollider(World& world, Vec2 pointer) {
    RaycastHit hit;
    for (int k = 0; k < kProbeCount; ++k)
        if (ProbeHit(world, pointer, k, hit)) return true;
    return false;
}

float FingerRadius(const World& world) { return kFingerShareOfDiagonal * glm::length(world.screenSize()); }

GameObject* NearestCollider(World& world, Vec2 pointer, float radius, float* distance) {
    LayerMask mask = 0;
    Camera* camera = FoldingCamera(world, &mask);
    if (!camera) return nullptr;
    PickingCache& c = Cache(world);
    ProbeKey key = KeyFor(world, *camera, mask, pointer);
    if (!c.nearKeyValid || !(c.nearKey == key) || c.nearRadius != radius) {
        c.nearKey = key;
        c.nearKeyValid = true;
        c.nearRadius = radius;
        c.nearest.reset();
        c.nearestDistance = 0;
        float best = radius;
        for (MeshCollider* m : world.FindObjectsOfType<MeshCollider>()) {
            GameObject& g = m->gameObject();
            if (!m->enabled() || !g.activeInHierarchy() || !(LayerBit(g.layer()) & mask) || !m->sharedMesh)
                continue;
            std::vector<Vec2> points;
            bool behind = false;
            for (const Vec3& v : m->sharedMesh->positions) {
                Vec3 s = camera->WorldToScreenPoint(g.transform().TransformPoint(v));
                behind = behind || s.z <= 0;
                points.push_back(Vec2(s));
            }
            if (behind || points.empty()) continue;
            const float d = DistanceToOutline(ConvexHull(std::move(points)), pointer);
            if (d <= best) {
                best = d;
                c.nearest = Ref<GameObject>(&g);
                c.nearestDistance = d;
            }
        }
    }
    if (distance) *distance = c.nearestDistance;
    return c.nearest.get();
}

bool AnyFoldBeingDragged(World& world) {
    for (Fold* f : Cache(world).folds)
        if (f->folding && f->enabled() && !f->isDestroyPending() && f->gameObject().activeInHierarchy())
            return true;
    return false;
}

Vec2 TurnCenter(const World& world) {
    Vec2 size = world.screenSize();
    return {float(int(size.x)) * 0.5f, float(int(size.y)) * 0.333f};
}

bool TurnShouldStart(const Input& in) {
    if (in.touchCount() == 2) {
        const Touch& a = in.GetTouch(0);
        const Touch& b = in.GetTouch(1);
        return (a.phase == TouchPhase::Began && Alive(b)) || (b.phase == TouchPhase::Began && Alive(a));
    }
    return Pointer::Down(in) && in.GetKey(Key::LeftShift);
}

bool TurnApplies(const Input& in) { return in.GetKey(Key::LeftShift) || in.touchCount() == 2; }

FingerLine MeasureFingerLine(const Input& in, Vec2 center) {
    Vec2 p1, p2;
    if (in.touchCount() >= 2) {
        p1 = in.GetTouch(0).position;
        p2 = in.GetTouch(1).position;
    } else {
        p1 = Pointer::Position(in);
        p2 = 2.0f * center - p1;
    }
    Vec2 v = p2 - p1;
    return {std::atan2(v.y, v.x) * kRadToDeg, p1 + v * 0.5f};
}

bool BeginTurn(const Input& in, Vec2 center, const Transform& node, float& startPointerAngle,
               float& startAngle) {
    FingerLine line = MeasureFingerLine(in, center);
    if (glm::distance(line.midpoint, center) >= kTurnRadius) return false;
    startPointerAngle = line.angle;
    startAngle = node.localEulerAngles().y;
    return true;
}

void FollowTurn(const Input& in, Vec2 center, float startPointerAngle, float startAngle, Transform& node) {
    FingerLine line = MeasureFingerLine(in, center);
    Vec3 e = node.localEulerAngles();
    node.setLocalEulerAngles({e.x, startAngle - (line.angle - startPointerAngle), e.z});
}

bool IsAtOrBelow(const GameObject* node, const GameObject* ancestor) {
    return node && ancestor && node->transform().IsChildOf(&ancestor->transform());
}

namespace detail {

void RegisterFold(Fold& fold) { Cache(fold.world()).folds.push_back(&fold); }

void UnregisterFold(Fold& fold) {
    auto& list = Cache(fold.world()).folds;
    list.erase(std::remove(list.begin(), list.end(), &fold), list.end());
}

}  // namespace detail
}  // namespace nf::picking
