#include "folding/Picking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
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

}  // namespace

// The answers kept for one world.
class detail::PickingCache : public WorldService {
  public:
    explicit PickingCache(World&) {}

    // The folding camera, looked up again only once objects, tags or components changed.
    std::uint64_t cameraStructure = ~0ull;
    Ref<GameObject> cameraObject;
    Camera* camera = nullptr;
    LayerMask cameraMask = 0;

    // What every answer below was found for: one pointer over one unchanged scene.
    ProbeKey key;
    bool keyValid = false;

    std::array<bool, kProbeCount> cast{};
    std::array<bool, kProbeCount> hitSomething{};
    std::array<RaycastHit, kProbeCount> hits{};

    // The reach of a finger.
    bool nearValid = false;
    float nearRadius = 0;
    Ref<GameObject> nearest;
    float nearestDistance = 0;

    // Where each collider on the folding layer lies on the screen. A finger sliding over bare table asks
    // again every frame, and the hosts and the HUD move every frame, while the nets lie still: each
    // outline is kept while its node, its mesh and the camera's view stay exactly as they were. A probe
    // ray is cast only against colliders whose outline lies around its point, and a finger's reach
    // measures only those whose outline's bounds lie within it.
    struct Outline {
        std::weak_ptr<const Mesh> mesh;  // compared by owner: a new mesh at a freed one's address is another
        std::uint64_t meshVersion = 0;
        Mat4 toWorld{1.0f};
        bool behind = false;  // some corner behind the camera: no outline
        std::vector<Vec2> hull;
        Vec2 low{0}, high{0};  // the hull's bounds
        std::uint64_t scan = 0;
    };
    struct View {
        const Camera* camera = nullptr;
        Mat4 view{1.0f}, projection{1.0f};
        Vec2 target{0};
        Vec4 rect{0};
        bool operator==(const View&) const = default;
    };
    View outlineView;
    std::unordered_map<const Collider*, Outline> outlines;
    std::uint64_t scans = 0;
    bool outlinesValid = false;  // for `key`
    // The colliders a finger may reach, in the order they woke.
    std::vector<std::pair<MeshCollider*, const Outline*>> reachable;
    // The colliders each probe ray may hit, in the order they woke: bit k for probe point k.
    std::vector<std::pair<Collider*, std::uint16_t>> rayCandidates;
    std::vector<Collider*> rayList;

    std::vector<Fold*> folds;
};

