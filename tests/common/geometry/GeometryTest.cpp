/*
 * Holds the geometry helpers to hand-worked numbers, from planes and rotations through outlines
 * and ray tests to cameras. The tests mostly walk a table of named cases, and SCOPED_TRACE puts
 * the case into the failure message. Where two functions undo each other, as with Euler angles or
 * screen points and rays, random values from a fixed seed are also sent there and back. The
 * expected values fix the conventions: angles in degrees, +x right, +y up, +z ahead, and a screen
 * origin at the bottom left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/geometry/Geometry.h"

namespace nf {
namespace {

// The unit axes of a space in which a quarter turn about y takes +z to +x, and one about z takes
// +x to +y.
constexpr Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

::testing::AssertionResult Near(Vec3 expected, Vec3 actual, float tol = 1e-5f) {
    // Measures the length of the difference, not each component by itself. A NaN on either side
    // makes the comparison false, so it is reported as a failure.
    if (glm::length(expected - actual) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got (" << actual.x
           << ", " << actual.y << ", " << actual.z << ")";
}

// The angle between two rotations worked in double: float acos near 1 cannot resolve below ~0.05 degrees.
double TrueAngle(Quat a, Quat b) {
    // The rotation that leads from `a` to `b`. Its vector part has the length sin(angle/2) and its
    // w is cos(angle/2), so atan2 gives half the angle. Taking the absolute value of w makes q and
    // -q agree and keeps the result within 0 to 180 degrees.
    glm::dquat r = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
    return 2 * std::atan2(glm::length(glm::dvec3(r.x, r.y, r.z)), std::abs(r.w)) * 57.29577951308232;
}

// ---- planes ----

struct PlaneCase {
    const char* name;
    Vec3 a, b, c;
    Vec3 origin, direction;
    bool hit;
    // The signed distance along the ray. It is also checked on a miss: negative when the plane
    // lies behind the origin, 0 when the ray is parallel or the points span no plane.
    float enter;
};

TEST(GeometryPlane, FromPointsAndRaycast) {
    const float r2 = std::sqrt(2.0f);
    // Points (0,2,0), (0,2,1), (1,2,0) span y = 2 with the normal +y.
    const Vec3 a{0, 2, 0}, b{0, 2, 1}, c{1, 2, 0};
    // In the oblique case the unit direction rises 1/sqrt(2) per unit travelled, so climbing from
    // y = 0 to y = 2 takes 2 * sqrt(2), about 2.83. The last three cases have a zero cross product
    // and so no normal to aim at.
    const PlaneCase cases[] = {
        {"in front, from below", a, b, c, {0, 0, 0}, kY, true, 2},
        {"in front, from above", a, b, c, {3, 5, 1}, -kY, true, 3},
        {"oblique", a, b, c, {0, 0, 0}, glm::normalize(Vec3(1, 1, 0)), true, 2 * r2},
        {"behind the origin", a, b, c, {0, 0, 0}, -kY, false, -2},
        {"parallel", a, b, c, {0, 0, 0}, kX, false, 0},
        {"parallel, on the plane", a, b, c, {0, 2, 0}, kZ, false, 0},
        {"two points coincide", {1, 0, 0}, {1, 0, 0}, {0, 0, 5}, {0, -1, 0}, kY, false, 0},
        {"all points coincide", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, kY, false, 0},
        {"collinear points", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 5}, {0, 0, -1}, false, 0},
    };
    for (const PlaneCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        Plane p = Plane::FromPoints(tc.a, tc.b, tc.c);
        // Starts at a value no case expects, so a Raycast that leaves it unwritten on a miss is
        // noticed.
        float enter = 123;
        EXPECT_EQ(tc.hit, p.Raycast(Ray{tc.origin, tc.direction}, enter));
        EXPECT_NEAR(tc.enter, enter, 1e-5f);
        if (tc.hit) {
            EXPECT_NEAR(0, p.GetDistanceToPoint(Ray{tc.origin, tc.direction}.GetPoint(enter)), 1e-5f);
        }
    }
}

TEST(GeometryPlane, OrientationDistanceAndSide) {
    // The normal follows (b - a) x (c - a): swapping b and c flips it.
    Plane up = Plane::FromPoints({0, 2, 0}, {0, 2, 1}, {1, 2, 0});
    // For `up` the product is (0,0,1) x (1,0,0) = (0,1,0); with the last two points exchanged it
    // is (0,-1,0).
    Plane down = Plane::FromPoints({0, 2, 0}, {1, 2, 0}, {0, 2, 1});
    EXPECT_TRUE(Near(kY, up.normal));
    // The stored distance is minus the dot product of the normal and a point on the plane. A
    // point's distance is then normal · p + distance: for (7, 5, -3) that is 5 - 2 = 3, and -5 + 2
    // = -3 for the flipped plane.
    EXPECT_NEAR(-2, up.distance, 1e-6f);
    EXPECT_TRUE(Near(-kY, down.normal));
    EXPECT_NEAR(3, up.GetDistanceToPoint({7, 5, -3}), 1e-5f);
    EXPECT_NEAR(-3, down.GetDistanceToPoint({7, 5, -3}), 1e-5f);
    EXPECT_TRUE(up.GetSide({0, 2.1f, 0}));
    EXPECT_FALSE(up.GetSide({0, 1.9f, 0}));

    // A normal given at any length is normalised; a zero one gives the degenerate plane.
    Plane m = Plane::FromNormalAndPoint({0, 5, 0}, {4, 2, 4});
    EXPECT_TRUE(Near(kY, m.normal));
    // With the normal left at length 5 this would be -10.
    EXPECT_NEAR(-2, m.distance, 1e-6f);
    Plane none = Plane::FromNormalAndPoint({0, 0, 0}, {4, 2, 4});
    // Set to something other than 0, so the check below shows that the degenerate plane does write
    // its answer.
    float enter = 1;
    EXPECT_FALSE(none.Raycast(Ray{{0, 0, 0}, kY}, enter));
    EXPECT_EQ(0, enter);
    EXPECT_FALSE(none.GetSide({100, 100, 100}));
    // Two equal points leave a cross product of length zero; dividing by that length would give
    // NaN.
    EXPECT_FALSE(std::isnan(Plane::FromPoints({1, 1, 1}, {1, 1, 1}, {2, 2, 2}).normal.x));
}

// ---- rotations ----

struct RotationPairCase {
    const char* name;
    Quat a, b;
    bool equal;
    float angle;
    // Zero for the equal pairs: there AngleBetween must return exactly 0, even for the pair that
    // is 0.1 degrees apart.
    float tol;
};

TEST(GeometryRotation, EqualityThresholdAndAngle) {
    const Quat q = EulerToQuat({10, 20, 30});
    const Vec3 axis = glm::normalize(Vec3(1, 2, 3));
    // The two small turns fence in the threshold, which must lie between 0.1 and 0.25 degrees. The
    // negated quaternions check that the sign is ignored both when comparing and when measuring.
    const RotationPairCase cases[] = {
        {"identical", q, q, true, 0, 0},
        {"90 degrees", q, q * AngleAxis(90, kY), false, 90, 1e-3f},
        {"near 180", q, q * AngleAxis(179.9f, axis), false, 179.9f, 1e-3f},
        {"exactly 180", kIdentityRotation, AngleAxis(180, kX), false, 180, 1e-3f},
        {"q and -q are the same rotation", q, -q, true, 0, 0},
        {"-q at 90 degrees", q, -(q * AngleAxis(90, axis)), false, 90, 1e-3f},
        {"0.1 degrees counts as equal", q, q * AngleAxis(0.1f, axis), true, 0, 0},
        {"0.25 degrees does not", q, q * AngleAxis(0.25f, axis), false, 0.25f, 0.01f},
    };
    for (const RotationPairCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(tc.equal, RotationsEqual(tc.a, tc.b));
        // Asked in both orders, since neither equality nor the angle may depend on which rotation
        // comes first.
        EXPECT_EQ(tc.equal, RotationsEqual(tc.b, tc.a));
        EXPECT_NEAR(tc.angle, AngleBetween(tc.a, tc.b), tc.tol);
        EXPECT_NEAR(tc.angle, AngleBetween(tc.b, tc.a), tc.tol);
    }
}

struct EulerTurnCase {
    Vec3 euler;
    Vec3 in, out;  // hand-worked: z first, then x, then y, about the world axes
};

TEST(GeometryRotation, EulerAppliesZThenXThenY) {
    // clang-format off
    const EulerTurnCase cases[] = {
        {{0, 0, 90}, kX, kY},
        {{90, 0, 0}, kY, kZ},
        {{0, 90, 0}, kZ, kX},
        {{90, 90, 0}, kY, kX},   // x before y: y -> z -> x (y first would give z)
        {{90, 0, 90}, kX, kZ},   // z before x: x -> y -> z (x first would give y)
        {{0, 90, 90}, kX, kY},   // z before y: x -> y -> y (y first would give -z)
        {{90, 90, 90}, kX, kX},  // x -> y -> z -> x
        {{0, -90, 0}, kX, kZ},
    };
    // clang-format on
    for (const EulerTurnCase& tc : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "euler " << tc.euler.x << " " << tc.euler.y << " " << tc.euler.z);
        EXPECT_TRUE(Near(tc.out, EulerToQuat(tc.euler) * tc.in));
    }
    // The same as the explicit product of turns about the world axes.
    const Vec3 e{33, -71, 152};
    // The rightmost factor acts first, so this reads z, then x, then y. No angle is zero, so a
    // swapped order would show.
    const Quat product = AngleAxis(e.y, kY) * AngleAxis(e.x, kX) * AngleAxis(e.z, kZ);
    EXPECT_TRUE(RotationsEqual(product, EulerToQuat(e)));
}

struct EulerReadCase {
    Vec3 in, out;
};

TEST(GeometryRotation, QuatToEulerGivesAnglesIn0To360) {
    // Angles come back wrapped: -45 as 315, 370 as 10, 720 as 0. In the locked cases z reads 0 and
    // y takes up the turn: at x = 90, y = 30 with z = 20 gives 30 - 20 = 10, while at x = -90 it
    // gives 30 + 20 = 50.
    const EulerReadCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, -45, 200}, {30, 315, 200}},
        {{-30, 10, -10}, {330, 10, 350}},
        {{45, 370, 720}, {45, 10, 0}},
        {{-0.001f, 0, 0}, {359.999f, 0, 0}},
        // Gimbal lock: z folds into y (at +90 the turn about z reads as a turn the other way about y).
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 20}, {90, 10, 0}},
        {{-90, 30, 20}, {270, 50, 0}},
    };
    for (const EulerReadCase& tc : cases) {
        SCOPED_TRACE(::testing::Message() << "euler " << tc.in.x << " " << tc.in.y << " " << tc.in.z);
        Vec3 got = QuatToEuler(EulerToQuat(tc.in));
        for (int i = 0; i < 3; ++i) {
            // Compare on the circle so that 359.9999 and 0 agree.
            EXPECT_NEAR(0, DeltaAngle(tc.out[i], got[i]), 2e-3f) << "axis " << i << " got " << got[i];
        }
    }
}

TEST(GeometryRotation, EulerRoundTripsIncludingGimbal) {
    // A fixed seed gives the same angles on every run with the same library, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-720, 720);
    std::vector<Vec3> angles;
    for (int i = 0; i < 2000; ++i) angles.push_back({any(rng), any(rng), any(rng)});
    // Approaching x = ±90 from both sides, where z and y turn about the same axis.
    for (float base : {90.0f, -90.0f, 270.0f}) {
        // Offsets from a tenth of a degree down to 1e-5 step across the place where a reader of
        // angles has to switch to its locked form, and where rounding hurts most.
        for (float off : {0.0f, 1e-1f, 1e-2f, 1e-3f, 1e-4f, 1e-5f, -1e-1f, -1e-3f, -1e-5f}) {
            angles.push_back({base + off, 37, 0});
            angles.push_back({base + off, 37, 123});
            angles.push_back({base + off, -170, -45});
        }
    }
    for (const Vec3& e : angles) {
        const Quat q = EulerToQuat(e);
        const Vec3 back = QuatToEuler(q);
        SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z << " -> " << back.x
                                          << " " << back.y << " " << back.z);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // 360 itself is not allowed. Adding 360 to a tiny negative angle such as -1e-6 rounds
            // to exactly 360 in float, so wrapping needs care at this end.
            EXPECT_LT(back[i], 360.0f);
        }
        // Compares rotations and not angles, because different triples can mean the same turn:
        // (90, 30, 20) and (90, 10, 0) do.
        const Quat again = EulerToQuat(back);
        ASSERT_TRUE(RotationsEqual(q, again));
        // Much stricter than RotationsEqual, which accepts a difference of 0.1 degrees.
        ASSERT_LT(TrueAngle(q, again), 1e-3);
        // The sign of the quaternion does not change the angles.
        ASSERT_TRUE(Near(back, QuatToEuler(-q), 1e-3f));
    }
}

TEST(GeometryRotation, AxisAngleAndLocalZ) {
    EXPECT_TRUE(Near(kY, AngleAxis(90, kZ) * kX));
    EXPECT_TRUE(Near(kY, AngleAxis(90, {0, 0, 7}) * kX));  // the axis is normalised
    // A zero axis names no direction, so the result is no turn at all.
    EXPECT_TRUE(RotationsEqual(kIdentityRotation, AngleAxis(45, {0, 0, 0})));
    // A face turns about its own hinge (local z), not the parent's.
    const Quat local = AngleAxis(90, kY);  // local z now points along world +x
    // The turn applies in the face's own frame, before `local`. Applied in the parent's frame it
    // would carry the hinge from +x to +y.
    const Quat turned = RotateAboutLocalZ(local, 90);
    EXPECT_TRUE(Near(kX, turned * kZ));          // the hinge stays put
    EXPECT_TRUE(Near(local * kY, turned * kX));  // local x swings to where local y was
    EXPECT_NEAR(90, AngleBetween(local, turned), 1e-3f);
}

TEST(GeometryRotation, AnglesOfNoFiniteSizeTurnNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Quat local = AngleAxis(30, kY);
    // Sine and cosine of an infinite or NaN angle are NaN, and one such component would spread
    // through every product made with the quaternion.
    for (float bad : {inf, -inf, nan}) {
        EXPECT_TRUE(RotationsEqual(kIdentityRotation, AngleAxis(bad, kZ))) << bad;
        EXPECT_TRUE(RotationsEqual(local, RotateAboutLocalZ(local, bad))) << bad;
        EXPECT_TRUE(RotationsEqual(kIdentityRotation, EulerToQuat({bad, 0, bad}))) << bad;
        // Mixes a bad angle with a good one; just finiteness is required here, not a particular
        // rotation.
        const Quat q = EulerToQuat({0, bad, 45});
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
            << bad;
    }
}

TEST(GeometryRotation, SlerpClampsAndTakesTheShortWay) {
    // The ends are 90 degrees apart about y, so halfway is 10 + 45 = 55 and a quarter of the way
    // is 10 + 22.5 = 32.5.
    const Quat a = EulerToQuat({0, 10, 0});
    const Quat b = EulerToQuat({0, 100, 0});
    EXPECT_TRUE(RotationsEqual(a, Slerp(a, b, -1)));
    EXPECT_TRUE(RotationsEqual(b, Slerp(a, b, 2)));
    // A NaN fraction gives the start, as a fraction below 0 does.
    EXPECT_TRUE(RotationsEqual(a, Slerp(a, b, std::nanf(""))));
    EXPECT_TRUE(RotationsEqual(EulerToQuat({0, 55, 0}), Slerp(a, b, 0.5f)));
    EXPECT_TRUE(RotationsEqual(EulerToQuat({0, 32.5f, 0}), Slerp(a, b, 0.25f)));
    // -b is the same rotation: the path must still be the 90 degree one, not the 270 degree one.
    EXPECT_TRUE(RotationsEqual(EulerToQuat({0, 55, 0}), Slerp(a, -b, 0.5f)));
    // Nearly equal ends.
    const Quat c = a * AngleAxis(0.01f, kX);
    // The ends are 0.01 degrees apart, where the usual formula divides by a sine close to zero.
    // TrueAngle is needed because RotationsEqual would accept either end as the midpoint.
    EXPECT_NEAR(0.005, TrueAngle(a, Slerp(a, c, 0.5f)), 1e-4);
    EXPECT_NEAR(0.005, TrueAngle(c, Slerp(a, c, 0.5f)), 1e-4);
    // A blend of nearly equal ends must still come out at unit length, or it would scale whatever
    // it rotates.
    EXPECT_NEAR(1, glm::length(Slerp(a, c, 0.5f)), 1e-6f);
}

struct LookCase {
    const char* name;
    Vec3 forward, up;
};

TEST(GeometryRotation, LookRotation) {
    EXPECT_TRUE(RotationsEqual(kIdentityRotation, LookRotation(kZ, kY)));
    EXPECT_TRUE(RotationsEqual(AngleAxis(90, kY), LookRotation(kX, kY)));  // looking right: right is -z
    EXPECT_TRUE(Near({0, 0, -1}, LookRotation(kX, kY) * kX));
    // `forward` and `up` are given at any length and need not be square to each other. Three cases
    // give an up that is parallel to forward or zero, which leaves the roll open.
    const LookCase cases[] = {
        {"ahead", kZ, kY},
        {"right", kX, kY},
        {"back", -kZ, kY},
        {"down and ahead", {0, -1, 1}, kY},
        {"tilted up vector", {1, 0, 1}, {0.3f, 1, 0}},
        {"up parallel to forward", kY, kY},
        {"straight down", -kY, kY},
        {"zero up", {1, 2, 3}, {0, 0, 0}},
    };
    for (const LookCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        const Quat q = LookRotation(tc.forward, tc.up);
        EXPECT_NEAR(1, glm::length(q), 1e-5f);
        EXPECT_TRUE(Near(glm::normalize(tc.forward), q * kZ));
        const Vec3 f = glm::normalize(tc.forward);
        // Takes away the part of up that runs along forward. For forward (0, -1, 1) and up (0, 1,
        // 0) this leaves (0, 0.5, 0.5).
        const Vec3 upInPlane = tc.up - f * glm::dot(tc.up, f);
        // When almost nothing is left, up does not settle the roll, so those cases check just the
        // unit length and the forward direction.
        if (glm::length(upInPlane) > 1e-3f) {
            // +y lands on the part of up that is square to forward.
            EXPECT_TRUE(Near(glm::normalize(upInPlane), q * kY));
        }
    }
    // Without a forward direction the answer is the identity.
    EXPECT_TRUE(RotationsEqual(kIdentityRotation, LookRotation({0, 0, 0}, kY)));
}

TEST(GeometryAngles, NormalizeAndDelta) {
    // The range is open at -180 and closed at 180: both -180 and 540 come back as 180. Whole turns
    // drop out, so -721 becomes -1.
    const std::pair<float, float> normalized[] = {{0, 0},      {180, 180},    {-180, 180}, {190, -170},
                                                  {-190, 170}, {359, -1},     {540, 180},  {720, 0},
                                                  {-721, -1},  {90.5f, 90.5f}};
    for (auto [in, out] : normalized) EXPECT_NEAR(out, NormalizeAngle180(in), 1e-4f) << in;
    // The signed short way round: from 350 to 10 is +20, not -340. An exact half turn reads as
    // +180.
    struct {
        float from, to, delta;
    } deltas[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {-170, 170, -20}, {720, 45, 45}};
    for (auto d : deltas) EXPECT_NEAR(d.delta, DeltaAngle(d.from, d.to), 1e-4f) << d.from << " -> " << d.to;

    EXPECT_NEAR(90, AngleBetweenVectors(kX, {0, 3, 0}), 1e-4f);
    EXPECT_NEAR(0, AngleBetweenVectors(kX, {2, 0, 0}), 1e-4f);
    EXPECT_NEAR(180, AngleBetweenVectors(kX, -kX), 1e-4f);
    EXPECT_NEAR(45, AngleBetweenVectors(kX, {1, 1, 0}), 1e-4f);
    // The angle is 1e-4 radians, or 0.0057296 degrees. Its cosine differs from 1 by about 5e-9,
    // which float cannot hold, so acos alone would return 0.
    EXPECT_NEAR(0.0057296f, AngleBetweenVectors(kX, {1, 1e-4f, 0}), 1e-6f);  // small angles keep their digits
    // A zero vector has no direction; the answer is 0 and not NaN.
    EXPECT_EQ(0, AngleBetweenVectors({0, 0, 0}, kX));
}

// ---- positions ----

TEST(GeometryPosition, EqualityAndClamp) {
    EXPECT_TRUE(PositionsEqual({1, 2, 3}, {1, 2, 3}));
    // Together with the next line this places the tolerance between 0.9e-5 and 2e-5.
    EXPECT_TRUE(PositionsEqual({1, 2, 3}, {1, 2, 3 + 0.9e-5f}));
    EXPECT_FALSE(PositionsEqual({1, 2, 3}, {1, 2, 3 + 2e-5f}));

    struct {
        float v, a, b, out;
    } cases[] = {
        {5, 0, 10, 5},
        {-1, 0, 10, 0},
        {11, 0, 10, 10},
        {0, 0, 10, 0},
        {10, 0, 10, 10},
        // a > b: the low test wins first, so the answer is a or b, never v.
        {5, 10, 0, 10},
        {-5, 10, 0, 10},
        {15, 10, 0, 0},
        {10, 10, 0, 0},
    };
    // Compared exactly, since Clamp hands back one of its inputs. With the bounds reversed to
    // 10..0, 5 is below 10 and gives 10, while 15 passes that test, is above 0 and gives 0.
    for (auto c : cases) EXPECT_EQ(c.out, Clamp(c.v, c.a, c.b)) << c.v << " in " << c.a << ".." << c.b;
}

// ---- outlines ----

struct HullCase {
    const char* name;
    std::vector<Vec2> points;
    // Expected counter-clockwise from the corner with the smallest x, then the smallest y, and
    // without repeating the first corner at the end.
    std::vector<Vec2> hull;
};

TEST(GeometryOutline, ConvexHull) {
    const std::vector<Vec2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const HullCase cases[] = {
        {"square with inner points",
         {{1, 1}, {2, 2}, {0.5f, 1.5f}, {0, 0}, {0, 2}, {1.9f, 0.1f}, {2, 0}},
         square},
        {"clockwise triangle comes back counter-clockwise",
         {{0, 0}, {0, 3}, {3, 0}},
         {{0, 0}, {3, 0}, {0, 3}}},
        {"points on the edges are dropped",
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
         square},
        {"collinear points keep their ends", {{2, 2}, {0, 0}, {3, 3}, {1, 1}}, {{0, 0}, {3, 3}}},
        {"repeated corners", {{0, 2}, {0, 0}, {2, 0}, {0, 0}, {2, 2}, {2, 0}, {0, 2}}, square},
        {"two points come back sorted", {{2, 1}, {0, 5}}, {{0, 5}, {2, 1}}},
        {"one point", {{4, 4}}, {{4, 4}}},
        {"no points", {}, {}},
    };
    for (const HullCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::vector<Vec2> hull = ConvexHull(tc.points);
        // Stops the test on a mismatch, because the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(tc.hull.size(), hull.size());
        for (std::size_t i = 0; i < hull.size(); ++i) {
            // Exact equality holds because hull corners are picked from the input points and not
            // computed.
            EXPECT_EQ(tc.hull[i].x, hull[i].x) << "corner " << i;
            EXPECT_EQ(tc.hull[i].y, hull[i].y) << "corner " << i;
        }
    }
}

TEST(GeometryOutline, DistanceToOutline) {
    const std::vector<Vec2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // The corner case is a 3-4-5 triangle: (5, 6) is 3 and 4 away from (2, 2). A hull of two
    // points has no inside, so a point just above the segment keeps its 0.5. An empty hull reads
    // as very far away, not as 0.
    const struct {
        const char* name;
        std::vector<Vec2> hull;
        Vec2 p;
        float distance;
    } cases[] = {
        {"inside", square, {1, 1}, 0},
        {"on an edge", square, {2, 1}, 0},
        {"beside an edge", square, {1, -3}, 3},
        {"beyond a corner", square, {5, 6}, 5},
        {"one point", {{1, 1}}, {4, 5}, 5},
        {"a segment is never inside", {{0, 0}, {4, 0}}, {2, 0.5f}, 0.5f},
        {"no outline", {}, {0, 0}, 1e9f},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_NEAR(tc.distance, DistanceToOutline(tc.hull, tc.p), 1e-5f);
    }
}

TEST(GeometryOutline, CrossIsSignedByTurn) {
    EXPECT_GT(Cross({0, 0}, {1, 0}, {0, 1}), 0);  // counter-clockwise
    EXPECT_LT(Cross({0, 0}, {0, 1}, {1, 0}), 0);  // clockwise
    // Points on one line give exactly 0 here, with no turn either way.
    EXPECT_EQ(0, Cross({0, 0}, {1, 1}, {3, 3}));
    // The sides from the first point are (2, 0) and (0, 4), so the product is 2 * 4 - 0 * 0 = 8
    // for an area of 4.
    EXPECT_EQ(8, Cross({1, 1}, {3, 1}, {1, 5}));  // twice the triangle's area
}

// ---- picking ----

struct TriangleCase {
    const char* name;
    Vec3 origin, direction;
    bool hit;
    float distance;
};

TEST(GeometryPicking, RayTriangle) {
    // Lies in the plane z = 5 with its long edge on x + y = 1, so (0.5, 0.5) is on the edge and
    // (0.51, 0.51), with a sum of 1.02, is outside.
    const Vec3 a{0, 0, 5}, b{1, 0, 5}, c{0, 1, 5};
    // Edges and corners count as hits, and so does either face. A triangle behind the origin, or
    // one seen edge-on, does not.
    const TriangleCase cases[] = {
        {"inside", {0.25f, 0.25f, 0}, kZ, true, 5},
        {"from the back side", {0.25f, 0.25f, 10}, -kZ, true, 5},
        {"oblique", {0, 0, 0}, glm::normalize(Vec3(0.2f, 0.2f, 5)), true, glm::length(Vec3(0.2f, 0.2f, 5))},
        {"on an edge", {0.5f, 0, 0}, kZ, true, 5},
        {"on the long edge", {0.5f, 0.5f, 0}, kZ, true, 5},
        {"on a corner", {0, 1, 0}, kZ, true, 5},
        {"just outside the long edge", {0.51f, 0.51f, 0}, kZ, false, 0},
        {"outside", {-0.01f, 0.5f, 0}, kZ, false, 0},
        {"behind the origin", {0.25f, 0.25f, 10}, kZ, false, 0},
        {"along the triangle's plane", {-1, 0.25f, 5}, kX, false, 0},
    };
    for (const TriangleCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Starts below zero, so a hit that fails to write its distance is caught.
        float d = -1;
        EXPECT_EQ(tc.hit, RayTriangle(Ray{tc.origin, tc.direction}, a, b, c, d));
        if (tc.hit) {
            EXPECT_NEAR(tc.distance, d, 1e-4f);
        }
    }
    float d = 0;
    // This ray and the next pass straight through corner `a` at (0, 0, 5), so it is the missing
    // area that must make them miss.
    EXPECT_FALSE(RayTriangle(Ray{{0, 0, 0}, kZ}, a, a, c, d)) << "degenerate triangle";
    EXPECT_FALSE(RayTriangle(Ray{{0, 0, 0}, kZ}, a, Vec3(1, 1, 5), Vec3(2, 2, 5), d)) << "collinear corners";
}

TEST(GeometryPicking, RaysThroughASharedEdgeAlwaysHit) {
    // A quad split along its diagonal: no ray through the seam may slip through.
    const Vec3 p00{-1, 0, -1}, p10{1, 0, -1}, p11{1, 0, 1}, p01{-1, 0, 1};
    for (int i = 0; i <= 200; ++i) {
        // Walks along the diagonal from -0.99 to 0.99; the factor keeps the points off the quad's
        // outer corners.
        const float s = 0.99f * (-1 + 2.0f * float(i) / 200);
        const Vec3 onSeam{s, 0, s};
        // The two remainders vary the tilt separately, so the seam is met from many directions,
        // all of them downwards.
        const Vec3 dir = glm::normalize(Vec3(0.3f * float(i % 7 - 3), -1, 0.2f * float(i % 5 - 2)));
        // Starts three units back along the ray, which puts the origin above the quad and the seam
        // in front of it.
        const Ray ray{onSeam - dir * 3.0f, dir};
        float d1 = 0, d2 = 0;
        // A hit in either half is enough; the second triangle is tried when the first one misses.
        bool hit = RayTriangle(ray, p00, p10, p11, d1) || RayTriangle(ray, p00, p11, p01, d2);
        EXPECT_TRUE(hit) << "ray at " << s;
    }
}

struct BoxCase {
    const char* name;
    Vec3 origin, direction;
    bool hit;
    float distance;
};

TEST(GeometryPicking, RayAabb) {
    const Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    // An origin inside or on the box gives 0, not the distance to the far side. The ray past the
    // corner needs 2 units of x to reach the box, but by then z has gone from -0.5 to 1.5, beyond
    // the face at 1.
    const BoxCase cases[] = {
        {"origin inside", {0, 0, 0}, kZ, true, 0},
        {"origin on a face", {0, 0, -1}, kZ, true, 0},
        {"in front", {0, 0, -5}, kZ, true, 4},
        {"in front, other side", {0, 0, 5}, -kZ, true, 4},
        {"oblique", {-3, 0, -3}, glm::normalize(Vec3(1, 0, 1)), true, 2 * std::sqrt(2.0f)},
        {"grazing a face", {0, 1, -5}, kZ, true, 4},
        {"behind", {0, 0, 5}, kZ, false, 0},
        {"miss above", {0, 3, -5}, kZ, false, 0},
        {"miss past a corner", {-3, 0, -0.5f}, glm::normalize(Vec3(1, 0, 1)), false, 0},
        {"parallel outside the slab", {2, 0, -5}, kZ, false, 0},
    };
    for (const BoxCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        float d = -1;
        EXPECT_EQ(tc.hit, RayAabb(Ray{tc.origin, tc.direction}, lo, hi, d));
        if (tc.hit) {
            EXPECT_NEAR(tc.distance, d, 1e-5f);
        }
    }
    float d = 0;
    // The bounds are passed in the wrong order on purpose: a box whose low corner lies above its
    // high one contains nothing, even for a ray through the middle.
    EXPECT_FALSE(RayAabb(Ray{{0, 0, -5}, kZ}, hi, lo, d)) << "inverted box";
}

// ---- cameras ----

struct CameraCase {
    const char* name;
    Vec3 position;
    Quat rotation;
    bool orthographic;
    // The left and bottom edges, then the width and height, in pixels.
    Vec4 viewport;
};

TEST(GeometryCamera, ProjectionsMapNearAndFarToClipDepth) {
    // The arguments are the vertical field of view in degrees, or half the view's height for the
    // orthographic camera, then width over height, near and far.
    const Mat4 persp = Perspective(60, 2, 0.5f, 100);
    const Mat4 ortho = Orthographic(5, 2, 0.5f, 100);
    for (const Mat4& m : {persp, ortho}) {
        Vec4 n = m * Vec4(0, 0, 0.5f, 1);
        Vec4 f = m * Vec4(0, 0, 100, 1);
        // Depth runs from -1 on the near plane to 1 on the far one after the division by w, and
        // what lies ahead has positive z.
        EXPECT_NEAR(-1, n.z / n.w, 1e-5f);
        EXPECT_NEAR(1, f.z / f.w, 1e-4f);
    }
    // The top edge of the view: tan(30°) up at distance 10, or the half height for the orthographic camera.
    Vec4 top = persp * Vec4(0, 10 * std::tan(30 * kDegToRad), 10, 1);
    EXPECT_NEAR(1, top.y / top.w, 1e-5f);
    // An aspect of 2 makes the half width twice the half height: at depth 10 that is 20 *
    // tan(30°), about 11.55.
    Vec4 right = persp * Vec4(20 * std::tan(30 * kDegToRad), 0, 10, 1);
    EXPECT_NEAR(1, right.x / right.w, 1e-5f);
    // No division by w is needed, and the depth of 30 has no influence on where the point lands;
    // the half width is 5 * 2 = 10.
    EXPECT_NEAR(1, (ortho * Vec4(0, 5, 30, 1)).y, 1e-6f);
    EXPECT_NEAR(1, (ortho * Vec4(10, 0, 30, 1)).x, 1e-6f);
}

// Equal or reversed near and far planes, a zero field of view, a zero aspect and a zero height
// would each make the projection meaningless or divide by zero. The result is exactly the
// identity, so exact comparison works.
TEST(GeometryCamera, InvalidCameraGivesIdentity) {
    EXPECT_EQ(Mat4(1.0f), Perspective(60, 1, 1, 1));
    EXPECT_EQ(Mat4(1.0f), Perspective(0, 1, 0.3f, 10));
    EXPECT_EQ(Mat4(1.0f), Perspective(60, 0, 0.3f, 10));
    EXPECT_EQ(Mat4(1.0f), Orthographic(0, 1, 0.3f, 10));
    EXPECT_EQ(Mat4(1.0f), Orthographic(5, 1, 10, 0.3f));
}

TEST(GeometryCamera, CameraAtOriginLookingAhead) {
    const Vec2 screen{1600, 900};
    const Vec4 vp{0, 0, 1600, 900};
    const Mat4 view = ViewMatrix({0, 0, 0}, kIdentityRotation);
    const Mat4 proj = Perspective(60, 1600.0f / 900, 0.3f, 1000);
    Ray centre = ScreenPointToRay({800, 450}, screen, vp, view, proj);
    EXPECT_TRUE(Near(kZ, centre.direction));
    // The ray begins on the near plane, 0.3 ahead, and not at the camera itself.
    EXPECT_TRUE(Near({0, 0, 0.3f}, centre.origin));
    // The third component is the distance ahead of the camera in world units, not a depth between
    // -1 and 1.
    EXPECT_TRUE(Near({800, 450, 10}, WorldToScreenPoint({0, 0, 10}, screen, vp, view, proj), 1e-3f));
    // Screen x grows to the right, screen y upwards (origin at the bottom left).
    Vec3 right = WorldToScreenPoint({1, 0, 10}, screen, vp, view, proj);
    Vec3 up = WorldToScreenPoint({0, 1, 10}, screen, vp, view, proj);
    EXPECT_GT(right.x, 800);
    EXPECT_NEAR(450, right.y, 1e-3f);
    EXPECT_GT(up.y, 450);
    EXPECT_NEAR(800, up.x, 1e-3f);
    EXPECT_GT(ScreenPointToRay({1500, 450}, screen, vp, view, proj).direction.x, 0);
    EXPECT_LT(ScreenPointToRay({800, 10}, screen, vp, view, proj).direction.y, 0);
    // An empty viewport means the whole screen.
    EXPECT_TRUE(Near(kZ, ScreenPointToRay({800, 450}, screen, {0, 0, 0, 0}, view, proj).direction));
    // A negative z is how a caller tells that the point is behind the camera.
    EXPECT_LT(WorldToScreenPoint({0, 0, -10}, screen, vp, view, proj).z, 0) << "behind the camera";
}

TEST(GeometryCamera, ViewMatrixIsTheInverseCameraPose) {
    const Vec3 pos{3, 4, -5};
    const Quat rot = EulerToQuat({20, 135, 10});
    const Mat4 view = ViewMatrix(pos, rot);
    // The camera's own position lands on the origin, and one step along each of its axes lands on
    // the matching view axis, which together fix the whole matrix.
    EXPECT_TRUE(Near({0, 0, 0}, Vec3(view * Vec4(pos, 1))));
    EXPECT_TRUE(Near(kZ, Vec3(view * Vec4(pos + rot * kZ, 1))));
    EXPECT_TRUE(Near(kX, Vec3(view * Vec4(pos + rot * kX, 1))));
    EXPECT_TRUE(Near(kY, Vec3(view * Vec4(pos + rot * kY, 1))));
}

TEST(GeometryCamera, ScreenRaysAndScreenPointsRoundTrip) {
    const Vec2 screen{1280, 720};
    const CameraCase cases[] = {
        {"origin, perspective", {0, 0, 0}, kIdentityRotation, false, {0, 0, 1280, 720}},
        {"moved and turned, perspective", {2, 8, -12}, EulerToQuat({30, -20, 5}), false, {0, 0, 1280, 720}},
        {"offset viewport, perspective", {-4, 1, 3}, EulerToQuat({-10, 200, 0}), false, {100, 50, 800, 600}},
        {"moved and turned, orthographic", {2, 8, -12}, EulerToQuat({30, -20, 5}), true, {0, 0, 1280, 720}},
        {"offset viewport, orthographic", {0, 20, 0}, EulerToQuat({90, 0, 0}), true, {100, 50, 800, 600}},
    };
    std::mt19937 rng(3);
    for (const CameraCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Taken from the viewport and not from the screen, so that a viewport covering part of the
        // screen is not stretched.
        const float aspect = tc.viewport.z / tc.viewport.w;
        const float near = 0.3f, far = 1000;
        const Mat4 proj =
            tc.orthographic ? Orthographic(6, aspect, near, far) : Perspective(50, aspect, near, far);
        const Mat4 view = ViewMatrix(tc.position, tc.rotation);
        std::uniform_real_distribution<float> px(tc.viewport.x, tc.viewport.x + tc.viewport.z);
        std::uniform_real_distribution<float> py(tc.viewport.y, tc.viewport.y + tc.viewport.w);
        std::uniform_real_distribution<float> depth(1, 60);
        for (int i = 0; i < 200; ++i) {
            // Pixel -> ray -> point -> pixel.
            const Vec2 pixel{px(rng), py(rng)};
            const Ray ray = ScreenPointToRay(pixel, screen, tc.viewport, view, proj);
            ASSERT_NEAR(1, glm::length(ray.direction), 1e-5f);
            Vec3 onNear = WorldToScreenPoint(ray.origin, screen, tc.viewport, view, proj);
            ASSERT_NEAR(near, onNear.z, 1e-4f) << "the ray starts on the near plane";
            // The tolerance is a fiftieth of a pixel, since the trip passes through float matrices
            // and back.
            ASSERT_TRUE(Near({pixel.x, pixel.y, near}, onNear, 2e-2f));
            const Vec3 p = ray.GetPoint(depth(rng));
            const Vec3 s = WorldToScreenPoint(p, screen, tc.viewport, view, proj);
            ASSERT_NEAR(pixel.x, s.x, 2e-2f);
            ASSERT_NEAR(pixel.y, s.y, 2e-2f);
            // Depth is measured along the camera's forward axis, so for a slanted ray it is less
            // than the distance travelled along the ray.
            ASSERT_NEAR(glm::dot(p - tc.position, tc.rotation * kZ), s.z, 1e-3f)
                << "z is the depth along the view";

            // Point -> pixel -> ray through the point.
            const Vec3 world =
                tc.position + tc.rotation * Vec3(px(rng) * 0.001f, py(rng) * 0.001f, depth(rng));
            // Sideways offsets reach 1.28 and 0.72 units while depth starts at 1, so some points
            // project outside the viewport. The mapping has to hold there too.
            const Vec3 sp = WorldToScreenPoint(world, screen, tc.viewport, view, proj);
            const Ray back = ScreenPointToRay({sp.x, sp.y}, screen, tc.viewport, view, proj);
            const Vec3 toWorld = world - back.origin;
            // Removes the part of `toWorld` that runs along the ray; the length of the rest is how
            // far the point lies from the ray's line.
            const float off = glm::length(toWorld - back.direction * glm::dot(toWorld, back.direction));
            ASSERT_LT(off, 1e-3f);
            ASSERT_GT(glm::dot(toWorld, back.direction), 0) << "the point lies in front of the ray";
        }
    }
}

}  // namespace
}  // namespace nf
