/*
 * Checks sound nets all the way from file to folded model. A parameterised suite loads the shipped
 * nets and one concave fixture, and tests the closed pose, face frames, flat layout, card meshes
 * and collider of each. Separate tests look at the catalogue as a whole, the direction in which a
 * face unfolds, and a solid written away from the origin. Expected values come from the definition
 * or from plain geometry worked out by the helpers at the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "folding/net/NetGeometry.h"
#include "folding/net/NetModel.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

const std::string kNetDir = std::string(NETFOLD_ASSET_DIR) + "/nets";
const std::string kFixtureDir = std::string(NETFOLD_TEST_DIR) + "/folding/net/fixtures";

// A directory that cannot be opened sets `ec` and yields an empty list rather than an exception.
// Subdirectories are not entered. Directory order is unspecified, so sorting keeps the order of
// the tests steady.
std::vector<std::string> NetFiles(const std::string& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The shipped nets, and the sound fixture nets that reach what the shipped ones do not (a concave
// solid with a fold into a notch).
std::vector<std::string> SoundNets() {
    std::vector<std::string> files = NetFiles(kNetDir);
    files.push_back(kFixtureDir + "/ell_steps.json");
    return files;
}

// rfind with start 0 can match only at the very beginning, so this is a prefix test.
bool Shipped(const std::string& file) { return file.rfind(kNetDir, 0) == 0; }

double Dist(Vec3 a, Vec3 b) { return glm::length(a - b); }

// The polygon needs a non-zero area: normalising a zero vector gives NaN, and a check against NaN
// fails.
Vec3 Normal(const std::vector<Vec3>& polygon) {
    std::vector<glm::dvec3> d(polygon.begin(), polygon.end());
    return Vec3(glm::normalize(PolygonNormal(d)));
}

double AngleDegrees(Vec3 a, Vec3 b) {
    const glm::dvec3 x = a, y = b;
    // atan2 of cross and dot needs no unit vectors and stays accurate near 0 and 180 degrees,
    // where acos loses digits. For (1, 0, 0) and (0, 2, 0) it is atan2(2, 0), which is 90 degrees.
    // The result has no sign.
    return std::atan2(glm::length(glm::cross(x, y)), glm::dot(x, y)) * 180 / kPi;
}

// Every edge of the polygons is shared by exactly two of them, running opposite ways, and corners meet
// only where the solid has a vertex. Corners are matched by position, as a player would see them.
void ExpectClosedSurface(const std::vector<std::vector<Vec3>>& polygons, std::size_t vertexCount,
                         const std::string& what) {
    std::vector<Vec3> points;
    // Numbers each distinct position, adding it to `points` the first time. Corners closer than
    // 1e-4 count as one, which absorbs float error between faces that reach a vertex over
    // different hinges.
    auto id = [&points](Vec3 p) {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (Dist(points[i], p) < 1e-4) return int(i);
        points.push_back(p);
        return int(points.size() - 1);
    };
    std::map<std::pair<int, int>, int> directed;
    for (const auto& poly : polygons)
        for (std::size_t i = 0; i < poly.size(); ++i)
            ++directed[{id(poly[i]), id(poly[(i + 1) % poly.size()])}];
    // More points than vertices means corners that should meet are apart; fewer means different
    // vertices have fallen together.
    EXPECT_EQ(points.size(), vertexCount) << what;
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << what << ": edge " << edge.first << "-" << edge.second
                            << " runs the same way twice";
        EXPECT_EQ(directed.count({edge.second, edge.first}), 1u)
            << what << ": edge " << edge.first << "-" << edge.second << " has one face";
    }
}

// Adds the signed tetrahedra between the origin and a fan of each polygon, so a closed surface
// wound outward gives a positive result. For a unit cube centred on the ground the bottom adds 0,
// the top 1/3 and each side 1/6, which makes 1.
double Volume(const std::vector<std::vector<Vec3>>& polygons, Vec3* centroid = nullptr) {
    double volume = 0;
    glm::dvec3 c(0);
    for (const auto& p : polygons)
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
            const glm::dvec3 a = p[0], b = p[i], d = p[i + 1];
            const double v = glm::dot(a, glm::cross(b, d)) / 6;
            volume += v;
            // A tetrahedron's centroid is the mean of its four corners. The fourth is the origin,
            // which adds nothing to the sum but still counts in the 4.
            c += v * (a + b + d) / 4.0;
        }
    if (centroid) *centroid = Vec3(c / volume);
    return volume;
}

class SoundNetTest : public ::testing::TestWithParam<std::string> {
  protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use both members
    // unchecked. The definition is kept so that the model can be compared with what the file says.
    void SetUp() override {
        std::string error;
        auto definition = LoadNetFile(GetParam(), &error);
        ASSERT_TRUE(definition) << error;
        definition_ = *definition;
        auto model = BuildNetModel(definition_, &error);
        ASSERT_TRUE(model) << error;
        model_ = *model;
    }
    NetDefinition definition_;
    NetModel model_;
};

TEST_P(SoundNetTest, ClosedPoseIsTheSolidOnTheGround) {
    const auto closed = NetFacePolygons(model_);
    ASSERT_EQ(closed.size(), definition_.solid.faces.size());
    for (std::size_t i = 0; i < closed.size(); ++i) {
        const NetFace& face = model_.faces[i];
        // Model faces are ordered parents first, which need not be the solid's order, so solidFace
        // leads back to the file's face. The order of corners within a face must be the same in
        // both.
        const auto& corners = definition_.solid.faces[face.solidFace].vertices;
        ASSERT_EQ(closed[i].size(), corners.size());
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const Vec3 file = Vec3(definition_.solid.vertices[corners[k]]);
            const Vec3 expected = model_.placementRotation * file + model_.placementOffset;
            EXPECT_LT(Dist(closed[i][k], expected), 1e-4) << face.label << " corner " << k;
        }
    }
    // The shipped solids are written where they stand, so the file is exactly what the player sees.
    if (Shipped(GetParam())) {
        // q and -q are the same rotation, so the sign of the dot product is dropped. The limit
        // corresponds to a turn of about 0.16 degrees.
        EXPECT_GT(std::abs(glm::dot(model_.placementRotation, kIdentityRotation)), 0.999999f);
        EXPECT_LT(glm::length(model_.placementOffset), 1e-5f);
    }
    for (const Vec3& p : closed[0]) EXPECT_NEAR(p.y, 0, 1e-5) << "the base is on the ground";
    EXPECT_LT(AngleDegrees(Normal(closed[0]), {0, -1, 0}), 1e-3);
    for (const Vec3& v : model_.vertices) EXPECT_GT(v.y, -1e-5f);
    Vec3 centroid;
    EXPECT_GT(Volume(closed, &centroid), 0);
    // It is the centroid of the volume that must stand over the origin. For a lopsided solid that
    // is not the middle of its bounding box.
    EXPECT_NEAR(centroid.x, 0, 1e-4);
    EXPECT_NEAR(centroid.z, 0, 1e-4);
    ExpectClosedSurface(closed, definition_.solid.vertices.size(), "closed pose");
}

TEST_P(SoundNetTest, FaceFramesFollowTheHingeConvention) {
    const auto poses = NetFacePoses(model_);
    ASSERT_EQ(model_.faces[0].nodeName, "Base");
    EXPECT_EQ(model_.faces[0].parent, -1);
    for (std::size_t i = 1; i < model_.faces.size(); ++i) {
        const NetFace& face = model_.faces[i];
        ASSERT_GE(face.parent, 0);
        ASSERT_LT(face.parent, int(i)) << "parents come first";
        EXPECT_EQ(face.nodeName, "Fold-" + std::to_string(face.angle));
        // The name carries the rounded angle: a true angle of 109.47 gives 109 and "Fold-109". An
        // angle of 0 or 180 would put two neighbours in one plane or fold them onto each other, so
        // the range stops short of both.
        EXPECT_EQ(face.angle, int(std::lround(face.trueAngle)));
        EXPECT_GE(face.angle, 1);
        EXPECT_LE(face.angle, 179);
        const auto& siblings = model_.faces[face.parent].children;
        EXPECT_NE(std::find(siblings.begin(), siblings.end(), int(i)), siblings.end());
        // Origin on the hinge, local z along it from hinge[0] to hinge[1].
        const Vec3 a = model_.vertices[face.hinge[0]], b = model_.vertices[face.hinge[1]];
        EXPECT_LT(Dist(poses[i].position, (a + b) * 0.5f), 1e-4) << face.label;
        EXPECT_LT(AngleDegrees(poses[i].rotation * Vec3(0, 0, 1), b - a), 1e-3) << face.label;
        // The face lies in its local x-z plane, on the +x side of the hinge.
        for (const Vec3& p : face.polygon) {
            EXPECT_NEAR(p.y, 0, 1e-5) << face.label;
            // Corners on the hinge itself have x = 0, so the limit sits slightly below zero.
            EXPECT_GT(p.x, -1e-5) << face.label;
        }
        EXPECT_NEAR(std::abs(face.normal.y), 1, 1e-5) << face.label;
    }
}

TEST_P(SoundNetTest, NamedAnglesLayTheNetFlatWithoutOverlaps) {
    const auto exact = NetFacePolygons(model_, NetFlatTurns(model_, /*exact*/ true));
    for (std::size_t i = 0; i < exact.size(); ++i)
        for (const Vec3& p : exact[i]) EXPECT_NEAR(p.y, 0, 1e-4) << model_.faces[i].label << " (true angles)";

    const auto flat = NetFacePolygons(model_, NetFlatTurns(model_));
    // Rounding leaves each fold less than a degree from flat; where nothing is rounded the net is flat.
    std::vector<double> slack(model_.faces.size(), 0);
    for (std::size_t i = 1; i < model_.faces.size(); ++i) {
        const NetFace& face = model_.faces[i];
        const double rounding = std::abs(face.trueAngle - face.angle);
        EXPECT_LT(rounding, 1.0);
        // Errors add up along the chain of folds: two folds rounded by 0.47 each may tilt a face
        // by up to 0.94 degrees. The parent's slack is already final, because parents come first.
        slack[i] = slack[face.parent] + rounding;
        EXPECT_LT(AngleDegrees(Normal(flat[i]), Normal(flat[face.parent])), rounding + 1e-3) << face.label;
    }
    for (std::size_t i = 0; i < flat.size(); ++i) {
        EXPECT_LT(AngleDegrees(Normal(flat[i]), {0, -1, 0}), slack[i] + 1e-3) << model_.faces[i].label;
        // No fold between this face and the base was rounded, so its height can be held to the
        // strict limit.
        if (slack[i] < 1e-9) {
            for (const Vec3& p : flat[i]) EXPECT_NEAR(p.y, 0, 1e-4) << model_.faces[i].label;
        }
    }
    for (std::size_t i = 0; i < flat.size(); ++i)
        for (std::size_t k = i + 1; k < flat.size(); ++k) {
            std::vector<glm::dvec2> a, b;
            for (const Vec3& p : flat[i]) a.emplace_back(p.x, p.z);
            for (const Vec3& p : flat[k]) b.emplace_back(p.x, p.z);
            // Neighbours share an edge and rounded folds shift corners slightly, so a tolerance of
            // 1e-3 is passed to keep mere contact from counting.
            EXPECT_FALSE(PolygonsOverlap(a, b, 1e-3))
                << model_.faces[i].label << " and " << model_.faces[k].label;
        }
}

