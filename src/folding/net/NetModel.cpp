/*
 * Turns a net definition into a foldable model and works out where its faces stand for given hinge
 * turns. A builder first proves that the indices, faces, solid and tree are sound, then stands the
 * solid on its base, gives the faces local frames on their hinges, tests the flat layout and
 * finally makes the meshes and collider. The steps run in that fixed order because they share
 * vectors that earlier steps fill. Model faces are stored parents first, which the flat test and
 * the pose functions rely on to work in one forward pass.
 */
#include "folding/net/NetModel.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <utility>

#include "common/geometry/Geometry.h"
#include "folding/net/NetGeometry.h"

namespace nf {
namespace {

using glm::dquat;
using glm::dvec2;
using glm::dvec3;

constexpr double kPi = 3.14159265358979323846;
// How far a corner may stray from its face's plane, in world units.
constexpr double kFlatTolerance = 1e-4;
// How much two faces of the flat net may overlap (across) before it counts; touching is fine.
constexpr double kOverlapTolerance = 1e-6;

double Degrees(double radians) { return radians * 180.0 / kPi; }

// A rigid motion p -> rotation * p + offset, in double precision.
struct Motion {
    // The default is the identity (w comes first). The base's frame and its unfolding motion rely
    // on that, as neither is set elsewhere.
    dquat rotation{1, 0, 0, 0};
    dvec3 offset{0, 0, 0};
    dvec3 operator()(dvec3 p) const { return rotation * p + offset; }
    // Applies `inner` first and this motion second: R(Ri p + oi) + o, with the offset of `inner`
    // turned along. Swapping the two would give a different motion.
    Motion then(const Motion& inner) const {
        return {rotation * inner.rotation, rotation * inner.offset + offset};
    }
};

// The turn taking unit vector `from` onto unit vector `to` the short way.
dquat TurnOnto(dvec3 from, dvec3 to) {
    // The cosine of the angle. Both ends need their own case, because the cross product that gives
    // the axis shrinks to nothing there and cannot be normalised.
    const double c = glm::dot(from, to);
    if (c > 1 - 1e-12) return dquat(1, 0, 0, 0);
    if (c < -1 + 1e-12) {
        // For a half turn every axis perpendicular to `from` will do. The x axis supplies one
        // unless `from` runs along it, in which case z does.
        dvec3 axis = glm::cross(from, dvec3(1, 0, 0));
        if (glm::length(axis) < 1e-6) axis = glm::cross(from, dvec3(0, 0, 1));
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    return glm::angleAxis(std::acos(c), glm::normalize(glm::cross(from, to)));
}

Vec3 ToFloat(dvec3 v) { return Vec3(float(v.x), float(v.y), float(v.z)); }
// Rounding to float leaves the length slightly off one, so the quaternion is normalised again.
Quat ToFloat(dquat q) { return glm::normalize(Quat(float(q.w), float(q.x), float(q.y), float(q.z))); }

// Meant for a single Run: the steps append to `order_`, `normals_` and `closedFrame_`, and the
// result is moved out at the end. It keeps references to the definition, which must outlive it.
class Builder {
  public:
    Builder(const NetDefinition& def, std::string* error) : def_(def), solid_(def.solid), error_(error) {}

    std::optional<NetModel> Run() {
        // Stops at the first check that fails, and that check has already written the message. The
        // order matters: later steps index vertices and faces without bounds checks and divide by
        // areas and volumes that earlier ones proved to be above zero.
        if (!CheckIndices() || !CheckFaces() || !CheckClosed() || !CheckTree() || !Place() || !Frames() ||
            !CheckFlat())
            return std::nullopt;
        BuildMeshes();
        BuildCollider();
        return std::move(model_);
    }

  private:
    const NetDefinition& def_;
    const SolidDefinition& solid_;
    std::string* error_;
    NetModel model_;

    std::vector<dvec3> placed_;                // solid vertices in the root's frame
    std::vector<dvec3> normals_;               // outward unit normal per solid face, root's frame
    std::vector<int> order_;                   // solid faces in tree order
    std::vector<int> parentOf_;                // per solid face
    std::vector<std::pair<int, int>> edgeOf_;  // per solid face: the hinge a -> b, as the face goes round
    std::vector<Motion> closedFrame_;          // per model face: node frame -> root, closed pose

    std::string Label(int face) const { return FaceLabel(solid_, face); }

    // Returns false so that a check can report and leave in one statement. Use this one for
    // mistakes in the tree or the base, and FailSolid for mistakes in the shape.
    bool FailNet(const std::string& message) {
        if (error_) *error_ = def_.file + ": " + message;
        return false;
    }
    bool FailSolid(const std::string& message) {
        if (error_) {
            *error_ = solid_.file + ": " + message;
            // A solid may serve several nets, so the message also tells which net was being built,
            // unless the solid is written inline.
            if (solid_.file != def_.file) *error_ += " (solid of " + def_.file + ")";
        }
        return false;
    }

    // Takes either the solid's own vertices or the placed ones, since both use the same indices.
    // The indices are not checked here, so CheckIndices must have passed.
    std::vector<dvec3> Corners(int face, const std::vector<dvec3>& points) const {
        std::vector<dvec3> out;
        for (int v : solid_.faces[face].vertices) out.push_back(points[v]);
        return out;
    }

    // Definitions can be made in code too, so nothing read from one is trusted.
    bool CheckIndices() {
        const int vertexCount = int(solid_.vertices.size());
        const int faceCount = int(solid_.faces.size());
        if (faceCount < 4) return FailSolid("a closed solid needs at least 4 faces");
        // A stray vertex would still count in the solid's size, in the test for points below the
        // base and in the collider's hull, so it is refused.
        std::vector<bool> used(vertexCount, false);
        for (int f = 0; f < faceCount; ++f) {
            const auto& vs = solid_.faces[f].vertices;
            if (vs.size() < 3) return FailSolid(Label(f) + " needs at least 3 vertices");
            for (std::size_t i = 0; i < vs.size(); ++i) {
                if (vs[i] < 0 || vs[i] >= vertexCount)
                    return FailSolid(Label(f) + ": vertex " + std::to_string(vs[i]) + " does not exist");
                // A corner visited twice would make the outline touch itself and could confuse the
                // edge pairing in CheckClosed.
                for (std::size_t k = 0; k < i; ++k)
                    if (vs[k] == vs[i])
                        return FailSolid(Label(f) + ": vertex " + std::to_string(vs[i]) + " is used twice");
                used[vs[i]] = true;
            }
        }
        for (int v = 0; v < vertexCount; ++v)
            if (!used[v]) return FailSolid("vertex " + std::to_string(v) + " is not used by any face");
        if (def_.base < 0 || def_.base >= faceCount)
            return FailNet("the base, face " + std::to_string(def_.base) + ", does not exist");
        for (std::size_t i = 0; i < def_.tree.size(); ++i) {
            const NetHinge& h = def_.tree[i];
            if (h.face < 0 || h.face >= faceCount || h.parent < 0 || h.parent >= faceCount)
                return FailNet("tree entry " + std::to_string(i) + " names a face that does not exist");
        }
        return true;
    }

    bool CheckFaces() {
        // Vertex 0 exists, because CheckIndices demanded faces with valid vertices.
        dvec3 lo = solid_.vertices[0], hi = lo;
        for (const dvec3& v : solid_.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
        const double size = glm::length(hi - lo);
        for (int f = 0; f < int(solid_.faces.size()); ++f) {
            const std::vector<dvec3> corners = Corners(f, solid_.vertices);
            const dvec3 n = PolygonNormal(corners);
            const double len = glm::length(n);
            // The limit follows the square of the solid's size, as `len` is twice an area. Written
            // as a negated comparison so that a NaN from bad coordinates fails too.
            if (!(len > 1e-9 * size * size)) return FailSolid(Label(f) + " has no area");
            const dvec3 unit = n / len;
            // The plane is taken through the average of the corners, so the deviation is shared
            // among them instead of being blamed on whichever corner comes last.
            dvec3 centre(0);
            for (const dvec3& c : corners) centre += c / double(corners.size());
            for (std::size_t i = 0; i < corners.size(); ++i) {
                const double off = std::abs(glm::dot(corners[i] - centre, unit));
                if (off > kFlatTolerance)
                    return FailSolid(Label(f) + " is not flat: vertex " +
                                     std::to_string(solid_.faces[f].vertices[i]) + " is " +
                                     std::to_string(off) + " off the face's plane");
            }
            // Done after the flatness test, because projecting drops the distance from the plane
            // and would hide a bent face.
            if (!PolygonIsSimple(ProjectToPlane(corners, unit)))
                return FailSolid(Label(f) + " crosses itself: its vertices must go round its edge in order");
        }
        return true;
    }

    // Every edge must be shared by exactly two faces that run along it in opposite directions.
    bool CheckClosed() {
        // Maps an edge with its direction to the face that runs along it. If one face has 0 -> 1,
        // its neighbour must have 1 -> 0; a second 0 -> 1 means a wrong winding or a third face.
        std::map<std::pair<int, int>, int> directed;
        for (int f = 0; f < int(solid_.faces.size()); ++f) {
            const auto& vs = solid_.faces[f].vertices;
            for (std::size_t i = 0; i < vs.size(); ++i) {
                const std::pair<int, int> e{vs[i], vs[(i + 1) % vs.size()]};
                auto [it, fresh] = directed.emplace(e, f);
                if (!fresh)
                    return FailSolid(
                        Label(it->second) + " and " + Label(f) + " both run from vertex " +
                        std::to_string(e.first) + " to vertex " + std::to_string(e.second) +
                        ": one of them goes round the wrong way or the edge has more than two faces "
                        "(each face goes counter-clockwise seen from outside)");
            }
        }
        for (const auto& [e, f] : directed)
            if (!directed.count({e.second, e.first}))
                return FailSolid("the solid is not closed: the edge from vertex " + std::to_string(e.first) +
                                 " to vertex " + std::to_string(e.second) + " of " + Label(f) +
                                 " belongs to no other face");
        // Adds the signed tetrahedra between the origin and a fan of each face. On a closed
        // surface the parts outside the solid cancel, so the origin may lie anywhere and faces may
        // be concave. Outward faces give a positive sum, 1 for a unit cube.
        double volume = 0;
        for (int f = 0; f < int(solid_.faces.size()); ++f) {
            const std::vector<dvec3> c = Corners(f, solid_.vertices);
            for (std::size_t i = 1; i + 1 < c.size(); ++i)
                volume += glm::dot(c[0], glm::cross(c[i], c[i + 1])) / 6;
        }
        if (!(volume > 0))
            return FailSolid("the solid is inside out: its faces go clockwise seen from outside");
        return true;
    }

    // The shared edge as `face` goes round it, or {-1, -1}; `count` tells how many there are.
    std::pair<int, int> SharedEdge(int face, int parent, int& count) const {
        const auto& a = solid_.faces[face].vertices;
        const auto& b = solid_.faces[parent].vertices;
        std::pair<int, int> found{-1, -1};
        count = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int from = a[i], to = a[(i + 1) % a.size()];
            // Both faces go counter-clockwise seen from outside, so the parent runs along the
            // shared edge backwards: `to` comes first in its list.
            for (std::size_t k = 0; k < b.size(); ++k)
                if (b[k] == to && b[(k + 1) % b.size()] == from) {
                    // Keeps the first match but goes on counting, so the caller can refuse a pair
                    // of faces with several common edges.
                    if (count++ == 0) found = {from, to};
                }
        }
        return found;
    }

    bool CheckTree() {
        const int faceCount = int(solid_.faces.size());
        parentOf_.assign(faceCount, -1);
        edgeOf_.assign(faceCount, {-1, -1});
        // Index of the tree entry that hangs the face, or -1 while none has; it catches both
        // duplicates and faces left out.
        std::vector<int> entryOf(faceCount, -1);
        std::vector<std::vector<int>> children(faceCount);
        for (int i = 0; i < int(def_.tree.size()); ++i) {
            const NetHinge& h = def_.tree[i];
            const std::string entry = " (tree entry " + std::to_string(i) + ")";
            if (h.face == def_.base)
                return FailNet(Label(h.face) + " is the base and cannot hang on a parent" + entry);
            if (entryOf[h.face] >= 0)
                return FailNet(Label(h.face) + " is in the tree twice (entries " +
                               std::to_string(entryOf[h.face]) + " and " + std::to_string(i) + ")");
            if (h.parent == h.face) return FailNet(Label(h.face) + " hangs on itself" + entry);
            int count = 0;
            const auto edge = SharedEdge(h.face, h.parent, count);
            if (count == 0)
                return FailNet(Label(h.face) + " hangs on " + Label(h.parent) + ", but they share no edge" +
                               entry);
            if (count > 1)
                return FailNet(Label(h.face) + " and " + Label(h.parent) +
                               " share more than one edge, so the hinge is not clear" + entry);
            // Recorded only once the entry has passed all its tests.
            entryOf[h.face] = i;
            parentOf_[h.face] = h.parent;
            edgeOf_[h.face] = edge;
            children[h.parent].push_back(h.face);
        }
        for (int f = 0; f < faceCount; ++f)
            if (f != def_.base && entryOf[f] < 0)
                return FailNet(Label(f) + " is not in the tree: every face but the base needs a parent");
        // Base first, then depth first in the order written, so every face comes after its parent.
        std::vector<int> stack{def_.base};
        // Every face but the base has exactly one parent by now and the base has none, so no face
        // is pushed twice and the walk ends. Two faces hanging on each other are not reached from
        // the base and stay unseen.
        std::vector<bool> seen(faceCount, false);
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            seen[f] = true;
            order_.push_back(f);
            // Pushed in reverse so that the child written first is popped first. With children
            // front and back, front and everything hanging on it come before back.
            for (auto it = children[f].rbegin(); it != children[f].rend(); ++it) stack.push_back(*it);
        }
        for (int f = 0; f < faceCount; ++f)
            if (!seen[f])
                return FailNet(Label(f) +
                               " cannot be reached from the base: its chain of parents goes round in a loop");
        return true;
    }

    // Stands the solid on its base at y = 0 and centres it on x = z = 0.
    bool Place() {
        // The centroid is the volume-weighted mean of the same signed tetrahedra CheckClosed sums.
        // One corner of each is the origin, so its own centre is the sum of the other three
        // corners divided by 4.
        dvec3 centroid(0);
        double volume = 0;
        for (int f = 0; f < int(solid_.faces.size()); ++f) {
            const std::vector<dvec3> c = Corners(f, solid_.vertices);
            for (std::size_t i = 1; i + 1 < c.size(); ++i) {
                const double v = glm::dot(c[0], glm::cross(c[i], c[i + 1])) / 6;
                volume += v;
                centroid += v * (c[0] + c[i] + c[i + 1]) / 4.0;
            }
        }
        // CheckClosed has made sure that the volume is above zero.
        centroid /= volume;
        const dvec3 baseNormal = glm::normalize(PolygonNormal(Corners(def_.base, solid_.vertices)));
        Motion place;
        // The base's outward normal must point down for the solid to stand on it.
        place.rotation = TurnOnto(baseNormal, dvec3(0, -1, 0));
        double baseY = 0;
        for (const dvec3& c : Corners(def_.base, solid_.vertices)) baseY += (place.rotation * c).y;
        // An average, because the base's corners may differ in height within the flatness
        // tolerance.
        baseY /= double(solid_.faces[def_.base].vertices.size());
        const dvec3 centre = place.rotation * centroid;
        // Centres the centroid sideways but puts the base, not the centroid, at y = 0: a unit cube
        // then reaches from y = 0 to y = 1.
        place.offset = dvec3(-centre.x, -baseY, -centre.z);

        placed_.clear();
        for (const dvec3& v : solid_.vertices) {
            placed_.push_back(place(v));
            // Possible with a concave solid, where parts can stick out past the plane of the base.
            if (placed_.back().y < -kFlatTolerance)
                return FailNet(Label(def_.base) + " cannot be the base: the solid reaches below it");
        }
        // Taken from the placed vertices, so the normals are already in the root's frame like
        // everything the later steps use.
        for (int f = 0; f < int(solid_.faces.size()); ++f)
            normals_.push_back(glm::normalize(PolygonNormal(Corners(f, placed_))));

        model_.name = def_.name;
        model_.file = def_.file;
        model_.solidName = solid_.name;
        model_.placementRotation = ToFloat(place.rotation);
        model_.placementOffset = ToFloat(place.offset);
        for (const dvec3& v : placed_) model_.vertices.push_back(ToFloat(v));
        return true;
    }

    bool Frames() {
        // Solid faces keep the order of the file while model faces follow the tree; this maps the
        // first to the second. Parents come first in `order_`, so a parent's entry is filled
        // before a child asks for it.
        std::vector<int> modelIndex(solid_.faces.size(), -1);
        for (int f : order_) {
            NetFace face;
            face.solidFace = f;
            face.label = Label(f);
            Motion frame;  // the node frame in the root's frame, closed pose
            if (f == def_.base) {
                face.nodeName = "Base";
            } else {
                const int p = parentOf_[f];
                const auto [a, b] = edgeOf_[f];
                const dvec3 along = glm::normalize(placed_[b] - placed_[a]);
                const dvec3 nf = normals_[f], np = normals_[p];
                const dvec3 turnAxis = glm::cross(nf, np);
                // The angle between the outward normals, which is the turn that brings the face
                // level with its parent: 90 for a cube, about 109.47 for a regular tetrahedron,
                // whose faces meet at 70.53. atan2 stays accurate near 0 and 180, where acos does
                // not.
                face.trueAngle = Degrees(std::atan2(glm::length(turnAxis), glm::dot(nf, np)));
                // The whole-degree angle goes into the node's name; the exact one is kept beside
                // it for laying the net flat.
                face.angle = int(std::lround(face.trueAngle));
                if (face.angle < 1)
                    return FailSolid(Label(f) + " lies in the same plane as " + Label(p) +
                                     ", so it has no fold: make them one face");
                if (face.angle > 179) return FailSolid(Label(f) + " folds flat onto " + Label(p));
                // z along the hinge, signed so that a positive turn unfolds the face.
                const bool forward = glm::dot(turnAxis, along) > 0;
                // A turn about nf x np carries the face's normal onto its parent's. At a convex
                // edge that axis runs along a -> b, at an inward edge it runs the other way, so z
                // is flipped there.
                const dvec3 z = forward ? along : -along;
                // The face goes counter-clockwise about its normal, so its inside lies to the left
                // of the edge, which is the direction of this cross product.
                const dvec3 x = glm::normalize(glm::cross(nf, along));  // from the hinge into the face
                // Comes out as the face's normal or its opposite, so the face lies in the x-z
                // plane of its node.
                const dvec3 y = glm::cross(z, x);
                frame.rotation = glm::normalize(glm::quat_cast(glm::dmat3(x, y, z)));
                // The origin must sit on the hinge line, so that turning the node leaves the hinge
                // in place. The middle of the edge is used.
                frame.offset = (placed_[a] + placed_[b]) / 2.0;
                face.hinge = forward ? std::array<int, 2>{a, b} : std::array<int, 2>{b, a};
                face.nodeName = "Fold-" + std::to_string(face.angle);
                face.parent = modelIndex[p];
                // The current size is the index this face gets when it is pushed at the end of the
                // round.
                model_.faces[face.parent].children.push_back(int(model_.faces.size()));
                const Motion& parent = closedFrame_[face.parent];
                // For a unit quaternion the conjugate is the inverse, so this leads from the
                // root's frame into the parent's.
                const dquat toParent = glm::conjugate(parent.rotation);
                face.localRotation = ToFloat(toParent * frame.rotation);
                face.localPosition = ToFloat(toParent * (frame.offset - parent.offset));
            }
            const dquat toNode = glm::conjugate(frame.rotation);
            for (int v : solid_.faces[f].vertices) {
                // The corners keep the order of the solid's face, so the triangle indices found
                // below from the projected corners also fit this list.
                face.polygon.push_back(ToFloat(toNode * (placed_[v] - frame.offset)));
                face.polygonVertices.push_back(v);
            }
            face.normal = ToFloat(glm::normalize(toNode * normals_[f]));
            // Projected about the outward normal, so the triangles are wound counter-clockwise
            // seen from outside.
            const std::vector<dvec2> flat = ProjectToPlane(Corners(f, placed_), normals_[f]);
            face.triangles = TriangulatePolygon(flat);
            modelIndex[f] = int(model_.faces.size());
            closedFrame_.push_back(frame);
            model_.faces.push_back(std::move(face));
        }
        return true;
    }

    // Lays the net flat with the exact angles and looks for faces on top of each other.
    bool CheckFlat() {
        const std::size_t n = model_.faces.size();
        std::vector<Motion> unfold(n);  // closed root coordinates -> flat root coordinates
        std::vector<std::vector<dvec2>> outlines(n);
        for (std::size_t i = 0; i < n; ++i) {
            const NetFace& face = model_.faces[i];
            if (face.parent >= 0) {
                const Motion& frame = closedFrame_[i];
                // The hinge axis in the closed solid's coordinates, as the unfolding motion is
                // applied to closed positions.
                const dvec3 z = frame.rotation * dvec3(0, 0, 1);
                Motion hinge;
                hinge.rotation = glm::angleAxis(face.trueAngle * kPi / 180.0, z);
                // Makes the turn go about the hinge line instead of the origin: R(p - o) + o
                // equals Rp + (o - Ro).
                hinge.offset = frame.offset - hinge.rotation * frame.offset;
                // The face's own hinge opens first, while everything is still closed, and then the
                // parent's whole motion carries it along. A cube's lid hanging on the front turns
                // 90 degrees about its own hinge and another 90 with the front.
                unfold[i] = unfold[face.parent].then(hinge);
            }
            for (int v : solid_.faces[face.solidFace].vertices) {
                const dvec3 p = unfold[i](placed_[v]);
                if (std::abs(p.y) > 1e-6)
                    return FailNet(face.label +
                                   " does not come to lie flat (this is a fault in the net builder)");
                // Height is dropped, since the flat net lies in the plane y = 0.
                outlines[i].emplace_back(p.x, p.z);
            }
        }
        // Each pair is tested once. A face and its parent share their hinge edge, which
        // PolygonsOverlap does not count because it has no width.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = i + 1; k < n; ++k)
                if (PolygonsOverlap(outlines[i], outlines[k], kOverlapTolerance))
                    return FailNet(model_.faces[i].label + " and " + model_.faces[k].label +
                                   " overlap when the net is laid flat: hang one of them on another face");
        return true;
    }

    void BuildMeshes() {
        const float inset = kNetInsideOffset;
        for (NetFace& face : model_.faces) {
            MeshData& m = face.mesh;
            // Submesh 0 takes the outside and the rim, submesh 1 the inside, so the two can be
            // drawn with different materials.
            m.submeshIndices.assign(2, {});
            const Vec3 n = face.normal;
            const std::size_t count = face.polygon.size();
            // Adds a vertex and returns its index. Outside, rim and inside do not share vertices,
            // because their normals differ at the same corner. A square face gets 4 + 16 + 4 = 24
            // vertices.
            auto add = [&m](Vec3 p, Vec3 normal) {
                m.positions.push_back(p);
                m.normals.push_back(normal);
                m.uvs.emplace_back(p.x, p.z);  // the face lies in its node's x-z plane
                return std::uint32_t(m.positions.size() - 1);
            };
            // Outside: the polygon itself.
            const std::uint32_t outside = std::uint32_t(m.positions.size());
            for (const Vec3& p : face.polygon) add(p, n);
            for (std::uint32_t t : face.triangles) m.submeshIndices[0].push_back(outside + t);
            // The card's rim, one quad per edge between the outside and the inside.
            for (std::size_t i = 0; i < count; ++i) {
                const Vec3 a = face.polygon[i], b = face.polygon[(i + 1) % count];
                // The outline is counter-clockwise about n, so the edge direction crossed with n
                // points away from the face.
                const Vec3 out = glm::normalize(glm::cross(b - a, n));
                // In this order the quad's two triangles are wound counter-clockwise seen along
                // the rim's outward normal.
                const std::uint32_t q0 = add(a, out), q1 = add(a - n * inset, out),
                                    q2 = add(b - n * inset, out), q3 = add(b, out);
                m.submeshIndices[0].insert(m.submeshIndices[0].end(), {q0, q1, q2, q0, q2, q3});
            }
            // Inside: the polygon moved in, facing in.
            const std::uint32_t inside = std::uint32_t(m.positions.size());
            for (const Vec3& p : face.polygon) add(p - n * inset, -n);
            // The second and third corners are swapped to reverse the winding, so that it agrees
            // with the normal -n.
            for (std::size_t t = 0; t + 2 < face.triangles.size(); t += 3)
                m.submeshIndices[1].insert(m.submeshIndices[1].end(),
                                           {inside + face.triangles[t], inside + face.triangles[t + 2],
                                            inside + face.triangles[t + 1]});
        }
    }

    // Makes one convex shape from the solid in its closed pose, in the root's frame; hollows of a
    // concave solid are filled. Corners are repeated per hull face to give it a flat normal, so a
    // cube has 24 vertices and 12 triangles.
    void BuildCollider() {
        MeshData& m = model_.collider;
        m.submeshIndices.assign(1, {});
        for (const std::vector<int>& hullFace : ConvexHullFaces(placed_)) {
            std::vector<dvec3> corners;
            for (int v : hullFace) corners.push_back(placed_[v]);
            const Vec3 n = ToFloat(glm::normalize(PolygonNormal(corners)));
            const std::uint32_t first = std::uint32_t(m.positions.size());
            for (const dvec3& c : corners) {
                m.positions.push_back(ToFloat(c));
                m.normals.push_back(n);
                m.uvs.emplace_back(0, 0);
            }
            // A fan from the first corner is enough, as a hull face is convex, and it keeps the
            // outward winding.
            for (std::uint32_t k = 1; k + 1 < hullFace.size(); ++k)
                m.submeshIndices[0].insert(m.submeshIndices[0].end(), {first, first + k, first + k + 1});
        }
    }
};

}  // namespace

// Exceptions derived from std::exception, such as a failed allocation, become a message, so a
// caller sees them as an ordinary failed build. `error` may be null.
std::optional<NetModel> BuildNetModel(const NetDefinition& definition, std::string* error) {
    try {
        return Builder(definition, error).Run();
    } catch (const std::exception& e) {
        if (error) *error = definition.file + ": cannot build the net: " + e.what();
        return std::nullopt;
    }
}

std::optional<NetModel> LoadNetModel(const std::string& path, std::string* error) {
    // Reading and building report through the same `error`, so the caller need not know which of
    // the two failed.
    auto definition = LoadNetFile(path, error);
    if (!definition) return std::nullopt;
    return BuildNetModel(*definition, error);
}

// Poses in the root's frame, with one turn per model face in the order of `model.faces`. A turn
// also moves everything that hangs on the face, because children build on their parent's finished
// pose.
std::vector<NetFacePose> NetFacePoses(const NetModel& model, std::span<const float> turns) {
    std::vector<NetFacePose> poses(model.faces.size());
    for (std::size_t i = 0; i < model.faces.size(); ++i) {
        const NetFace& face = model.faces[i];
        // The base has no parent and keeps its local pose. A parent that does not come earlier in
        // the list would have no pose yet, so such a face is treated the same way.
        if (face.parent < 0 || std::size_t(face.parent) >= i) {
            poses[i] = {face.localPosition, face.localRotation};
            continue;
        }
        // Faces beyond the end of `turns` stay closed, so an empty span gives the closed solid.
        const float turn = i < turns.size() ? turns[i] : 0.0f;
        const NetFacePose& parent = poses[face.parent];
        // The turn does not enter the position, because the node's origin lies on the hinge.
        poses[i].position = parent.ToRoot(face.localPosition);
        poses[i].rotation = parent.rotation * RotateAboutLocalZ(face.localRotation, turn);
    }
    return poses;
}

std::vector<std::vector<Vec3>> NetFacePolygons(const NetModel& model, std::span<const float> turns) {
    const std::vector<NetFacePose> poses = NetFacePoses(model, turns);
    std::vector<std::vector<Vec3>> out(model.faces.size());
    // The polygons are stored in node coordinates, so a pose is all it takes to bring them into
    // the root's frame.
    for (std::size_t i = 0; i < model.faces.size(); ++i)
        for (const Vec3& p : model.faces[i].polygon) out[i].push_back(poses[i].ToRoot(p));
    return out;
}

std::vector<float> NetFlatTurns(const NetModel& model, bool exact) {
    std::vector<float> turns;
    for (const NetFace& face : model.faces)
        turns.push_back(face.parent < 0 ? 0.0f : exact ? float(face.trueAngle) : float(face.angle));
    return turns;
}

}  // namespace nf
