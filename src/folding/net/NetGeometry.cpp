/*
 * Supplies the plane and space geometry behind the net checks and meshes: normals, projection,
 * simplicity and overlap tests, triangulation and a convex hull. A 3D face is first projected with
 * its unit normal, and the 2D routines then work on corners in the same order, so the indices they
 * return still fit the original list. Overlap is decided triangle by triangle, because a
 * separating axis is only sure to exist between convex shapes. No state is kept between calls.
 */
#include "folding/net/NetGeometry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace nf {
namespace {

using glm::dvec2;
using glm::dvec3;

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a,
// zero when the three are in line. It grows with the square of the lengths, so its tolerance must
// be an area, not a distance.
double Cross(dvec2 o, dvec2 a, dvec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Size of the polygon, for tolerances that do not depend on the units a designer picked.
double Extent(const std::vector<dvec2>& p) {
    if (p.empty()) return 0;
    dvec2 lo = p[0], hi = p[0];
    for (dvec2 v : p) lo = glm::min(lo, v), hi = glm::max(hi, v);
    return glm::length(hi - lo);
}

// Inside or on the border of triangle abc wound by `orient`.
bool InTriangle(dvec2 p, dvec2 a, dvec2 b, dvec2 c, double orient, double eps) {
    // `orient` turns the signs round for a clockwise triangle. `eps` moves the three sides
    // slightly outwards, so border points count as inside despite rounding.
    return orient * Cross(a, b, p) >= -eps && orient * Cross(b, c, p) >= -eps &&
           orient * Cross(c, a, p) >= -eps;
}

bool SegmentsTouch(dvec2 a, dvec2 b, dvec2 c, dvec2 d, double eps) {
    // A proper crossing needs a and b on opposite sides of line cd, and c and d on opposite sides
    // of line ab. For a(0,0), b(2,2), c(0,2), d(2,0) the four values are -4, 4, 4, -4, so the
    // segments cross.
    const double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) &&
        ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps)))
        return true;
    // Touching or collinear overlap: a point of one segment lies on the other.
    auto onSegment = [eps](dvec2 p, dvec2 s, dvec2 e, double side) {
        if (std::abs(side) > eps) return false;
        // A segment of zero length has no direction to measure along; t = 0 avoids the division
        // and leaves the decision to the `side` test.
        const double len2 = glm::dot(e - s, e - s);
        const double t = len2 > 0 ? glm::dot(p - s, e - s) / len2 : 0;
        return t >= -1e-9 && t <= 1 + 1e-9;
    };
    return onSegment(a, c, d, d1) || onSegment(b, c, d, d2) || onSegment(c, a, b, d3) ||
           onSegment(d, a, b, d4);
}

struct Triangle {
    dvec2 p[3];
};

std::vector<Triangle> Triangles(const std::vector<dvec2>& polygon) {
    std::vector<Triangle> out;
    std::vector<std::uint32_t> idx = TriangulatePolygon(polygon);
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        out.push_back({{polygon[idx[i]], polygon[idx[i + 1]], polygon[idx[i + 2]]}});
    return out;
}

// Separating axes: for triangles, some edge normal separates them whenever their insides are apart.
bool TrianglesOverlap(const Triangle& a, const Triangle& b, double tolerance) {
    for (const Triangle* t : {&a, &b})
        for (int e = 0; e < 3; ++e) {
            dvec2 edge = t->p[(e + 1) % 3] - t->p[e];
            double len = glm::length(edge);
            if (len <= 0) continue;
            // Made unit length so that the spans below are true distances, comparable with
            // `tolerance`.
            dvec2 axis(-edge.y / len, edge.x / len);
            double minA = std::numeric_limits<double>::infinity(), maxA = -minA, minB = minA, maxB = -minA;
            for (dvec2 p : a.p)
                minA = std::min(minA, glm::dot(p, axis)), maxA = std::max(maxA, glm::dot(p, axis));
            for (dvec2 p : b.p)
                minB = std::min(minB, glm::dot(p, axis)), maxB = std::max(maxB, glm::dot(p, axis));
            // One axis on which the spans share no more than `tolerance` is enough to keep the
            // triangles apart. Spans 0..1 and 1..2 give 1 - 1 = 0, so triangles that only touch
            // are not an overlap.
            if (std::min(maxA, maxB) - std::max(minA, minB) <= tolerance) return false;
        }
    return true;
}

}  // namespace

