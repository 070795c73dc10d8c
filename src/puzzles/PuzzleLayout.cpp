/*
 * Works out where each shape of a puzzle stands and reports buildings that would not hold or do
 * not suit their level. LayOutPuzzle first resolves the nets through a NetModelLookup, then places
 * the shapes from the bottom up, compares the pieces with each other, and finally runs
 * CheckCurriculum. The order matters: a shape reads the position, height and flat top of those
 * placed before it, and the later checks index the layout and the Puzzle in parallel. Numbers are
 * in net-file units; PuzzleScene.cpp scales them afterwards.
 */
#include "puzzles/PuzzleLayout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "common/geometry/Geometry.h"
#include "folding/net/NetModel.h"

namespace nf {

namespace {

// Height slack for two questions: which corners belong to a solid's top, and whether several
// supports are equally high.
constexpr float kFlatTolerance = 1e-4f;
constexpr float kSameVertex = 1e-3f;

// Writes the same path form as Field in Puzzle.cpp, so messages from both stages point into the
// file alike.
std::string ShapeField(std::size_t i, const char* key = nullptr) {
    std::string f = "shapes[" + std::to_string(i) + "]";
    return key ? f + "." + key : f;
}

// An underscore becomes a space and capitalises the next letter: "roof_prism" gives "Roof Prism".
std::string Pretty(const std::string& solid) {
    std::string out;
    bool start = true;
    for (char c : solid) {
        if (c == '_') {
            out += ' ';
            start = true;
        } else {
            out += start ? char(std::toupper((unsigned char)c)) : c;
            start = false;
        }
    }
    return out;
}

Quat Yaw(float degrees) { return glm::angleAxis(degrees * kDegToRad, Vec3(0, 1, 0)); }

// Shoelace formula, with the last corner joined back to the first. The absolute value makes the
// winding irrelevant: the unit square sums to 2 or -2 and gives 1 either way.
float Area(const std::vector<Vec2>& hull) {
    float a = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Vec2 p = hull[i], q = hull[(i + 1) % hull.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::abs(a) * 0.5f;
}

// Inside or on the edge of a counter-clockwise convex polygon, with a little slack for rounding.
bool Inside(const std::vector<Vec2>& hull, Vec2 p) {
    if (hull.size() < 3) return false;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        const float len = glm::length(b - a);
        // Dividing by the edge length turns the cross product into a distance, so the slack is
        // 0.001 units for long and short edges alike. A zero-length edge is skipped rather than
        // divided by.
        if (len > 0 && Cross(a, b, p) / len < -1e-3f) return false;
    }
    return true;
}

struct PieceGeometry {
    std::vector<Vec3> turned;  // the closed solid, turned, standing at the origin
    std::vector<Vec2> top;     // its flat top as a convex polygon (x, z); empty for a point or a ridge
};

PieceGeometry Geometry(const NetModel& model, float turn) {
    PieceGeometry g;
    const Quat r = Yaw(turn);
    float height = 0;
    // Turning about the upright axis leaves y alone, so the height can come from the unturned
    // corners.
    for (const Vec3& v : model.vertices) {
        g.turned.push_back(r * v);
        height = std::max(height, v.y);
    }
    // A cube has four corners at the top and their hull is a square. A pyramid's apex leaves one
    // point and a ridge two, too few for an area, so g.top stays empty.
    std::vector<Vec2> top;
    for (const Vec3& v : g.turned)
        if (v.y > height - kFlatTolerance) top.push_back({v.x, v.z});
    std::vector<Vec2> hull = ConvexHull(top);
    if (hull.size() >= 3 && Area(hull) > 1e-3f) g.top = std::move(hull);
    return g;
}

// Turning the shape changes nothing a child can see when every corner lands on a corner.
bool TurnIsInvisible(const NetModel& model, float turn) {
    // Brings negative angles into range too: -90 stays -90 after the first fmod, then becomes 270.
    // Anything within half a degree of a full turn counts as no turn.
    const float t = std::fmod(std::fmod(turn, 360.0f) + 360.0f, 360.0f);
    if (t < 0.5f || t > 359.5f) return true;
    const Quat r = Yaw(turn);
    for (const Vec3& v : model.vertices) {
        const Vec3 w = r * v;
        // A cube centred on the axis passes at 90 degrees, where each corner lands on its
        // neighbour, but not at 45, where the corners point out past the old faces.
        const bool matched = std::any_of(model.vertices.begin(), model.vertices.end(),
                                         [&](const Vec3& u) { return glm::length(u - w) < kSameVertex; });
        if (!matched) return false;
    }
    return true;
}

// Looks at the angle alone: 360 is no turn and -90 is one. Whether the solid looks different is
// left to TurnIsInvisible.
bool Turned(float turn) {
    const float t = std::fmod(std::fmod(turn, 360.0f) + 360.0f, 360.0f);
    return t > 0.5f && t < 359.5f;
}

// Holds the puzzle to the rule of its level. It expects at least one placed shape and the same
// indices in layout.shapes as in p.shapes, which LayOutPuzzle ensures by returning early when a
// net is missing.
void CheckCurriculum(const Puzzle& p, const PuzzleLayout& layout, PuzzleReport& report) {
    const std::size_t needed = p.shapes.size(), distractors = p.distractors.size();
    const std::string where = "level " + std::to_string(p.level);
    auto visiblyTurned = [&](std::size_t i) {
        return Turned(p.shapes[i].turn) && !TurnIsInvisible(*layout.shapes[i].model, p.shapes[i].turn);
    };
    switch (p.level) {
        // The solid is tested, not the net's name, so different nets that fold into a cube all
        // qualify.
        case 1:
            if (!p.isSingleNet() || layout.shapes[0].model->solidName != "cube")
                report.Add("shapes", where + " folds one cube net at a time, with no distractors");
            break;
        case 2:
            if (!p.isSingleNet() || layout.shapes[0].model->solidName == "cube")
                report.Add("shapes",
                           where + " folds one net of a solid other than the cube, with no distractors");
            break;
        case 3:
            if (needed != 2 || distractors != 0)
                report.Add("shapes", where + " builds two shapes, with no distractors");
            break;
        case 4:
            // The count is tested first, so shape 2 exists when its turn is examined.
            if (needed != 3 || distractors != 0)
                report.Add("shapes", where + " builds three shapes, with no distractors");
            else if (!visiblyTurned(2))
                report.Add(ShapeField(2, "turn"),
                           where + " asks the child to turn the top shape: give it a turn that shows");
            break;
        case 5:
            if (needed != 3 || distractors != 0) {
                report.Add("shapes", where + " builds three shapes, with no distractors");
            } else if (!visiblyTurned(1) && !visiblyTurned(2)) {
                report.Add(
                    "shapes",
                    where +
                        " asks the child to turn shapes on the stack: turn at least one above the bottom");
            }
            break;
        case 6:
            if (needed != 1 || distractors == 0)
                report.Add(
                    "shapes",
                    where + " shows one shape among distractor nets: one shape and at least one distractor");
            break;
        case 7:
            if (needed < 2 || distractors == 0)
                report.Add(
                    "shapes",
                    where + " builds with a distractor: two or more shapes and at least one distractor");
            break;
        case 8:
            // ParsePuzzle allows four nets in all, so three shapes and one distractor is the only
            // mix that meets both limits.
            if (needed < 3 || distractors == 0)
                report.Add("shapes",
                           where + " builds the biggest buildings: three or more shapes and a distractor");
            break;
        default:
            break;
    }
}

}  // namespace

NetModelLookup NetFolderLookup(const std::string& folder) {
    // Held by shared_ptr because a std::function can be copied: the copies then share one cache,
    // which lives as long as the last of them.
    auto cache = std::make_shared<std::map<std::string, std::shared_ptr<const NetModel>>>();
    return [folder, cache](const std::string& name, std::string& error) -> std::shared_ptr<const NetModel> {
        if (auto it = cache->find(name); it != cache->end()) return it->second;
        // Only letters, digits, _ and - pass, so a name cannot hold a path separator or a dot and
        // lead out of the folder.
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum((unsigned char)c) || c == '_' || c == '-';
        });
        if (!plain) {
            error = "a net is named by its file in the nets folder, such as \"cube_cross\"";
            return nullptr;
        }
        const std::string path = (std::filesystem::path(folder) / (name + ".json")).string();
        if (!std::filesystem::exists(path)) {
            error = "no net called \"" + name + "\" (looked for " + path + ")";
            return nullptr;
        }
        auto model = LoadNetModel(path, &error);
        if (!model) return nullptr;
        // Only successes are stored, so a failed name is tried again and gives its error each
        // time. Pieces that use the same net share this model.
        auto shared = std::make_shared<const NetModel>(std::move(*model));
        (*cache)[name] = shared;
        return shared;
    };
}

