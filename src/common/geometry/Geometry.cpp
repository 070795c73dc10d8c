#include "common/geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/core/Log.h"

namespace nf {
namespace {

// Below this |direction·normal| a ray runs along a plane.
constexpr float kParallelEpsilon = 1e-6f;
// Three points span a plane only when |(b-a)x(c-a)| exceeds this share of |b-a||c-a| (the sine of the
// angle at a); below it float noise would pick the normal.
constexpr float kCollinearSine = 1e-6f;
// Barycentric slack so that a ray through an edge shared by two triangles never slips between them.
constexpr float kEdgeEpsilon = 1e-6f;

float WrapDegrees360(double degrees) {
    double w = std::fmod(degrees, 360.0);
    if (w < 0) w += 360.0;
    float f = static_cast<float>(w);
    return f >= 360.0f ? 0.0f : f;  // a tiny negative angle rounds up to 360 in float
}

}  // namespace

float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

std::vector<Vec2> ConvexHull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return p;
    std::vector<Vec2> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

float DistanceToOutline(const std::vector<Vec2>& hull, Vec2 p) {
    if (hull.empty()) return 1e9f;
    bool inside = hull.size() >= 3;
    float best = 1e9f;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        if (Cross(a, b, p) < 0) inside = false;
        const Vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::distance(p, a + ab * t));
    }
    return inside ? 0.0f : best;
}

// ---- planes ----

Plane Plane::FromPoints(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 ab = b - a;
    Vec3 ac = c - a;
    Vec3 n = glm::cross(ab, ac);
    float len = glm::length(n);
    // The negated test also turns away NaN and infinite input.
    if (!(len > kCollinearSine * glm::length(ab) * glm::length(ac)) || !std::isfinite(len)) return Plane{};
    n /= len;
    return Plane{n, -glm::dot(n, a)};
}

Plane Plane::FromNormalAndPoint(Vec3 n, Vec3 p) {
    float len = glm::length(n);
    if (!(len > 0) || !std::isfinite(len)) return Plane{};
    n /= len;
    return Plane{n, -glm::dot(n, p)};
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = glm::dot(ray.direction, normal);
    if (!(std::abs(along) >= kParallelEpsilon)) {
        enter = 0;
        return false;
    }
    enter = -GetDistanceToPoint(ray.origin) / along;
    return enter > 0;
}

// ---- rotations ----

bool RotationsEqual(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > kRotationEqualDot; }