TEST_P(SoundNetTest, FaceMeshesAreCardsWithAnInside) {
    for (const NetFace& face : model_.faces) {
        const MeshData& m = face.mesh;
        // Submesh 0 is the outside of the card and submesh 1 the inside.
        ASSERT_EQ(m.submeshIndices.size(), 2u) << face.label;
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        std::vector<glm::dvec3> corners(face.polygon.begin(), face.polygon.end());
        const double area = glm::length(PolygonNormal(corners)) / 2;
        for (int sub = 0; sub < 2; ++sub) {
            const auto& idx = m.submeshIndices[sub];
            ASSERT_FALSE(idx.empty());
            ASSERT_EQ(idx.size() % 3, 0u);
            double facing = 0;  // area of the triangles facing along the card's outward (or inward) normal
            for (std::size_t t = 0; t < idx.size(); t += 3) {
                for (int k = 0; k < 3; ++k) ASSERT_LT(idx[t + k], m.positions.size());
                const Vec3 a = m.positions[idx[t]], b = m.positions[idx[t + 1]], c = m.positions[idx[t + 2]];
                const Vec3 n = glm::cross(b - a, c - a);
                // A triangle without area has no direction, so its winding cannot be tested.
                if (glm::length(n) < 1e-9f) continue;
                EXPECT_GT(glm::dot(n, m.normals[idx[t]]), 0)
                    << face.label << " submesh " << sub << " winding";
                const Vec3 side = sub == 0 ? face.normal : -face.normal;
                // Triangles more than about 2.6 degrees off the side's normal are left out of the
                // sum.
                if (glm::dot(glm::normalize(n), side) > 0.999f) facing += glm::length(n) / 2;
                const float depth =
                    glm::dot(a, face.normal);  // the polygon's plane passes through the origin
                if (sub == 1) {
                    EXPECT_NEAR(depth, -kNetInsideOffset, 1e-5) << face.label;
                }
            }
            // A gap in the side would make the sum too small, and a doubled triangle would make it
            // too large.
            EXPECT_NEAR(facing, area, 1e-4) << face.label << " submesh " << sub;
        }
    }
}