namespace {

using detail::PickingCache;

PickingCache& Cache(World& world) { return world.Service<PickingCache>(); }

bool SameOwner(const std::weak_ptr<const Mesh>& a, const std::shared_ptr<Mesh>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// The collider's outline on the screen as `view` sees it, projected again only when something it
// depends on changed.
const PickingCache::Outline& OutlineOf(PickingCache& c, const MeshCollider& m,
                                       const PickingCache::View& view) {
    PickingCache::Outline& o = c.outlines[&m];
    o.scan = c.scans;
    const Mat4& toWorld = m.gameObject().transform().worldMatrix();
    const Mesh& mesh = *m.sharedMesh;
    if (SameOwner(o.mesh, m.sharedMesh) && o.meshVersion == mesh.version && o.toWorld == toWorld) return o;
    o.mesh = m.sharedMesh;
    o.meshVersion = mesh.version;
    o.toWorld = toWorld;
    o.behind = false;
    std::vector<Vec2> points;
    points.reserve(mesh.positions.size());
    for (const Vec3& v : mesh.positions) {
        const Vec3 s = WorldToScreenPoint(Vec3(toWorld * Vec4(v, 1.0f)), view.target, view.rect, view.view,
                                          view.projection);
        o.behind = o.behind || s.z <= 0;
        points.push_back(Vec2(s));
    }
    o.hull = o.behind ? std::vector<Vec2>{} : ConvexHull(std::move(points));
    o.low = o.high = o.hull.empty() ? Vec2(0) : o.hull.front();
    for (Vec2 p : o.hull) {
        o.low = glm::min(o.low, p);
        o.high = glm::max(o.high, p);
    }
    return o;
}

// Whether screen point `at` lies around the outline: clear of its bounds by more than a pixel (far more
// than rounding moves a ray or an outline), a ray through it cannot hit the collider.
bool Around(const PickingCache::Outline& o, Vec2 at) {
    constexpr float kSpare = 1.0f;
    return !(at.x < o.low.x - kSpare || at.y < o.low.y - kSpare || at.x > o.high.x + kSpare ||
             at.y > o.high.y + kSpare);
}

// Brings every outline up to date for the current key, and sorts out which colliders each probe ray
// around `pointer` may hit.
void PrepareOutlines(World& world, PickingCache& c, const Camera& camera, LayerMask mask, Vec2 pointer) {
    if (c.outlinesValid) return;
    PickingCache::View view{&camera, camera.viewMatrix(), camera.projectionMatrix(), camera.targetSize(),
                            camera.pixelRect()};
    if (!(c.outlineView == view)) {
        c.outlineView = view;
        c.outlines.clear();
    }
    ++c.scans;
    c.reachable.clear();
    c.rayCandidates.clear();
    std::array<Vec2, kProbeCount> points;
    for (int k = 0; k < kProbeCount; ++k) points[std::size_t(k)] = ProbePoint(pointer, k);
    constexpr std::uint16_t kEveryRay = (1u << kProbeCount) - 1;
    // The colliders as casts know them: a walk of every object of the scenes would cost more than the
    // rays it saves in a small puzzle.
    for (Collider* collider : Physics::Colliders(world)) {
        GameObject& g = collider->gameObject();
        if (!collider->enabled() || collider->isDestroyPending() || !(LayerBit(g.layer()) & mask) ||
            !g.activeInHierarchy())
            continue;
        auto* m = dynamic_cast<MeshCollider*>(collider);
        if (!m || !m->sharedMesh) {
            c.rayCandidates.emplace_back(collider, kEveryRay);  // no outline: every ray tries it
            continue;
        }
        const PickingCache::Outline& o = OutlineOf(c, *m, view);
        if (o.behind || o.hull.empty()) {
            c.rayCandidates.emplace_back(collider, kEveryRay);
            continue;
        }
        c.reachable.emplace_back(m, &o);
        std::uint16_t rays = 0;
        for (int k = 0; k < kProbeCount; ++k)
            if (Around(o, points[std::size_t(k)])) rays |= std::uint16_t(1u << k);
        if (rays) c.rayCandidates.emplace_back(collider, rays);
    }
    // Colliders gone from the scenes (or switched off) let go of their outlines and meshes.
    std::erase_if(c.outlines, [&](const auto& entry) { return entry.second.scan != c.scans; });
    c.outlinesValid = true;
}

// Where a component stands in the scenes' order (roots in scene order, each object before its children,
// its own components in order): what a walk of the scenes meets first sorts first.
std::vector<int> SceneOrder(World& world, const Component& c) {
    std::vector<int> path;
    const GameObject& g = c.gameObject();
    const auto& own = g.components();
    path.push_back(int(std::find_if(own.begin(), own.end(), [&](const auto& u) { return u.get() == &c; }) -
                       own.begin()) -
                   (1 << 20));
    const Transform* t = &g.transform();
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    const auto roots = world.AllRoots();
    path.push_back(int(std::find(roots.begin(), roots.end(), &t->gameObject()) - roots.begin()));
    std::reverse(path.begin(), path.end());
    return path;
}

// How far p lies from the outline's bounds: never farther than from the outline itself.
float DistanceToBounds(const PickingCache::Outline& o, Vec2 p) {
    return glm::length(glm::max(glm::max(o.low - p, p - o.high), Vec2(0)));
}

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

// Forgets every answer found for another pointer or before the scene changed.
void Follow(PickingCache& c, const ProbeKey& key) {
    if (c.keyValid && c.key == key) return;
    c.key = key;
    c.keyValid = true;
    c.cast.fill(false);
    c.nearValid = false;
    c.outlinesValid = false;
}

Camera* FoldingCameraOf(World& world, PickingCache& c, LayerMask* mask) {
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

}  // namespace

Camera* FoldingCamera(World& world, LayerMask* mask) { return FoldingCameraOf(world, Cache(world), mask); }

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

PointerProbe::PointerProbe(World& world, Vec2 pointer)
    : world_(world), cache_(Cache(world)), pointer_(pointer) {}

bool PointerProbe::Hit(int k, RaycastHit& hit) {
    if (k < 0 || k >= kProbeCount) return false;
    LayerMask mask = 0;
    Camera* camera = FoldingCameraOf(world_, cache_, &mask);
    if (!camera) return false;
    PickingCache& c = cache_;
    Follow(c, KeyFor(world_, *camera, mask, pointer_));
    const std::size_t i = std::size_t(k);
    if (!c.cast[i]) {
        PrepareOutlines(world_, c, *camera, mask, pointer_);
        c.rayList.clear();
        for (const auto& [collider, rays] : c.rayCandidates)
            if (rays & (1u << k)) c.rayList.push_back(collider);
        c.hitSomething[i] =
            Physics::RaycastAmong(c.rayList, camera->ScreenPointToRay(ProbePoint(pointer_, k)), c.hits[i],
                                  Physics::kInfinity, mask);
        c.cast[i] = true;
    }
    if (!c.hitSomething[i]) return false;
    hit = c.hits[i];
    return true;
}

bool PointerProbe::AnyCollider() {
    RaycastHit hit;
    for (int k = 0; k < kProbeCount; ++k)
        if (Hit(k, hit)) return true;
    return false;
}

bool ProbeHit(World& world, Vec2 pointer, int k, RaycastHit& hit) {
    return PointerProbe(world, pointer).Hit(k, hit);
}

bool ProbeAnyCollider(World& world, Vec2 pointer) { return PointerProbe(world, pointer).AnyCollider(); }

float FingerRadius(const World& world) { return kFingerShareOfDiagonal * glm::length(world.screenSize()); }

GameObject* NearestCollider(World& world, Vec2 pointer, float radius, float* distance) {
    return PointerProbe(world, pointer).Nearest(radius, distance);
}

GameObject* PointerProbe::Nearest(float radius, float* distance) {
    LayerMask mask = 0;
    Camera* camera = FoldingCameraOf(world_, cache_, &mask);
    if (!camera) return nullptr;
    PickingCache& c = cache_;
    Follow(c, KeyFor(world_, *camera, mask, pointer_));
    if (!c.nearValid || c.nearRadius != radius) {
        c.nearValid = true;
        c.nearRadius = radius;
        c.nearest.reset();
        c.nearestDistance = 0;
        PrepareOutlines(world_, c, *camera, mask, pointer_);
        float best = radius;
        const MeshCollider* chosen = nullptr;
        for (const auto& [m, o] : c.reachable) {
            // The bounds are measured with a hair to spare, so rounding never passes over a collider
            // that the exact measure would choose.
            if (DistanceToBounds(*o, pointer_) > best * 1.0001f + 0.01f) continue;
            const float d = DistanceToOutline(o->hull, pointer_);
            // Of two as near, the later in the scenes' order.
            if (d < best ||
                (d == best && (!chosen || SceneOrder(world_, *chosen) < SceneOrder(world_, *m)))) {
                best = d;
                chosen = m;
            }
        }
        if (chosen) {
            c.nearest = Ref<GameObject>(&chosen->gameObject());
            c.nearestDistance = best;
        }
    }
    if (distance) *distance = c.nearestDistance;
    return c.nearest.get();
}

bool PointerProbe::AnyFoldBeingDragged() const {
    for (Fold* f : cache_.folds)
        if (f->folding && f->enabled() && !f->isDestroyPending() && f->gameObject().activeInHierarchy())
            return true;
    return false;
}

bool AnyFoldBeingDragged(World& world) { return PointerProbe(world, {0, 0}).AnyFoldBeingDragged(); }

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