float AngleBetween(Quat a, Quat b) {
    float d = std::abs(glm::dot(a, b));
    if (d > kRotationEqualDot) return 0;
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

Quat AngleAxis(float degrees, Vec3 axis) {
    float len = glm::length(axis);
    // A turn of no finite size (a drag that went wrong, a broken file) turns nothing, so a rotation
    // never becomes NaN and poisons every pose below it.
    if (!(len > 0) || !std::isfinite(len) || !std::isfinite(degrees)) return kIdentityRotation;
    return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat EulerToQuat(Vec3 degrees) {
    return AngleAxis(degrees.y, {0, 1, 0}) * AngleAxis(degrees.x, {1, 0, 0}) *
           AngleAxis(degrees.z, {0, 0, 1});
}

Vec3 QuatToEuler(Quat q) {
    // Worked in double from the rotation matrix R = Ry·Rx·Rz, whose entries give
    //   R12 = -sin x,  (R10, R11) = cos x (sin z, cos z),  (R02, R22) = cos x (sin y, cos y).
    glm::dquat d(q);
    double len = glm::length(d);
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
    d /= len;
    const double w = d.w, x = d.x, y = d.y, z = d.z;
    const double r00 = 1 - 2 * (y * y + z * z);
    const double r01 = 2 * (x * y - w * z);
    const double r02 = 2 * (x * z + w * y);
    const double r10 = 2 * (x * y + w * z);
    const double r11 = 1 - 2 * (x * x + z * z);
    const double r12 = 2 * (y * z - w * x);
    const double r22 = 1 - 2 * (x * x + y * y);

    const double sinX = -r12;
    const double cosX = std::hypot(r10, r11);
    double ex = std::atan2(sinX, cosX);
    double ey, ez;
    // In double the matrix is exact to ~1e-16, so z stays well defined down to cos x ~ 1e-8; below that
    // z and y turn about the same axis and only their sum (or difference) is known.
    if (cosX > 1e-8) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        ez = 0;
        ey = sinX > 0 ? std::atan2(r01, r00) : std::atan2(-r01, r00);
    }
    const double toDeg = kRadToDeg;
    return {WrapDegrees360(ex * toDeg), WrapDegrees360(ey * toDeg), WrapDegrees360(ez * toDeg)};
}

float AngleBetweenVectors(Vec3 a, Vec3 b) {
    // atan2 of |a x b| and a·b keeps its precision near 0 and 180, where acos of the dot does not.
    float s = glm::length(glm::cross(a, b));
    float c = glm::dot(a, b);
    if (s == 0 && c == 0) return 0;
    return std::atan2(s, c) * kRadToDeg;
}

Quat Slerp(Quat a, Quat b, float t) {
    if (!(t > 0)) t = 0;
    if (t > 1) t = 1;
    float d = glm::dot(a, b);
    if (d < 0) {
        b = -b;
        d = -d;
    }
    if (d > 0.9995f) return glm::normalize(a + (b - a) * t);  // nearly equal: lerp is exact enough
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    return glm::normalize((a * std::sin((1 - t) * theta) + b * std::sin(t * theta)) / s);
}

Quat RotateAboutLocalZ(Quat local, float degrees) { return local * AngleAxis(degrees, {0, 0, 1}); }

Quat LookRotation(Vec3 forward, Vec3 up) {
    float flen = glm::length(forward);
    if (!(flen > 0) || !std::isfinite(flen)) return kIdentityRotation;
    Vec3 f = forward / flen;
    Vec3 r = glm::cross(up, f);
    float rlen = glm::length(r);
    if (!(rlen > 1e-6f * glm::length(up))) {
        // No usable up: the shortest turn from +z to forward.
        const Vec3 z(0, 0, 1);
        float c = glm::dot(z, f);
        if (c < -0.999999f) return Quat(0, 0, 1, 0);  // half a turn about y keeps +y up
        Vec3 axis = glm::cross(z, f);
        return glm::normalize(Quat(1 + c, axis.x, axis.y, axis.z));
    }
    r /= rlen;
    Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float NormalizeAngle180(float degrees) {
    if (!std::isfinite(degrees)) return degrees;
    float a = std::fmod(degrees, 360.0f);  // (-360, 360)
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

float DeltaAngle(float from, float to) { return NormalizeAngle180(to - from); }

// ---- positions ----

bool PositionsEqual(Vec3 a, Vec3 b) {
    Vec3 d = a - b;
    return glm::dot(d, d) < kPositionEqualSqrDistance;
}

float Clamp(float v, float a, float b) {
    if (v < a) return a;
    if (v > b) return b;
    return v;
}

// ---- picking ----

bool RayTriangle(const Ray& ray, Vec3 a, Vec3 b, Vec3 c, float& distance) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = glm::cross(ray.direction, e2);
    const float det = glm::dot(e1, p);
    // det is |e1||e2| sin(corner) cos(ray to normal): relative to the edges, so the size of the triangle
    // does not matter. Catches degenerate triangles and rays along the triangle's plane.
    if (!(std::abs(det) > 1e-7f * glm::length(e1) * glm::length(e2))) return false;
    const float inv = 1.0f / det;
    const Vec3 s = ray.origin - a;
    const float u = glm::dot(s, p) * inv;
    if (u < -kEdgeEpsilon || u > 1 + kEdgeEpsilon) return false;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(ray.direction, q) * inv;
    if (v < -kEdgeEpsilon || u + v > 1 + kEdgeEpsilon) return false;
    const float t = glm::dot(e2, q) * inv;
    if (!(t > 0)) return false;
    distance = t;
    return true;
}

bool RayAabb(const Ray& ray, Vec3 min, Vec3 max, float& distance) {
    float tNear = 0;  // only hits in front of the origin; 0 when it starts inside
    float tFar = INFINITY;
    for (int i = 0; i < 3; ++i) {
        const float o = ray.origin[i];
        const float d = ray.direction[i];
        if (!(min[i] <= max[i])) return false;
        if (d == 0) {
            // Parallel to this pair of faces: inside the slab for the whole ray, or never.
            if (o < min[i] || o > max[i]) return false;
            continue;
        }
        float t1 = (min[i] - o) / d;
        float t2 = (max[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    distance = tNear;
    return true;
}

// ---- cameras ----

Mat4 Perspective(float fovYDegrees, float aspect, float near, float far) {
    if (!(fovYDegrees > 0 && fovYDegrees < 180 && aspect > 0 && near > 0 && far > near) ||
        !std::isfinite(aspect) || !std::isfinite(far)) {
        log::Error("Perspective: invalid camera (field of view " + std::to_string(fovYDegrees) + ", aspect " +
                   std::to_string(aspect) + ", near " + std::to_string(near) + ", far " +
                   std::to_string(far) + ")");
        return Mat4(1.0f);
    }
    const float f = 1.0f / std::tan(0.5f * fovYDegrees * kDegToRad);
    Mat4 m(0.0f);  // glm is column-major: m[column][row]
    m[0][0] = f / aspect;
    m[1][1] = f;
    m[2][2] = (far + near) / (far - near);
    m[2][3] = 1;  // w = view z: +z is in front
    m[3][2] = -2 * far * near / (far - near);
    return m;
}

Mat4 Orthographic(float halfHeight, float aspect, float near, float far) {
    if (!(halfHeight > 0 && aspect > 0 && far > near) || !std::isfinite(halfHeight) ||
        !std::isfinite(aspect) || !std::isfinite(near) || !std::isfinite(far)) {
        log::Error("Orthographic: invalid camera (half height " + std::to_string(halfHeight) + ", aspect " +
                   std::to_string(aspect) + ", near " + std::to_string(near) + ", far " +
                   std::to_string(far) + ")");
        return Mat4(1.0f);
    }
    Mat4 m(1.0f);
    m[0][0] = 1 / (halfHeight * aspect);
    m[1][1] = 1 / halfHeight;
    m[2][2] = 2 / (far - near);
    m[3][2] = -(far + near) / (far - near);
    return m;
}

Mat4 ViewMatrix(Vec3 cameraPosition, Quat cameraRotation) {
    const Quat inv = glm::conjugate(glm::normalize(cameraRotation));
    Mat4 m = glm::mat4_cast(inv);
    const Vec3 t = inv * -cameraPosition;
    m[3] = Vec4(t, 1);
    return m;
}

namespace {

Vec4 EffectiveViewport(Vec2 screenSize, Vec4 viewport) {
    if (viewport.z > 0 && viewport.w > 0) return viewport;
    return {0, 0, screenSize.x, screenSize.y};
}

}  // namespace

Ray ScreenPointToRay(Vec2 pixel, Vec2 screenSize, Vec4 viewportPixels, const Mat4& view, const Mat4& proj) {
    const Vec4 vp = EffectiveViewport(screenSize, viewportPixels);
    double nx = 0, ny = 0;
    if (vp.z > 0 && vp.w > 0) {
        nx = 2.0 * (double(pixel.x) - vp.x) / vp.z - 1.0;
        ny = 2.0 * (double(pixel.y) - vp.y) / vp.w - 1.0;
    }
    // Unprojected in double: far planes a thousand units out would cost float most of its digits.
    const glm::dmat4 inv = glm::inverse(glm::dmat4(proj) * glm::dmat4(view));
    auto unproject = [&](double nz) {
        glm::dvec4 p = inv * glm::dvec4(nx, ny, nz, 1.0);
        if (std::abs(p.w) < 1e-300) p.w = 1e-300;
        return glm::dvec3(p) / p.w;
    };
    const glm::dvec3 nearPoint = unproject(-1.0);
    const glm::dvec3 farPoint = unproject(1.0);
    glm::dvec3 dir = farPoint - nearPoint;
    const double len = glm::length(dir);
    Ray ray;
    ray.origin = Vec3(nearPoint);
    ray.direction = len > 0 && std::isfinite(len) ? Vec3(dir / len) : Vec3(0, 0, 1);
    return ray;
}

Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize, Vec4 viewportPixels, const Mat4& view,
                        const Mat4& proj) {
    const Vec4 vp = EffectiveViewport(screenSize, viewportPixels);
    const glm::dvec4 v = glm::dmat4(view) * glm::dvec4(glm::dvec3(world), 1.0);
    const glm::dvec4 clip = glm::dmat4(proj) * v;
    double w = clip.w;
    if (std::abs(w) < 1e-12) w = w < 0 ? -1e-12 : 1e-12;  // on the camera's plane: far off screen, not NaN
    const double nx = clip.x / w;
    const double ny = clip.y / w;
    return {float(vp.x + (nx + 1.0) * 0.5 * vp.z), float(vp.y + (ny + 1.0) * 0.5 * vp.w), float(v.z)};
}

}  // namespace nf