TEST_P(SoundNetTest, ColliderIsTheHullOfTheClosedSolid) {
    const MeshData& c = model_.collider;
    ASSERT_EQ(c.submeshIndices.size(), 1u);
    std::vector<std::vector<Vec3>> triangles;
    for (std::size_t t = 0; t + 2 < c.submeshIndices[0].size(); t += 3)
        triangles.push_back({c.positions[c.submeshIndices[0][t]], c.positions[c.submeshIndices[0][t + 1]],
                             c.positions[c.submeshIndices[0][t + 2]]});
    // With no triangles the loop below would pass without checking anything.
    ASSERT_FALSE(triangles.empty());
    for (const auto& tri : triangles) {
        const Vec3 n = glm::normalize(glm::cross(tri[1] - tri[0], tri[2] - tri[0]));
        for (const Vec3& v : model_.vertices)
            EXPECT_LT(glm::dot(v - tri[0], n), 1e-4f) << "a vertex sticks out";
    }
    // A hull contains its solid, so its volume cannot be smaller. For a concave solid it also
    // fills the notch, which is why equality is asked of the shipped solids alone.
    const double hull = Volume(triangles), solid = Volume(NetFacePolygons(model_));
    EXPECT_GE(hull, solid - 1e-4);
    if (Shipped(GetParam())) {
        EXPECT_NEAR(hull, solid, 1e-4) << "the shipped solids are convex";
    }
}

