/*
 * Tests the plane and solid geometry on shapes small enough to work out by hand: overlap,
 * triangulation, simplicity, normals, projection and convex hulls. Triangulations and hulls are
 * judged by counts, signed area, winding and volume rather than by exact corner lists, so a face
 * may start at another corner or a polygon be cut differently without failing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "folding/net/NetGeometry.h"

namespace nf {
namespace {

using glm::dvec2;
using glm::dvec3;
using Poly = std::vector<dvec2>;

Poly Square(double x, double y, double size = 1) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

// SignedArea2 gives twice the area, hence the halving. The sum is signed, so a triangle wound
// against the others takes area away instead of adding it.
double TriangleArea(const Poly& p, const std::vector<std::uint32_t>& t) {
    double area = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        area += SignedArea2({p[t[i]], p[t[i + 1]], p[t[i + 2]]}) / 2;
    return area;
}

TEST(NetGeometryTest, OverlapNeedsSharedArea) {
    const Poly ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};  // notch at [1,2] x [1,2]
    struct Case {
        const char* what;
        Poly a, b;
        bool overlap;
    } cases[] = {
        {"same square", Square(0, 0), Square(0, 0), true},
        {"half over", Square(0, 0), Square(0.5, 0.25), true},
        {"one inside the other", Square(0, 0, 3), Square(1, 1), true},
        {"sharing an edge", Square(0, 0), Square(1, 0), false},
        {"sharing part of an edge", Square(0, 0), Square(1, 0.5), false},
        {"touching at a corner", Square(0, 0), Square(1, 1), false},
        {"apart", Square(0, 0), Square(3, 0), false},
        {"within tolerance", Square(0, 0), Square(1 - 1e-9, 0), false},
        {"in the notch of a concave shape", ell, Square(1, 1), false},
        {"across the concave corner", ell, Square(0.9, 0.9), true},
        {"triangle tip into a square", Square(0, 0), Poly{{0.5, 0.9}, {2, 2}, {-1, 2}}, true},
        {"clockwise square over anticlockwise", Square(0, 0),
         Poly{{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}}, true},
    };
    // In "across the concave corner" the square reaches from 0.9 to 1.9 both ways. Its part in the
    // notch is 0.9 x 0.9 = 0.81, so 0.19 is shared with the L.
    for (const Case& c : cases) {
        EXPECT_EQ(PolygonsOverlap(c.a, c.b), c.overlap) << c.what;
        EXPECT_EQ(PolygonsOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

TEST(NetGeometryTest, TriangulationCoversThePolygon) {
    struct Case {
        const char* what;
        Poly polygon;
        // A simple polygon with n corners gives n - 2 triangles, so 6 corners give 4. The
        // five-cornered case counts as four corners once (1, 0) is dropped, which leaves 2.
        std::size_t triangles;
    } cases[] = {
        {"square", Square(0, 0), 2},
        {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4},
        {"corner on a straight edge is dropped", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, 2},
        {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 2},
        {"hexagon", {{1, 0}, {0.5, 0.866}, {-0.5, 0.866}, {-1, 0}, {-0.5, -0.866}, {0.5, -0.866}}, 4},
    };
    for (const Case& c : cases) {
        const auto t = TriangulatePolygon(c.polygon);
        ASSERT_EQ(t.size(), 3 * c.triangles) << c.what;
        // Same area with the same sign: every triangle is wound like the polygon and none overlap.
        EXPECT_NEAR(TriangleArea(c.polygon, t), SignedArea2(c.polygon) / 2, 1e-9) << c.what;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            // Multiplying by the polygon's own signed area makes the check work for either
            // winding: in the clockwise square a triangle has -1 and the polygon -2, so the
            // product is +2. A triangle without area gives 0 and fails.
            const double a = SignedArea2({c.polygon[t[i]], c.polygon[t[i + 1]], c.polygon[t[i + 2]]});
            EXPECT_GT(a * SignedArea2(c.polygon), 0) << c.what << " triangle " << i / 3;
        }
    }
}

TEST(NetGeometryTest, SimplePolygons) {
    EXPECT_TRUE(PolygonIsSimple(Square(0, 0)));
    EXPECT_TRUE(PolygonIsSimple({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    EXPECT_FALSE(PolygonIsSimple({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));          // a bow tie
    EXPECT_FALSE(PolygonIsSimple({{0, 0}, {2, 0}, {2, 2}, {1, 0}, {0, 2}}));  // a corner on another edge
}

TEST(NetGeometryTest, NormalAndPlaneBasis) {
    const std::vector<dvec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const dvec3 n = PolygonNormal(square);
    EXPECT_NEAR(n.z, 2, 1e-12);  // twice the area, along +z
    for (dvec3 axis : {dvec3(0, 0, 1), dvec3(0, -1, 0), glm::normalize(dvec3(1, 2, -3))}) {
        dvec3 t1, t2;
        PlaneBasis(axis, t1, t2);
        const dvec3 c = glm::cross(t1, t2);
        EXPECT_NEAR(glm::length(c - axis), 0, 1e-12);
        EXPECT_NEAR(glm::dot(t1, axis), 0, 1e-12);
    }
    // Counter-clockwise about the normal stays counter-clockwise in the plane.
    EXPECT_GT(SignedArea2(ProjectToPlane(square, {0, 0, 1})), 0);
}

TEST(NetGeometryTest, ConvexHullOfABoxWithPointsInside) {
    std::vector<dvec3> points;
    // Each bit of i is one coordinate: i = 5 (binary 101) gives (1, 0, 1).
    for (int i = 0; i < 8; ++i) points.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    points.emplace_back(0.5, 0.5, 0.5);  // inside
    points.emplace_back(0.5, 0, 0.5);    // in the middle of a face
    points.emplace_back(0.5, 1, 1);      // on an edge
    const auto faces = ConvexHullFaces(points);
    ASSERT_EQ(faces.size(), 6u);
    double volume = 0;
    for (const auto& f : faces) {
        // Four corners per face means that triangles in one plane were joined and that the points
        // on a face and on an edge were left out.
        EXPECT_EQ(f.size(), 4u);
        std::vector<dvec3> corners;
        for (int i : f) corners.push_back(points[i]);
        const dvec3 n = glm::normalize(PolygonNormal(corners));
        for (const dvec3& p : points) EXPECT_LE(glm::dot(p - corners[0], n), 1e-9);  // outward
        // Each triangle of the face's fan forms a signed tetrahedron with the origin. The three
        // faces through the origin add 0 and the other three 1/3 each, which makes 1 when those
        // are wound outward.
        for (std::size_t i = 1; i + 1 < corners.size(); ++i)
            volume += glm::dot(corners[0], glm::cross(corners[i], corners[i + 1])) / 6;
    }
    EXPECT_NEAR(volume, 1, 1e-9);

    EXPECT_TRUE(ConvexHullFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}).empty());  // flat
    EXPECT_TRUE(ConvexHullFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).empty());
}

}  // namespace
}  // namespace nf
