// Touch helpers shared by the level views: the screen turn gesture (two fingers, or the mouse with the
// left Shift key standing in for the second finger), pointer rays from the folding camera and the
// eleven-ray probe the nets use to find what lies under a finger.
#pragma once

#include "common/core/Types.h"
#include "common/geometry/Geometry.h"
#include "common/input/Input.h"

namespace nf {

class Camera;
class GameObject;
class World;
struct RaycastHit;

namespace views {

// Turns start only with their midpoint this close to the turn centre (pixels).
constexpr float kTurnRadius = 250.0f;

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

// The camera of the object tagged "FoldingCamera" and the layer mask of that object; false without one.
bool FoldingCamera(World& world, Camera*& camera, LayerMask& mask);

// A ray from the folding camera through the pointer; false when there is no folding camera.
bool PointerRay(World& world, Ray& ray, LayerMask& mask);

// The nearest collider on the folding camera's layer under the pointer.
bool RaycastPointer(World& world, RaycastHit& hit);

// Whether any collider on the folding camera's layer lies under the pointer or under one of the ten
// points of a ring 20 pixels around it (straight up first, then clockwise).
bool ProbeAnyCollider(World& world, Vec2 pointer);

// True when `node` is `ancestor` or lies below it.
bool IsAtOrBelow(const GameObject* node, const GameObject* ancestor);

}  // namespace views
}  // namespace nf