// googletest accepts only letters, digits and underscores here and needs unique names, so two
// files whose stems differ only in punctuation would clash. The cast matters because isalnum is
// undefined for negative char values.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).stem().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Nets, SoundNetTest, ::testing::ValuesIn(SoundNets()), TestName);

// The flat layout of a cube net as unit cells, the same for every turn and mirror image.
std::vector<std::pair<int, int>> CanonicalCells(const NetModel& model) {
    std::vector<std::pair<int, int>> cells;
    for (const auto& poly : NetFacePolygons(model, NetFlatTurns(model))) {
        Vec3 c(0);
        for (const Vec3& p : poly) c += p / float(poly.size());
        cells.emplace_back(int(std::lround(c.x)), int(std::lround(c.z)));
    }
    std::vector<std::pair<int, int>> best;
    // The three bits of s mirror x, mirror z and swap the axes, which gives the 8 symmetries of
    // the square grid. A row (0,0), (1,0) and a column (0,0), (0,1) both end as the column, the
    // smaller of the two when sorted.
    for (int s = 0; s < 8; ++s) {
        std::vector<std::pair<int, int>> t;
        for (auto [x, z] : cells) {
            if (s & 1) x = -x;
            if (s & 2) z = -z;
            if (s & 4) std::swap(x, z);
            t.emplace_back(x, z);
        }
        // Pairs compare by their first member first, so the smallest pair holds the smallest x.
        // Its z need not be the smallest, hence the separate scan.
        const int minX = std::min_element(t.begin(), t.end())->first;
        int minZ = t[0].second;
        for (auto& p : t) minZ = std::min(minZ, p.second);
        for (auto& p : t) p.first -= minX, p.second -= minZ;
        std::sort(t.begin(), t.end());
        if (best.empty() || t < best) best = t;
    }
    return best;
}

