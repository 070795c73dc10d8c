/*
 * Turns raw touches, or the mouse, into turn gestures and into rays that look for colliders. The
 * ray functions all go through FoldingCamera, which looks the camera up afresh on each call and
 * limits hits to the layer of the camera's object. Nothing is kept between calls, so following a
 * turn over several frames is up to the caller.
 */
#include "views/ViewInput.h"

#include <cmath>

#include "common/core/World.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"

namespace nf::views {

namespace {
constexpr float kProbeRadius = 20.0f;

bool Alive(const Touch& t) { return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled; }
}  // namespace

Vec2 TurnCenter(const World& world) {
    Vec2 size = world.screenSize();
    // Truncation comes before scaling: a width of 1025.6 gives 512.5, not 512.8.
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
        // The mirrored point keeps the midpoint on the centre wherever the mouse is. With centre
        // (512, 256) and pointer (612, 256), p2 is (412, 256), the angle is 180 and the midpoint
        // is (512, 256).
        p2 = 2.0f * center - p1;
    }
    Vec2 v = p2 - p1;
    return {std::atan2(v.y, v.x) * kRadToDeg, p1 + v * 0.5f};
}

bool FoldingCamera(World& world, Camera*& camera, LayerMask& mask) {
    GameObject* g = world.FindWithTag("FoldingCamera");
    // On failure the camera is set to null but the mask keeps its old value, so callers must test
    // the result before using either.
    camera = g ? g->GetComponent<Camera>() : nullptr;
    if (!camera) return false;
    mask = LayerBit(g->layer());
    return true;
}

bool PointerRay(World& world, Ray& ray, LayerMask& mask) {
    Camera* camera = nullptr;
    if (!FoldingCamera(world, camera, mask)) return false;
    ray = camera->ScreenPointToRay(Pointer::Position(world.input()));
    return true;
}

bool RaycastPointer(World& world, RaycastHit& hit) {
    Ray ray;
    LayerMask mask = 0;
    return PointerRay(world, ray, mask) && Physics::Raycast(world, ray, hit, Physics::kInfinity, mask);
}

bool ProbeAnyCollider(World& world, Vec2 pointer) {
    Camera* camera = nullptr;
    LayerMask mask = 0;
    if (!FoldingCamera(world, camera, mask)) return false;
    RaycastHit hit;
    // The direct ray goes first, so the ring's ten rays are cast only after a miss.
    if (Physics::Raycast(world, camera->ScreenPointToRay(pointer), hit, Physics::kInfinity, mask))
        return true;
    for (int k = 0; k < 10; ++k) {
        float a = float(k) * 36.0f * kDegToRad;
        // Sine on x and cosine on y start the ring at the top: k = 0 adds (0, 20) and k = 1 adds
        // about (11.8, 16.2).
        Vec2 p = pointer + Vec2(kProbeRadius * std::sin(a), kProbeRadius * std::cos(a));
        if (Physics::Raycast(world, camera->ScreenPointToRay(p), hit, Physics::kInfinity, mask)) return true;
    }
    return false;
}

bool IsAtOrBelow(const GameObject* node, const GameObject* ancestor) {
    return node && ancestor && node->transform().IsChildOf(&ancestor->transform());
}

}  // namespace nf::views
