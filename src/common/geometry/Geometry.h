// Planes, rays, rotations and camera maths with the game's conventions: +x right, +y up, +z forward,
// angles in degrees, Euler angles applied z first, then x, then y, and the game's tolerances for
// "equal" rotations and positions. Everything here is pure: no state, no platform calls.
#pragma once

#include <vector>

#include "common/core/Types.h"

namespace nf {

// Tolerances shared by everything that compares poses.
constexpr float kRotationEqualDot = 0.999999f;
constexpr float kPositionEqualSqrDistance = 1e-10f;

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length; distances along the ray are in world units only then

    Vec3 GetPoint(float d) const { return origin + direction * d; }
};

// Points p with normal·p + distance = 0. A zero normal marks a degenerate plane: it has no sides and
// no ray ever meets it.
struct Plane {
    Vec3 normal{0, 0, 0};
    float distance = 0;

    // Through a, with normal normalize((b - a) x (c - a)); coincident or collinear points give a
    // degenerate plane.
    static Plane FromPoints(Vec3 a, Vec3 b, Vec3 c);
    static Plane FromNormalAndPoint(Vec3 n, Vec3 p);

    float GetDistanceToPoint(Vec3 p) const { return glm::dot(normal, p) + distance; }
    // True only when the ray meets the plane in front of its origin; enter is then the distance along
    // the ray. A parallel ray or a degenerate plane gives false with enter 0; a plane behind the origin
    // gives false with enter the (negative) distance back to it.
    bool Raycast(const Ray& ray, float& enter) const;
    // True on the side the normal points to.
    bool GetSide(Vec3 p) const { return GetDistanceToPoint(p) > 0; }
};

// Rotations. Two quaternions count as equal when |a·b| > 0.999999: q and -q are the same rotation.
bool RotationsEqual(Quat a, Quat b);
// Degrees, 0..180; 0 for rotations that count as equal.
float AngleBetween(Quat a, Quat b);
// A non-finite angle or a zero axis gives no rotation.
Quat AngleAxis(float degrees, Vec3 axis);
// Turns about world z, then world x, then world y: qy * qx * qz.
Quat EulerToQuat(Vec3 degrees);
// The inverse of EulerToQuat, each angle in [0, 360). At x = ±90° (gimbal lock) z is 0 and y takes
// the whole turn about the vertical.
Vec3 QuatToEuler(Quat q);
// Degrees, 0..180; 0 when either vector is zero.
float AngleBetweenVectors(Vec3 a, Vec3 b);
// Shortest-path spherical interpolation, t clamped to 0..1.
Quat Slerp(Quat a, Quat b, float t);
// local * (turn of `degrees` about z): turns a node about its own z axis (the hinge of a face).
Quat RotateAboutLocalZ(Quat local, float degrees);
// The rotation that takes +z to forward and +y as close as possible to up. A zero forward gives no
// rotation; an up parallel to forward gives the shortest turn from +z to forward.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
// Into (-180, 180].
float NormalizeAngle180(float degrees);
// The shortest signed turn in degrees from `from` to `to`, in (-180, 180].
float DeltaAngle(float from, float to);

// Positions.
bool PositionsEqual(Vec3 a, Vec3 b);
// a when v < a, else b when v > b, else v. With a > b the result is a or b, never a value between.
float Clamp(float v, float a, float b);

// Outlines in the plane. Cross is twice the signed area of o, a, b: positive when a to b turns
// counter-clockwise about o.
float Cross(Vec2 o, Vec2 a, Vec2 b);
// The convex outline of the points, counter-clockwise from the lowest-x (then lowest-y) point;
// collinear and inner points are dropped. Fewer than three points come back sorted, as they are.
std::vector<Vec2> ConvexHull(std::vector<Vec2> points);
// How far p lies from a counter-clockwise convex outline such as ConvexHull gives, 0 inside or on it.
// A one- or two-point outline is a point or a segment; an empty one is 1e9 away.
float DistanceToOutline(const std::vector<Vec2>& hull, Vec2 p);

// Picking. Both report only hits in front of the ray's origin.
// Two-sided; points on the triangle's edges count as hits.
bool RayTriangle(const Ray& ray, Vec3 a, Vec3 b, Vec3 c, float& distance);
// Distance 0 when the origin is inside (or on) the box. An inverted box (min > max) is empty.
bool RayAabb(const Ray& ray, Vec3 min, Vec3 max, float& distance);

// Cameras. View space is the camera's own frame (+z forward, +x right, +y up); the projections map it
// to GL clip space, with a point at `near` going to z = -1 and one at `far` to z = +1. Invalid
// parameters are logged and give the identity.
Mat4 Perspective(float fovYDegrees, float aspect, float near, float far);
Mat4 Orthographic(float halfHeight, float aspect, float near, float far);
// World to view space: the inverse of the camera's rigid transform.
Mat4 ViewMatrix(Vec3 cameraPosition, Quat cameraRotation);

// Pixels have their origin at the bottom left. viewportPixels is (x, y, width, height); an empty
// viewport stands for the whole screen.
// The ray starts on the near plane and passes through the pixel.
Ray ScreenPointToRay(Vec2 pixel, Vec2 screenSize, Vec4 viewportPixels, const Mat4& view, const Mat4& proj);
// Pixel x, y and, as z, the distance in front of the camera along its view axis (negative behind it,
// where x and y have no meaning).
Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize, Vec4 viewportPixels, const Mat4& view, const Mat4& proj);

}  // namespace nf