TEST(NetCatalogueTest, EveryShapeHasItsNets) {
    struct Want {
        const char* solid;
        int nets;
        // Sizes follow from edges of length 1: a regular hexagon measures 2 from corner to corner
        // and sqrt(3) = 1.7320508 between opposite sides.
        Vec3 size;  // x, y, z extent of the closed solid
    } wants[] = {
        {"cube", 11, {1, 1, 1}},
        {"cuboid_2x1x1", 2, {2, 1, 1}},
        {"cuboid_2x2x1", 2, {2, 1, 2}},
        {"cuboid_3x1x1", 2, {3, 1, 1}},
        {"triangular_prism", 1, {1, 0.8660254f, 1}},
        {"roof_prism", 1, {1, 0.5f, 1}},
        {"square_pyramid", 1, {1, 0.7071068f, 1}},
        {"tetrahedron", 1, {1, 0.8164966f, 0.8660254f}},
        {"pentagonal_prism", 2, {1.618034f, 1, 1.5388418f}},
        {"hexagonal_prism", 2, {2, 1, 1.7320508f}},
    };
    std::map<std::string, std::vector<NetModel>> bySolid;
    for (const std::string& file : NetFiles(kNetDir)) {
        std::string error;
        auto model = LoadNetModel(file, &error);
        ASSERT_TRUE(model) << error;
        bySolid[model->solidName].push_back(*model);
    }
    for (const Want& w : wants) {
        // operator[] makes an empty list for a solid without nets, so the count below fails
        // instead of the lookup.
        const auto& nets = bySolid[w.solid];
        EXPECT_GE(int(nets.size()), w.nets) << w.solid;
        for (const NetModel& m : nets) {
            Vec3 lo = m.vertices[0], hi = lo;
            for (const Vec3& v : m.vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
            EXPECT_LT(glm::length(hi - lo - w.size), 1e-4f) << m.name;
        }
    }
    // The eleven cube nets are eleven different shapes.
    std::set<std::vector<std::pair<int, int>>> shapes;
    for (const NetModel& m : bySolid["cube"])
        EXPECT_TRUE(shapes.insert(CanonicalCells(m)).second) << m.name << " repeats a net";
    // The cube has exactly eleven nets apart from turns and mirror images, so an extra cube file
    // would have to repeat one.
    EXPECT_EQ(shapes.size(), 11u);
}

TEST(NetModelTest, UnfoldingTurnsEachFaceOutAboutItsHinge) {
    std::string error;
    auto model = LoadNetModel(kNetDir + "/cube_cross.json", &error);
    ASSERT_TRUE(model) << error;
    // Turn only "front" (hanging on the base at z = -0.5): it swings down and out towards -z.
    std::size_t front = 0;
    for (std::size_t i = 0; i < model->faces.size(); ++i)
        if (model->faces[i].label == "face 2 \"front\"") front = i;
    // The search leaves 0 when the label is missing, and face 0 is the base, so this catches a
    // renamed face.
    ASSERT_GT(front, 0u);
    for (float turn : {45.0f, 90.0f}) {
        std::vector<float> turns(model->faces.size(), 0);
        turns[front] = turn;
        const auto polys = NetFacePolygons(*model, turns);
        float minZ = 1, maxY = 0;
        for (const Vec3& p : polys[front]) minZ = std::min(minZ, p.z), maxY = std::max(maxY, p.y);
        const float rad = turn * float(kPi) / 180;
        // The face is 1 high and its hinge lies at z = -0.5, y = 0. At 45 degrees its far edge is
        // at z = -1.207, y = 0.707; at 90 it lies on the ground at z = -1.5.
        EXPECT_NEAR(minZ, -0.5f - std::sin(rad), 1e-5) << turn;
        EXPECT_NEAR(maxY, std::cos(rad), 1e-5) << turn;
    }
}

TEST(NetModelTest, SolidsAreStoodOnTheirBaseAndCentred) {
    // A cube written off to one side, and a net based on its top: the model turns it over.
    const char* text = R"({
      "solid": {
        "vertices": [[2.5, 4, -2.5], [3.5, 4, -2.5], [3.5, 4, -1.5], [2.5, 4, -1.5],
                     [2.5, 5, -2.5], [3.5, 5, -2.5], [3.5, 5, -1.5], [2.5, 5, -1.5]],
        "faces": [ {"name": "bottom", "vertices": [0, 1, 2, 3]}, {"name": "top", "vertices": [4, 7, 6, 5]},
                   {"name": "front", "vertices": [0, 4, 5, 1]}, {"name": "back", "vertices": [2, 6, 7, 3]},
                   {"name": "left", "vertices": [0, 3, 7, 4]},
                   {"name": "right", "vertices": [1, 5, 6, 2]} ] },
      "base": "top",
      "tree": [ {"face": "front", "parent": "top"}, {"face": "back", "parent": "top"},
                {"face": "left", "parent": "top"}, {"face": "right", "parent": "top"},
                {"face": "bottom", "parent": "right"} ] })";
    std::string error;
    // The solid is written inline, so no lookup is needed and nullptr will do.
    auto definition = ParseNetDefinition(text, "upside_down.json", nullptr, &error);
    ASSERT_TRUE(definition) << error;
    auto model = BuildNetModel(*definition, &error);
    ASSERT_TRUE(model) << error;
    const auto closed = NetFacePolygons(*model);
    EXPECT_LT(AngleDegrees(Normal(closed[0]), {0, -1, 0}), 1e-3);
    Vec3 lo = model->vertices[0], hi = lo;
    for (const Vec3& v : model->vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
    // The base lay at y = 5 with its centre at (3, 5, -2). Turned over, it rests on y = 0 around
    // the origin, so x and z run from -0.5 to 0.5 and y from 0 to 1.
    EXPECT_LT(Dist(lo, {-0.5f, 0, -0.5f}), 1e-5);
    EXPECT_LT(Dist(hi, {0.5f, 1, 0.5f}), 1e-5);
    for (std::size_t i = 0; i < closed.size(); ++i)
        for (std::size_t k = 0; k < closed[i].size(); ++k) {
            // polygonVertices gives the file's vertex number for each corner, so one rotation and
            // offset must carry all the corners from file to model.
            const Vec3 file = Vec3(definition->solid.vertices[model->faces[i].polygonVertices[k]]);
            EXPECT_LT(Dist(closed[i][k], model->placementRotation * file + model->placementOffset), 1e-4);
        }
    for (const auto& poly : NetFacePolygons(*model, NetFlatTurns(*model)))
        for (const Vec3& p : poly) EXPECT_NEAR(p.y, 0, 1e-4);
}

}  // namespace
}  // namespace nf