glm::dvec3 PolygonNormal(const std::vector<dvec3>& polygon) {
    // Summing over all edges gives a usable normal even when the first corners are in line or the
    // polygon is concave. A unit square in the x-y plane, counter-clockwise from above, gives (0,
    // 0, 2).
    dvec3 n(0);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const dvec3& a = polygon[i];
        const dvec3& b = polygon[(i + 1) % polygon.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

void PlaneBasis(dvec3 n, dvec3& t1, dvec3& t2) {
    // The helper axis must not be nearly parallel to n, or the cross product would vanish. With
    // |n.x| below 0.6 the x axis leaves a length above 0.8; otherwise |n.y| is at most 0.8 and the
    // y axis leaves at least 0.6.
    const dvec3 other = std::abs(n.x) < 0.6 ? dvec3(1, 0, 0) : dvec3(0, 1, 0);
    t1 = glm::normalize(glm::cross(other, n));
    t2 = glm::cross(n, t1);
}

std::vector<dvec2> ProjectToPlane(const std::vector<dvec3>& polygon, dvec3 n) {
    dvec3 t1, t2;
    PlaneBasis(n, t1, t2);
    std::vector<dvec2> out;
    out.reserve(polygon.size());
    for (const dvec3& p : polygon) out.emplace_back(glm::dot(p, t1), glm::dot(p, t2));
    return out;
}

double SignedArea2(const std::vector<dvec2>& polygon) {
    double a = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const dvec2& p = polygon[i];
        const dvec2& q = polygon[(i + 1) % polygon.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

bool PolygonIsSimple(const std::vector<dvec2>& polygon) {
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    // Compared with cross products, which are areas, hence the extent squared.
    const double eps = 1e-12 * Extent(polygon) * Extent(polygon);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // The closing edge n - 1 meets edge 0 at corner 0, so that pair counts as neighbours
            // too.
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (neighbours) continue;
            if (SegmentsTouch(polygon[i], polygon[(i + 1) % n], polygon[j], polygon[(j + 1) % n], eps))
                return false;
        }
    return true;
}

// Ear clipping: cut off a convex corner whose triangle holds no other corner, then start again on
// what is left. A square with an extra corner 1 halfway along its first side drops that corner and
// gives (4, 0, 2) and (4, 2, 3).
std::vector<std::uint32_t> TriangulatePolygon(const std::vector<dvec2>& polygon) {
    std::vector<std::uint32_t> out;
    if (polygon.size() < 3) return out;
    const double orient = SignedArea2(polygon) >= 0 ? 1.0 : -1.0;
    const double eps = 1e-12 * Extent(polygon) * Extent(polygon);
    std::vector<std::uint32_t> idx(polygon.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = std::uint32_t(i);

    while (idx.size() >= 3) {
        const std::size_t m = idx.size();
        // Positive at a convex corner and negative at a reflex one, whichever way the polygon is
        // wound. `m` is fixed for one round, so the loops below stop as soon as a corner is
        // erased.
        auto turn = [&](std::size_t k) {
            return orient * Cross(polygon[idx[(k + m - 1) % m]], polygon[idx[k]], polygon[idx[(k + 1) % m]]);
        };
        bool progress = false;
        // Corners on a straight edge go first: they add nothing to the shape but thin triangles.
        for (std::size_t k = 0; k < m && !progress; ++k)
            if (std::abs(turn(k)) <= eps) {
                idx.erase(idx.begin() + std::ptrdiff_t(k));
                progress = true;
            }
        if (progress) continue;
        for (std::size_t k = 0; k < m && !progress; ++k) {
            const std::uint32_t i0 = idx[(k + m - 1) % m], i1 = idx[k], i2 = idx[(k + 1) % m];
            const dvec2 a = polygon[i0], b = polygon[i1], c = polygon[i2];
            if (turn(k) < 0) continue;  // reflex corner
            if (m == 3) {
                out.insert(out.end(), {i0, i1, i2});
                return out;
            }
            bool ear = true;
            for (std::uint32_t j : idx) {
                if (j == i0 || j == i1 || j == i2) continue;
                const dvec2 p = polygon[j];
                // A different index may sit at the same position as a corner of the ear; it must
                // not block the cut.
                if (p == a || p == b || p == c) continue;
                if (InTriangle(p, a, b, c, orient, eps)) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.insert(out.end(), {i0, i1, i2});
            idx.erase(idx.begin() + std::ptrdiff_t(k));
            progress = true;
        }
        if (!progress) {
            // Only a polygon that crosses itself gets here; a fan still covers it roughly.
            for (std::size_t k = 1; k + 1 < idx.size(); ++k)
                out.insert(out.end(), {idx[0], idx[k], idx[k + 1]});
            break;
        }
    }
    return out;
}

bool PolygonsOverlap(const std::vector<dvec2>& a, const std::vector<dvec2>& b, double tolerance) {
    if (a.size() < 3 || b.size() < 3) return false;
    dvec2 loA = a[0], hiA = a[0], loB = b[0], hiB = b[0];
    for (dvec2 p : a) loA = glm::min(loA, p), hiA = glm::max(hiA, p);
    for (dvec2 p : b) loB = glm::min(loB, p), hiB = glm::max(hiB, p);
    if (std::min(hiA.x, hiB.x) - std::max(loA.x, loB.x) <= tolerance ||
        std::min(hiA.y, hiB.y) - std::max(loA.y, loB.y) <= tolerance)
        return false;
    // Concave polygons are covered as well, since their triangles are convex.
    const std::vector<Triangle> ta = Triangles(a), tb = Triangles(b);
    for (const Triangle& x : ta)
        for (const Triangle& y : tb)
            if (TrianglesOverlap(x, y, tolerance)) return true;
    return false;
}

std::vector<std::vector<int>> ConvexHullFaces(const std::vector<dvec3>& points) {
    // Few points (a net's solid), so every plane through three of them is tried: slow but simple and
    // exact about coplanar points, which solids are full of.
    std::vector<std::vector<int>> faces;
    const int n = int(points.size());
    if (n < 4) return faces;
    dvec3 lo = points[0], hi = points[0];
    for (const dvec3& p : points) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // A distance relative to the size of the point cloud. The tiny floor keeps it above zero when
    // all points coincide.
    const double eps = 1e-9 * std::max(glm::length(hi - lo), 1e-300);
    std::vector<std::pair<dvec3, double>> planes;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                dvec3 nrm = glm::cross(points[j] - points[i], points[k] - points[i]);
                const double len = glm::length(nrm);
                // The cross product is an area, so it is compared with a length times a length.
                // Points in line or on top of each other define no plane.
                if (len <= eps * glm::length(hi - lo)) continue;
                nrm /= len;
                double d = glm::dot(nrm, points[i]);
                int above = 0, below = 0;
                for (const dvec3& p : points) {
                    const double s = glm::dot(nrm, p) - d;
                    if (s > eps)
                        ++above;
                    else if (s < -eps)
                        ++below;
                }
                // A plane with points on both sides cuts through the hull, so it carries no face.
                if (above > 0 && below > 0) continue;
                if (above == 0 && below == 0) return {};  // everything in one plane
                // The remaining points must lie below the plane for its normal to point outwards.
                if (above > 0) nrm = -nrm, d = -d;
                bool seen = false;
                // Other triples of the same face find the same plane again: the four corners of a
                // cube's face give four triples, and the face must be listed once.
                for (const auto& [pn, pd] : planes)
                    seen = seen || (glm::dot(pn, nrm) > 1 - 1e-9 && std::abs(pd - d) <= eps);
                if (seen) continue;
                planes.emplace_back(nrm, d);

                // The hull of the points in this plane, counter-clockwise about the outward normal.
                std::vector<int> on;
                for (int p = 0; p < n; ++p)
                    if (std::abs(glm::dot(nrm, points[p]) - d) <= eps) on.push_back(p);
                dvec3 t1, t2;
                PlaneBasis(nrm, t1, t2);
                auto uv = [&](int p) { return dvec2(glm::dot(points[p], t1), glm::dot(points[p], t2)); };
                std::sort(on.begin(), on.end(), [&](int x, int y) {
                    dvec2 a = uv(x), b = uv(y);
                    return a.x < b.x || (a.x == b.x && a.y < b.y);
                });
                const double e2 = eps * glm::length(hi - lo);
                std::vector<int> hull;
                // Monotone chain over the sorted points: the first pass builds the lower border
                // from left to right, the second the upper border back. `start` keeps the second
                // pass from popping points of the first.
                for (int pass = 0; pass < 2; ++pass) {
                    const std::size_t start = hull.size();
                    for (std::size_t q = 0; q < on.size(); ++q) {
                        const int p = pass == 0 ? on[q] : on[on.size() - 1 - q];
                        while (hull.size() >= start + 2 &&
                               Cross(uv(hull[hull.size() - 2]), uv(hull.back()), uv(p)) <= e2)
                            hull.pop_back();
                        hull.push_back(p);
                    }
                    // The last point of a pass is the first of the other one, so it is dropped
                    // here to appear once.
                    hull.pop_back();
                }
                if (hull.size() >= 3) faces.push_back(std::move(hull));
            }
    return faces;
}

}  // namespace nf
