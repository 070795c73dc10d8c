// What lies under the child's finger, for the nets and every view: the folding camera, rays from it
// through the pointer, the eleven-ray probe (the pointer and a ring of ten points 20 pixels around it,
// straight up first, then clockwise) and the screen turn gesture (two fingers, or the mouse with the
// left Shift key standing in for the second finger).
//
// A held finger is asked about by every net and view each frame. The answers are kept: the folding
// camera is looked up once, and each probe ray is cast once, for all who ask, until something in the
// scenes changes (a node moves, an object or component comes, goes, is switched or retagged) or the
// finger moves. So a puzzle with many nets costs each of them a look at eleven kept answers. Where each
// collider lies on the screen is kept longer, as long as its node, its mesh and the camera's view stay
// as they were (the hosts and the HUD move every frame; the nets mostly lie still): a probe ray is cast
// only against the colliders around its point, and a finger's reach measures only those near it.
// Uses: common (core, geometry, physics, render, input).
#pragma once

#include "common/core/Types.h"
#include "common/geometry/Geometry.h"
#include "common/input/Input.h"

namespace nf {

class Camera;
class Fold;
class GameObject;
class Transform;
class World;
struct RaycastHit;

namespace picking {

// The probe: the pointer itself and a ring of ten points this far around it (pixels).
constexpr float kProbeRadius = 20.0f;
constexpr int kProbeCount = 11;
// Turns start only with their midpoint this close to the turn centre (pixels).
constexpr float kTurnRadius = 250.0f;

// The camera of the object tagged "FoldingCamera" and that object's layer (as a mask); null without one.
Camera* FoldingCamera(World& world, LayerMask* mask = nullptr);

// A ray from the folding camera through the pointer; false when there is no folding camera.
bool PointerRay(World& world, Ray& ray, LayerMask& mask);

// The nearest collider on the folding camera's layer under the pointer.
bool RaycastPointer(World& world, RaycastHit& hit);

// Probe point k (0: the pointer; 1 to 10: the ring, straight up first, then clockwise).
Vec2 ProbePoint(Vec2 pointer, int k);
// The nearest collider on the folding camera's layer under probe point k around `pointer`; false when
// that ray hits nothing or there is no folding camera.
bool ProbeHit(World& world, Vec2 pointer, int k, RaycastHit& hit);
// Whether any of the eleven probe rays around `pointer` hits a collider on the folding camera's layer.
bool ProbeAnyCollider(World& world, Vec2 pointer);

// A finger covers more than the pointer's point. A press that no probe ray puts on anything reaches for
// the collider nearest to it on the screen when that lies within a finger's radius: about 4.5 mm on a
// 6.5-inch phone. The game does not know the screen's real size, so the radius is that share of the
// screen's diagonal (72 pixels at 2400 x 1080).
constexpr float kFingerShareOfDiagonal = 0.0274f;
float FingerRadius(const World& world);
// The collider on the folding camera's layer nearest to `pointer` on the screen (distance 0 under it),
// within `radius` pixels; null when there is none. `distance` (optional) receives how far it is.
GameObject* NearestCollider(World& world, Vec2 pointer, float radius, float* distance = nullptr);

// Whether a face of any net follows a finger now (an enabled Fold dragging on an active object).
bool AnyFoldBeingDragged(World& world);

namespace detail {
class PickingCache;
}

// The questions above about one pointer, for a caller that asks several in a row (a net asks about
// every probe ray, then reaches): the kept answers are looked up once, not once a question. The
// answers are the same as the functions above give and follow the scenes in the same way. Make one
// where the questions are asked; do not keep it past the frame.
class PointerProbe {
  public:
    PointerProbe(World& world, Vec2 pointer);
    bool Hit(int k, RaycastHit& hit);                              // ProbeHit
    bool AnyCollider();                                            // ProbeAnyCollider
    GameObject* Nearest(float radius, float* distance = nullptr);  // NearestCollider
    bool AnyFoldBeingDragged() const;                              // AnyFoldBeingDragged

  private:
    World& world_;
    detail::PickingCache& cache_;
    Vec2 pointer_;
};

// --- the screen turn gesture

// The screen point turns are measured about: (width × 0.5, height × 0.333), the sizes taken as whole
// pixels.
Vec2 TurnCenter(const World& world);

// A turn begins this frame: with exactly two touches, one of them began while the other is still down;
// otherwise the pointer went down with the left Shift key held.
bool TurnShouldStart(const Input& in);

// A running turn follows the fingers while the left Shift key is held or exactly two touches are down.
bool TurnApplies(const Input& in);

// The line between the two fingers, or between the pointer and its mirror through the centre.
struct FingerLine {
    float angle = 0;  // degrees, counter-clockwise from the screen's x axis
    Vec2 midpoint{0, 0};
};
FingerLine MeasureFingerLine(const Input& in, Vec2 center);

// Starts turning `node` about its local y axis: when the fingers' midpoint lies within kTurnRadius of
// `center`, notes the finger line's angle and the node's y angle and returns true.
bool BeginTurn(const Input& in, Vec2 center, const Transform& node, float& startPointerAngle,
               float& startAngle);
// Turns `node` about its local y by as much as the finger line turned since BeginTurn (the other way,
// so the shape follows the fingers on the screen).
void FollowTurn(const Input& in, Vec2 center, float startPointerAngle, float startAngle, Transform& node);

// True when `node` is `ancestor` or lies below it.
bool IsAtOrBelow(const GameObject* node, const GameObject* ancestor);

namespace detail {
// Folds tell the picking layer when they wake and when they go, so the drag test does not walk every
// object of the scenes.
void RegisterFold(Fold& fold);
void UnregisterFold(Fold& fold);
}  // namespace detail

}  // namespace picking
}  // namespace nf
