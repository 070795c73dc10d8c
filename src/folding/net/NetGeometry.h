// Polygon helpers for the net builder, in double precision: the checks they feed (is a face flat, do
// two faces of the flat net overlap) must not be fooled by float rounding.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace nf {

// Newell's normal of a polygon: not normalised, its length is twice the area. Points along
// (v1 - v0) x (v2 - v0) for a convex polygon.
glm::dvec3 PolygonNormal(const std::vector<glm::dvec3>& polygon);

// Two unit vectors spanning the plane with unit normal n, with t1 x t2 = n, so a polygon wound
// counter-clockwise about n is counter-clockwise in (t1, t2) coordinates too.
void PlaneBasis(glm::dvec3 n, glm::dvec3& t1, glm::dvec3& t2);
std::vector<glm::dvec2> ProjectToPlane(const std::vector<glm::dvec3>& polygon, glm::dvec3 n);

// Twice the signed area: positive for counter-clockwise.
double SignedArea2(const std::vector<glm::dvec2>& polygon);
// No two edges cross or touch, except neighbours at their shared corner.
bool PolygonIsSimple(const std::vector<glm::dvec2>& polygon);
// Triangles covering a simple polygon, three indices each, wound like the polygon. Corners on a
// straight edge are left out, so no triangle is degenerate.
std::vector<std::uint32_t> TriangulatePolygon(const std::vector<glm::dvec2>& polygon);

// True when the insides of the two polygons share an area. Polygons that only touch along edges or at
// corners, or overlap by no more than `tolerance` (world units) across, do not overlap.
bool PolygonsOverlap(const std::vector<glm::dvec2>& a, const std::vector<glm::dvec2>& b,
                     double tolerance = 1e-6);

// The faces of the convex hull of the points: each a list of point indices going round its outward
// normal counter-clockwise; points inside a face or on its edges are left out. Empty when the points
// span no volume.
std::vector<std::vector<int>> ConvexHullFaces(const std::vector<glm::dvec3>& points);

}  // namespace nf