std::optional<PuzzleLayout> LayOutPuzzle(const Puzzle& p, const NetModelLookup& nets, PuzzleReport& report) {
    // Errors already in the report are kept, so one report can gather parsing and layout mistakes.
    report.file = p.file;
    PuzzleLayout layout;
    // Counted over shapes and distractors together, because the names become object paths in the
    // scene and have to differ.
    std::map<std::string, int> nameCount;
    bool missing = false;
    auto place = [&](const PuzzlePiece& piece, const std::string& field) -> std::optional<PlacedPiece> {
        std::string error;
        auto model = nets(piece.net, error);
        if (!model) {
            report.Add(field, error);
            missing = true;
            return std::nullopt;
        }
        PlacedPiece placed;
        placed.model = model;
        const std::string pretty = Pretty(model->solidName);
        const int n = ++nameCount[pretty];
        placed.name = n == 1 ? pretty : pretty + " " + std::to_string(n);
        placed.turn = piece.turn;
        for (const Vec3& v : model->vertices) placed.height = std::max(placed.height, v.y);
        const auto flat = NetFacePolygons(*model, NetFlatTurns(*model));
        placed.flatMin = {1e9f, 1e9f};
        placed.flatMax = {-1e9f, -1e9f};
        for (const auto& polygon : flat)
            for (const Vec3& v : polygon) {
                placed.flatMin = glm::min(placed.flatMin, Vec2(v.x, v.z));
                placed.flatMax = glm::max(placed.flatMax, Vec2(v.x, v.z));
            }
        return placed;
    };
    for (std::size_t i = 0; i < p.shapes.size(); ++i)
        if (auto placed = place(p.shapes[i], ShapeField(i, "net")))
            layout.shapes.push_back(std::move(*placed));
    for (std::size_t i = 0; i < p.distractors.size(); ++i)
        if (auto placed = place(p.distractors[i], "distractors[" + std::to_string(i) + "].net"))
            layout.distractors.push_back(std::move(*placed));
    // Both lists are looked up before giving up, so one run names all the missing nets. Going on
    // without one would shift the indices that "on" and the checks below use.
    if (missing || layout.shapes.empty()) return std::nullopt;

    // Stand the shapes up in building order.
    std::vector<PieceGeometry> geometry;
    for (std::size_t i = 0; i < layout.shapes.size(); ++i) {
        PlacedPiece& s = layout.shapes[i];
        const PuzzlePiece& piece = p.shapes[i];
        geometry.push_back(Geometry(*s.model, s.turn));
        float y = 0;
        Vec2 xz = piece.at;
        if (!piece.on.empty()) {
            Vec2 centres{0, 0};
            for (int k : piece.on) {
                // The highest top among the supports sets this shape's floor. Tops at 1 and 2 give
                // 2; the support at 1 is then reported as lower and adds nothing to the support
                // area.
                y = std::max(y,
                             layout.shapes[std::size_t(k)].position.y + layout.shapes[std::size_t(k)].height);
                centres +=
                    Vec2(layout.shapes[std::size_t(k)].position.x, layout.shapes[std::size_t(k)].position.z);
            }
            // Without "at" the shape goes to the average of its supports' centres: x of 0 and 2
            // gives 1.
            if (!piece.atGiven) xz = centres / float(piece.on.size());
            std::vector<Vec2> support;
            for (int k : piece.on) {
                const PlacedPiece& below = layout.shapes[std::size_t(k)];
                const float top = below.position.y + below.height;
                if (top < y - kFlatTolerance) {
                    report.Add(ShapeField(i, "on"),
                               "shape " + std::to_string(k) +
                                   " is lower than the others it is said to carry, so shape " +
                                   std::to_string(i) + " does not rest on it");
                    continue;
                }
                if (geometry[std::size_t(k)].top.empty()) {
                    report.Add(ShapeField(i, "on"), "shape " + std::to_string(k) + " (" + below.name +
                                                        ") has no flat top for a shape to stand on");
                    continue;
                }
                for (Vec2 q : geometry[std::size_t(k)].top)
                    support.push_back(q + Vec2(below.position.x, below.position.z));
            }
            // The hull spans the gap between separate supports, so a shape may bridge two towers
            // as long as its middle lies between them. An empty support has already been reported
            // above and needs no second message.
            if (!support.empty() && !Inside(ConvexHull(support), xz))
                report.Add(ShapeField(i, piece.atGiven ? "at" : "on"),
                           "shape " + std::to_string(i) + " (" + s.name +
                               ") would topple: its middle is not over what carries it");
        }
        s.position = {xz.x, y, xz.y};
        s.boundsMin = Vec3(1e9f);
        s.boundsMax = Vec3(-1e9f);
        for (const Vec3& v : geometry.back().turned) {
            s.boundsMin = glm::min(s.boundsMin, v + s.position);
            s.boundsMax = glm::max(s.boundsMax, v + s.position);
        }
    }
    // Compares axis-aligned boxes, not the solids. An overlap has to exceed 0.001 on all three
    // axes, so a cube from y 1 to 2 resting on one from 0 to 1 has a d.y of 0 and passes.
    for (std::size_t i = 0; i < layout.shapes.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            const Vec3 lo = glm::max(layout.shapes[i].boundsMin, layout.shapes[k].boundsMin);
            const Vec3 hi = glm::min(layout.shapes[i].boundsMax, layout.shapes[k].boundsMax);
            const Vec3 d = hi - lo;
            if (d.x > 1e-3f && d.y > 1e-3f && d.z > 1e-3f)
                report.Add(ShapeField(i), "shape " + std::to_string(i) + " (" + layout.shapes[i].name +
                                              ") passes through shape " + std::to_string(k) + " (" +
                                              layout.shapes[k].name + ")");
        }
    }
    // Covers the needed shapes only; the distractors are placed beside this box afterwards.
    layout.buildingMin = Vec3(1e9f);
    layout.buildingMax = Vec3(-1e9f);
    for (const PlacedPiece& s : layout.shapes) {
        layout.buildingMin = glm::min(layout.buildingMin, s.boundsMin);
        layout.buildingMax = glm::max(layout.buildingMax, s.boundsMax);
    }

    // A shape the child must turn on the stack has to look different before the turn. The bottom shape
    // (and every shape in the third level) turns into place by itself when it is folded.
    for (std::size_t i = 1; i < layout.shapes.size() && p.level != 3; ++i) {
        if (Turned(p.shapes[i].turn) && TurnIsInvisible(*layout.shapes[i].model, p.shapes[i].turn))
            report.Add(ShapeField(i, "turn"),
                       "turning a " + layout.shapes[i].name + " by " +
                           std::to_string(int(std::lround(p.shapes[i].turn))) +
                           " degrees changes nothing a child can see, yet the stack would ask for it");
    }
    // Nets in a puzzle with distractors start grey, so a distractor must fold into another solid.
    for (std::size_t d = 0; d < layout.distractors.size(); ++d) {
        for (std::size_t i = 0; i < layout.shapes.size(); ++i) {
            if (layout.distractors[d].model->solidName == layout.shapes[i].model->solidName) {
                report.Add("distractors[" + std::to_string(d) + "].net",
                           "folds into a " + layout.shapes[i].name + " like shape " + std::to_string(i) +
                               ": while the nets are grey the child cannot tell them apart");
                break;
            }
        }
    }
    // Distractors wait beside the building, on the ground.
    float x = layout.buildingMax.x + 1.0f;
    // Each one is shifted so that its left edge lands on x. If the building ends at 0.5, x is 1.5;
    // a distractor reaching from -0.5 to 0.5 then stands at 2.0, and the next starts at 3.0.
    for (PlacedPiece& d : layout.distractors) {
        Vec3 lo(1e9f), hi(-1e9f);
        for (const Vec3& v : d.model->vertices) {
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
        d.position = {x - lo.x, 0, 0};
        d.boundsMin = lo + d.position;
        d.boundsMax = hi + d.position;
        d.height = hi.y;
        x = d.boundsMax.x + 0.5f;
    }
    CheckCurriculum(p, layout, report);
    // Failed checks do not hold the layout back, so the report has to be read to know whether it
    // is usable.
    return layout;
}

}  // namespace nf
