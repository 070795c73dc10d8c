#include "puzzles/PuzzleScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "folding/net/NetModel.h"

namespace nf {

namespace {

using json = nlohmann::ordered_json;

constexpr int kPreviewLayer = 20;

json Vec(Vec3 v) {
    auto r = [](float f) { return std::round(f * 1000.0f) / 1000.0f; };
    return json::array({r(v.x), r(v.y), r(v.z)});
}

float Number(const json& j, const char* key, float fallback) {
    return j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

Vec3 Point(const json& j, const char* key, Vec3 fallback) {
    if (!j.contains(key) || !j[key].is_array() || j[key].size() != 3) return fallback;
    return {j[key][0].get<float>(), j[key][1].get<float>(), j[key][2].get<float>()};
}

// The layout's numbers are in net-file units; the scene is built `scale` times larger.
PuzzleLayout Scaled(PuzzleLayout layout, float k) {
    auto scale = [k](PlacedPiece& p) {
        p.position *= k;
        p.height *= k;
        p.boundsMin *= k;
        p.boundsMax *= k;
        p.flatMin *= k;
        p.flatMax *= k;
    };
    for (auto& p : layout.shapes) scale(p);
    for (auto& p : layout.distractors) scale(p);
    layout.buildingMin *= k;
    layout.buildingMax *= k;
    return layout;
}

const std::string& ColorName(ShapeColors c) { return ShapeSettings::names()[std::size_t(c)]; }

// How much larger than its file every net of a puzzle is built (the frame's "scale"): a face then closes
// with a finger drag of about its own length (the fold turns 20 degrees per unit the finger rises).
float gScale = 1.0f;

// A net as a scene prefab, closed, in its colour.
json NetObject(const PlacedPiece& piece, ShapeColors color, Vec3 position) {
    json t = {{"position", Vec(position)}};
    if (gScale != 1.0f) t["scale"] = Vec(Vec3(gScale));
    return {{"prefab", "net:" + piece.model->name},
            {"name", piece.name},
            {"transform", t},
            {"components",
             json::array({{{"type", "Shape"}, {"shapeColor", ColorName(color)}, {"startUnfolded", false}}})}};
}

// A net to fold, turned on the table; it turns back as it glides into its finished pose.
json LyingNet(const PlacedPiece& piece, ShapeColors color, Vec3 position, float yaw) {
    json net = NetObject(piece, color, position);
    if (yaw != 0) net["transform"]["rotation"] = json::array({0, yaw, 0});
    return net;
}

json Place(const std::string& name, Vec3 position, float scale = 1.0f) {
    json t = {{"position", Vec(position)}};
    if (scale != 1.0f) t["scale"] = Vec(Vec3(scale));
    return {{"name", name}, {"transform", t}};
}

Quat CameraRotation(float pitch, float yaw) {
    return glm::angleAxis(yaw * kDegToRad, Vec3(0, 1, 0)) * glm::angleAxis(pitch * kDegToRad, Vec3(1, 0, 0));
}

}  // namespace

Vec3 FitCamera(Vec3 lo, Vec3 hi, float pitch, float yaw, float fieldOfView, float aspect, float margin) {
    const Quat q = CameraRotation(pitch, yaw);
    const Vec3 f = q * Vec3(0, 0, 1), r = q * Vec3(1, 0, 0), u = q * Vec3(0, 1, 0);
    const float tv = std::tan(fieldOfView * 0.5f * kDegToRad) / margin;
    const float th = tv * aspect;
    const Vec3 centre = (lo + hi) * 0.5f;
    float d = 0.5f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 c{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        const Vec3 rel = c - centre;
        d = std::max(d, std::abs(glm::dot(rel, u)) / tv - glm::dot(rel, f));
        d = std::max(d, std::abs(glm::dot(rel, r)) / th - glm::dot(rel, f));
    }
    return centre - f * d;
}

namespace {

// The preview picture: the finished building far from the table, drawn by its own camera into a corner.
void AddPreview(json& objects, const PuzzleLayout& layout, const std::vector<ShapeColors>& colors,
                const json& settings) {
    const Vec3 at = Point(settings, "position", {40, 0, 40});
    json preview = {{"name", "Preview"}, {"transform", {{"position", Vec(at)}}}, {"children", json::array()}};
    for (std::size_t i = 0; i < layout.shapes.size(); ++i) {
        json shape = NetObject(layout.shapes[i], colors[i], layout.shapes[i].position);
        shape["transform"]["rotation"] = json::array({0, layout.shapes[i].turn, 0});
        preview["children"].push_back(shape);
    }
    objects.push_back(preview);
    // The folding camera's framing puts the picture on a card in the top right corner and looks at it
    // from the stack's angle.
    objects.push_back(
        {{"name", "Preview Camera"},
         {"layer", kPreviewLayer},
         {"components", json::array({{{"type", "Camera"},
                                      {"fieldOfView", Number(settings, "fieldOfView", 30)},
                                      {"cullingMask", json::array({kPreviewLayer})},
                                      {"depth", 1},
                                      {"backgroundColor", json::array({1, 0.98, 0.92, 1})}}})}});
    objects.push_back(
        {{"name", "Preview Frame"},
         {"layer", 5},
         {"components",
          json::array({{{"type", "SlicedSprite"}, {"collection", "ui"}, {"sprite", "card-rim"}}})}});
}

// A net longer than it is wide is turned a quarter so its long side runs across the screen.
float LyingYaw(const PlacedPiece& piece) {
    const Vec2 size = piece.flatMax - piece.flatMin;
    return size.y > size.x * 1.05f ? 90.0f : 0.0f;
}

// The piece with its flat net's outline (on the table, x and z) turned by `yaw` degrees.
PlacedPiece TurnedFlat(PlacedPiece piece, float yaw) {
    if (yaw == 0) return piece;
    const Quat q = glm::angleAxis(yaw * kDegToRad, Vec3(0, 1, 0));
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 c : {piece.flatMin, piece.flatMax, Vec2(piece.flatMin.x, piece.flatMax.y),
                   Vec2(piece.flatMax.x, piece.flatMin.y)}) {
        const Vec3 t = q * Vec3(c.x, 0, c.y);
        lo = glm::min(lo, Vec2(t.x, t.z));
        hi = glm::max(hi, Vec2(t.x, t.z));
    }
    piece.flatMin = lo;
    piece.flatMax = hi;
    return piece;
}

json FoldingCamera(const json& settings, Vec3 lo, Vec3 hi, const std::string& root, bool building) {
    json camera = {{"type", "Camera"},
                   {"fieldOfView", Number(settings, "fieldOfView", 40)},
                   {"cullingMask", json::array({8})}};
    if (settings.contains("backgroundColor")) camera["backgroundColor"] = settings["backgroundColor"];
    // Placed for the screen's shape when the puzzle starts, round everything that must be in view.
    const float margin = Number(settings, "margin", 0.5f) * gScale;
    json framing = {{"type", "PuzzleFraming"},
                    {"pitch", Number(settings, "pitch", 56)},
                    {"area", json::array({lo.x - margin, lo.z - margin, hi.x + margin, hi.z + margin})},
                    {"areaHeight", hi.y},
                    {"previewCamera", "Preview Camera"},
                    {"preview", "Preview"},
                    {"previewFrame", "Preview Frame"}};
    if (building) {
        // The library column keeps to the left edge of a wide screen; the stack stays beside the folding
        // place, where the whole building stays in view.
        framing["spread"] = json::array({root + "/Places/Library"});
        framing["slotSize"] = Number(settings, "slotSize", 1.5f) * gScale;
    }
    return {{"name", "Folding Camera"},
            {"tag", "FoldingCamera"},
            {"layer", 8},
            {"components", json::array({camera, framing})}};
}

json SingleNetRoot(const Puzzle& p, const PlacedPiece& piece, const json& layout, Vec3& lo, Vec3& hi) {
    const std::string root = p.sceneName();
    const Vec2 size = piece.flatMax - piece.flatMin;
    const float ground = std::max(size.x, size.y) * Number(layout, "groundPadding", 1.5f) / 10.0f;
    json groundObject = {
        {"name", "Ground"},
        {"layer", 8},
        {"transform", {{"position", Vec({0, -0.02f, 0})}, {"scale", Vec({ground, 1, ground})}}},
        {"components",
         json::array({{{"type", "MeshRenderer"},
                       {"mesh", "Plane"},
                       {"materials", json::array({layout.value("groundMaterial", "Unlit:#f5e6c8")})}}})}};
    // The finished shape rises a little and turns a quarter towards the child, like a trophy.
    json complete = {{"name", "Complete"},
                     {"transform",
                      {{"position", Vec({0, piece.height * 0.5f, 0})},
                       {"rotation", json::array({0, 30, 0})},
                       {"scale", Vec(Vec3(gScale))}}}};
    // The net lies with its long side across the screen; it turns back as it glides to its trophy pose.
    const float yaw = LyingYaw(piece);
    const PlacedPiece lying = TurnedFlat(piece, yaw);
    lo = {lying.flatMin.x, 0, lying.flatMin.y};
    hi = {lying.flatMax.x, 0, lying.flatMax.y};
    // The finished shape standing up is kept in view by the table it hides behind it, so the flat net
    // gets the screen's whole height.
    const json& cameraSettings = layout.contains("camera") ? layout["camera"] : json::object();
    const float behind = 1.0f / std::tan(std::max(20.0f, Number(cameraSettings, "pitch", 56)) * kDegToRad);
    hi.z = std::max(hi.z, piece.height * 1.5f * behind);
    hi.y = Number(layout, "standingRoom", 0.5f) * gScale;
    return {{"name", root},
            {"components", json::array({{{"type", "LevelView"},
                                         {"net", root + "/" + piece.name},
                                         {"complete", root + "/Complete"},
                                         {"preview", "Preview"}}})},
            {"children",
             json::array({groundObject, LyingNet(piece, p.shapes[0].color, {0, 0, 0}, yaw), complete})}};
}

json BuildingRoot(const Puzzle& p, const PuzzleLayout& layout, const json& settings, Vec3& lo, Vec3& hi) {
    const std::string root = p.sceneName();
    std::vector<const PlacedPiece*> pieces;
    std::vector<ShapeColors> colors;
    for (std::size_t i = 0; i < layout.shapes.size(); ++i) {
        pieces.push_back(&layout.shapes[i]);
        colors.push_back(p.shapes[i].color);
    }
    for (std::size_t i = 0; i < layout.distractors.size(); ++i) {
        pieces.push_back(&layout.distractors[i]);
        colors.push_back(p.distractors[i].color);
    }
    const std::size_t n = pieces.size();
    // Each net lies with its long side across the table, where a screen has the room.
    std::vector<PlacedPiece> lying;
    std::vector<float> netYaw;
    lying.reserve(n);
    for (const PlacedPiece* piece : pieces) {
        netYaw.push_back(LyingYaw(*piece));
        lying.push_back(TurnedFlat(*piece, netYaw.back()));
    }
    for (std::size_t i = 0; i < n; ++i) pieces[i] = &lying[i];
    // The nets lie in a row on the table and fill the library in the same order, so a net the child
    // sends back goes where it came from. The row is turned by the sub-level so the bottom shape is not
    // always the first net.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = (k + std::size_t(p.subLevel)) % n;

    // Across the table, left to right: the library column, the folding place, the stack. The net being
    // folded is built `foldingScale` times larger than the shapes on the stack, so its faces are big
    // under the finger; it shrinks to the stack's size on its way there. The folding place is as wide as
    // the widest net, so no net being folded reaches under a library slot or into the stack.
    const json& table = settings.contains("table") ? settings["table"] : json::object();
    const float gap = Number(table, "gap", 0.75f) * gScale;
    const float foldingScale = Number(settings, "foldingScale", 1.0f);
    // A long net is folded a little smaller, so the folding place need not be as wide as it.
    const float widestFolded = Number(settings, "widestFoldedNet", 1e6f) * gScale;
    std::vector<float> foldScale(n);
    for (std::size_t i = 0; i < n; ++i)
        foldScale[i] = std::min(foldingScale,
                                widestFolded / std::max(1e-3f, pieces[i]->flatMax.x - pieces[i]->flatMin.x));
    const json& library = settings.contains("library") ? settings["library"] : json::array();
    const json& cameraSettings = settings.contains("camera") ? settings["camera"] : json::object();
    const float slotHalf = Number(cameraSettings, "slotSize", 1.5f) * 0.5f * gScale;
    float libraryRight = -1e9f;
    for (std::size_t k = 0; k < 4; ++k) {
        const json slotPlace = k < library.size() ? library[k] : json::object();
        libraryRight =
            std::max(libraryRight, Point(slotPlace, "net", {-12, 0.5f, 2.5f - 2.5f * float(k)}).x * gScale);
    }
    libraryRight += slotHalf;
    const float left = libraryRight + gap;
    float foldingWidth = 0;
    for (const PlacedPiece* piece : pieces)
        foldingWidth = std::max(foldingWidth,
                                std::min(widestFolded, foldingScale * (piece->flatMax.x - piece->flatMin.x)));
    const Vec3 folding{left + foldingWidth * 0.5f, 0, 0};
    float depth = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const json slotPlace = k < library.size() ? library[k] : json::object();
        depth = std::max(
            depth, 2 * (std::abs(Point(slotPlace, "net", {-12, 0.5f, 2.5f - 2.5f * float(k)}).z * gScale) +
                        slotHalf));
    }
    for (std::size_t i = 0; i < n; ++i)
        depth = std::max(depth, foldScale[i] * (pieces[i]->flatMax.y - pieces[i]->flatMin.y));
    // The stack stands a little nearer than the folding place, so a tall building rises into the middle
    // of the screen's right side: below the picture card, above the coaching host's corner.
    const Vec3 stack{left + foldingWidth + gap - layout.buildingMin.x, 0,
                     -depth * Number(settings, "stackNearer", 0.25f) -
                         (layout.buildingMin.z + layout.buildingMax.z) * 0.5f};
    const float right = stack.x + layout.buildingMax.x;
    // Where each view stands to be folded: its flat net centred on the folding place.
    std::vector<Vec3> foldAt(n);
    for (std::size_t i = 0; i < n; ++i) {
        const PlacedPiece& piece = *pieces[i];
        const Vec2 mid = (piece.flatMin + piece.flatMax) * 0.5f;
        foldAt[i] = folding + Vec3(-mid.x, piece.height * 0.5f, -mid.y) * foldScale[i];
    }

    // At the start the nets lie across the free table (the stack is still empty): in one row, or in two
    // when that lets them lie larger, never larger than they are folded, and no deeper than the library
    // column or the folding place already make the table.
    // A small net waits a little larger than a big one, so a child can pick every one.
    float largest = 0;
    for (const PlacedPiece* piece : pieces)
        largest = std::max(
            largest, std::max(piece->flatMax.x - piece->flatMin.x, piece->flatMax.y - piece->flatMin.y));
    std::vector<float> boost(n);
    for (std::size_t k = 0; k < n; ++k) {
        const PlacedPiece& piece = *pieces[order[k]];
        const float extent = std::max(piece.flatMax.x - piece.flatMin.x, piece.flatMax.y - piece.flatMin.y);
        boost[k] =
            std::clamp(largest / std::max(extent, 1e-3f), 1.0f, Number(settings, "smallNetBoost", 1.0f));
    }
    auto widthOf = [&](std::size_t k) {
        return (pieces[order[k]]->flatMax.x - pieces[order[k]]->flatMin.x) * boost[k];
    };
    auto depthOf = [&](std::size_t k) {
        return (pieces[order[k]]->flatMax.y - pieces[order[k]]->flatMin.y) * boost[k];
    };
    // The rows: nets order[first .. first + count).
    struct Row {
        std::size_t first, count;
        float width = 0, depth = 0;  // nets at their boost, no gaps
    };
    auto rowsOf = [&](std::size_t lines) {
        std::vector<Row> rows;
        const std::size_t perRow = (n + lines - 1) / lines;
        for (std::size_t first = 0; first < n; first += perRow) {
            Row r{first, std::min(perRow, n - first)};
            for (std::size_t k = first; k < first + r.count; ++k) {
                r.width += widthOf(k);
                r.depth = std::max(r.depth, depthOf(k));
            }
            rows.push_back(r);
        }
        return rows;
    };
    float largestBoost = 1;
    for (float b : boost) largestBoost = std::max(largestBoost, b);
    auto scaleFor = [&](const std::vector<Row>& rows) {
        float scale = foldingScale / largestBoost, netsDepth = 0;
        for (const Row& r : rows) {
            scale = std::min(scale, (right - left - gap * float(r.count - 1)) / std::max(r.width, 1e-3f));
            netsDepth += r.depth;
        }
        return std::min(scale, (depth - gap * float(rows.size() - 1)) / std::max(netsDepth, 1e-3f));
    };
    std::vector<Row> rows = rowsOf(1);
    if (n >= 3 && scaleFor(rowsOf(2)) > scaleFor(rows)) rows = rowsOf(2);
    const float rowScale = scaleFor(rows);
    std::vector<Vec3> start(n);
    std::vector<float> startScale(n, rowScale);
    lo = Vec3(1e9f);
    hi = Vec3(-1e9f);
    float rowsDepth = gap * float(rows.size() - 1);
    for (const Row& r : rows) rowsDepth += r.depth * rowScale;
    float rowZ = rowsDepth * 0.5f;  // the first row lies farthest away
    for (const Row& r : rows) {
        const float z = rowZ - r.depth * rowScale * 0.5f;
        float x = (left + right) * 0.5f - (r.width * rowScale + gap * float(r.count - 1)) * 0.5f;
        for (std::size_t k = r.first; k < r.first + r.count; ++k) {
            const PlacedPiece& piece = *pieces[order[k]];
            const float scale = rowScale * boost[k];
            startScale[order[k]] = scale;
            const Vec2 mid = (piece.flatMin + piece.flatMax) * 0.5f;
            const float width = (piece.flatMax.x - piece.flatMin.x) * scale;
            // The view's centre stands half the shape's height above where its net lies.
            start[order[k]] =
                Vec3(x - piece.flatMin.x * scale, piece.height * 0.5f * scale, z - mid.y * scale);
            lo = glm::min(lo, Vec3(x, 0, z + (piece.flatMin.y - mid.y) * scale));
            hi = glm::max(hi, Vec3(x + width, piece.height * scale, z + (piece.flatMax.y - mid.y) * scale));
            x += width + gap;
        }
        rowZ -= r.depth * rowScale + gap;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const PlacedPiece& piece = *pieces[i];
        const Vec3 base = foldAt[i] - Vec3(0, piece.height * 0.5f * foldScale[i], 0);
        lo = glm::min(lo, base + Vec3(piece.flatMin.x, 0, piece.flatMin.y) * foldScale[i]);
        hi = glm::max(hi, base + Vec3(piece.flatMax.x, piece.height, piece.flatMax.y) * foldScale[i]);
    }
    lo = glm::min(lo, stack + layout.buildingMin);
    hi = glm::max(hi, stack + layout.buildingMax);
    // What stands up is kept in view by the stretch of table behind it that it hides from the camera,
    // not by a box as high as the tallest thing over the whole table: that box would cost the flat nets
    // most of the screen's height.
    const float behind = 1.0f / std::tan(std::max(20.0f, Number(cameraSettings, "pitch", 56)) * kDegToRad);
    hi.z = std::max(hi.z, stack.z + layout.buildingMax.z * 0.5f + layout.buildingMax.y * behind);
    // Standing near the camera, the building's top leans out past its foot towards the screen's edge.
    hi.x += layout.buildingMax.y * Number(settings, "stackLean", 0.35f);
    for (std::size_t i = 0; i < n; ++i)
        hi.z = std::max(hi.z, folding.z + pieces[i]->height * foldScale[i] * behind);
    hi.y = Number(settings, "standingRoom", 0.5f) * gScale;

    const float netScale = Number(settings, "libraryNetScale", 0.3f),
                shapeScale = Number(settings, "libraryShapeScale", 0.6f);

    json views = json::array(), stacked = json::array(), places = json::array(),
         libraryColumn = json::array();
    const Vec3 libraryAt =
        (library.size() > 0 ? Point(library[0], "net", {-12, 0.5f, 2.5f}) : Vec3(-12, 0.5f, 2.5f)) *
        Vec3(gScale, 0, 0);
    json shapeViews = json::array(), stackedViews = json::array(), ignored = json::array();
    json initialNets = json::array(), libraryNets = json::array(), libraryShapes = json::array();
    json buttons = json::array({1, 2, 3, 4});
    for (std::size_t k = 0; k < n && k < 4; ++k) buttons[k] = int(order[k]) + 1;
    for (std::size_t i = 0; i < n; ++i) {
        const PlacedPiece& piece = *pieces[i];
        const bool distractor = i >= layout.shapes.size();
        const float half = piece.height * 0.5f;
        const std::string view = piece.name + " View";
        json viewTransform = {{"position", Vec(foldAt[i])}};
        if (foldScale[i] != 1.0f) viewTransform["scale"] = Vec(Vec3(foldScale[i]));
        views.push_back({{"name", view},
                         {"transform", viewTransform},
                         {"components", json::array({{{"type", "ShapeView"},
                                                      {"net", root + "/" + view + "/" + piece.name},
                                                      {"complete", root + "/" + view + "/Complete"}}})},
                         {"children", json::array({LyingNet(piece, colors[i], {0, -half, 0}, netYaw[i]),
                                                   Place("Complete", {0, -half, 0}, gScale)})}});
        const std::string stackedName = "Stacked " + piece.name;
        json s = {{"name", stackedName},
                  {"transform", {{"position", Vec(piece.position + Vec3(0, half, 0))}}},
                  {"components", json::array({{{"type", "StackedShapeView"}}})},
                  {"children", json::array({NetObject(piece, colors[i], {0, -half, 0})})}};
        if (!distractor) s["transform"]["rotation"] = json::array({0, piece.turn, 0});
        stacked.push_back(s);
        shapeViews.push_back(root + "/" + view);
        stackedViews.push_back(root + "/The Stack/" + stackedName);
        if (distractor) ignored.push_back(root + "/The Stack/" + stackedName);

        std::size_t slot = 0;
        while (slot < n && order[slot] != i) ++slot;
        const json slotPlace = slot < library.size() ? library[slot] : json::object();
        // A thumbnail lies (a net) or stands (a shape) on the table, so it shows in the middle of the
        // slot's frame, which is laid round the place where it meets the table.
        Vec3 netPlace = Point(slotPlace, "net", {-12, 0.5f, 2.5f - 2.5f * float(slot)}) * gScale;
        Vec3 shapePlace =
            slotPlace.contains("shape") ? Point(slotPlace, "shape", netPlace) * gScale : netPlace;
        // Each thumbnail as large as its frame allows, no larger than the frame's settings say.
        const float flatExtent =
            std::max(piece.flatMax.x - piece.flatMin.x, piece.flatMax.y - piece.flatMin.y);
        const Vec3 solid = piece.boundsMax - piece.boundsMin;
        const float solidExtent = std::max({solid.x, solid.y, solid.z});
        const float netThumb = std::min(netScale, 0.7f * slotHalf * 2 / std::max(flatExtent, 1e-3f));
        const float shapeThumb = std::min(shapeScale, 0.6f * slotHalf * 2 / std::max(solidExtent, 1e-3f));
        const Vec2 flatMid = (piece.flatMin + piece.flatMax) * 0.5f;
        netPlace =
            Vec3(netPlace.x - flatMid.x * netThumb, half * netThumb, netPlace.z - flatMid.y * netThumb);
        shapePlace.y = half * shapeThumb;
        places.push_back(Place(piece.name + " Start", start[i], startScale[i]));
        // The library column is one node, so the framing can keep it at the screen's left side.
        libraryColumn.push_back(Place(piece.name + " Net Slot", netPlace - libraryAt, netThumb));
        libraryColumn.push_back(Place(piece.name + " Slot", shapePlace - libraryAt, shapeThumb));
        // Spread to the left edge of a wide screen, the column keeps its size, so it keeps half a slot
        // more room than it needs.
        lo = glm::min(
            lo, shapePlace - Vec3(slotHalf * Number(settings, "libraryRoom", 1.5f), slotHalf, slotHalf));
        hi = glm::max(hi, shapePlace + Vec3(slotHalf));
        initialNets.push_back(root + "/Places/" + piece.name + " Start");
        libraryNets.push_back(root + "/Places/Library/" + piece.name + " Net Slot");
        libraryShapes.push_back(root + "/Places/Library/" + piece.name + " Slot");
    }
    json previewShapes = json::array();
    for (const PlacedPiece& s : layout.shapes) previewShapes.push_back("Preview/" + s.name);

    json children = json::array();
    children.push_back({{"name", "Work Area"}, {"transform", {{"position", Vec(folding)}}}});
    children.push_back(
        {{"name", "The Stack"}, {"transform", {{"position", Vec(stack)}}}, {"children", stacked}});
    for (auto& v : views) children.push_back(v);
    places.push_back(
        {{"name", "Library"}, {"transform", {{"position", Vec(libraryAt)}}}, {"children", libraryColumn}});
    children.push_back({{"name", "Places"}, {"children", places}});
    return {{"name", root},
            {"components", json::array({{{"type", "MultiShapeLevelView"},
                                         {"shapeViews", shapeViews},
                                         {"stackedShapeViews", stackedViews},
                                         {"ignoreStackedShapeViews", ignored},
                                         {"initialNets", initialNets},
                                         {"libraryNets", libraryNets},
                                         {"libraryShapes", libraryShapes},
                                         {"previewShapes", previewShapes},
                                         {"preview", "Preview"},
                                         {"libraryButtonIndices", buttons}}})},
            {"children", children}};
}

void Write(const json& j, int indent, std::string& out) {
    const std::string pad(std::size_t(indent) * 2, ' ');
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ",\n";
            first = false;
            out += pad + "  " + json(it.key()).dump() + ": ";
            Write(it.value(), indent + 1, out);
        }
        out += "\n" + pad + "}";
    } else if (j.is_array()) {
        const bool flat = std::all_of(j.begin(), j.end(), [](const json& e) { return e.is_primitive(); });
        if (flat) {
            out += "[";
            for (std::size_t i = 0; i < j.size(); ++i) out += (i ? ", " : "") + j[i].dump();
            out += "]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ",\n";
            out += pad + "  ";
            Write(j[i], indent + 1, out);
        }
        out += "\n" + pad + "]";
    } else {
        out += j.dump();
    }
}

}  // namespace

std::string PuzzleJsonText(const nlohmann::ordered_json& j) {
    std::string out;
    Write(j, 0, out);
    return out + "\n";
}

bool LoadPuzzleFrame(const std::string& path, PuzzleFrame& frame, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the frame file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    json j;
    try {
        j = json::parse(text.str(), nullptr, true, true);
    } catch (const json::parse_error& e) {
        error = path + ": not valid JSON: " + e.what();
        return false;
    }
    if (!j.is_object() || !j.contains("layout") || !j["layout"].is_object()) {
        error = path + ": layout: a frame file has a \"layout\" object";
        return false;
    }
    if (!j.contains("objects") || !j["objects"].is_array()) {
        error = path + ": objects: a frame file has an \"objects\" list";
        return false;
    }
    frame.layout = j["layout"];
    frame.objects = j["objects"];
    return true;
}

json BuildPuzzleScene(const Puzzle& p, const PuzzleLayout& fileLayout, const PuzzleFrame& frame) {
    json objects = json::array();
    for (const json& o : frame.objects) objects.push_back(o);
    gScale = Number(frame.layout, "scale", 1.0f);
    const PuzzleLayout layout = Scaled(fileLayout, gScale);
    Vec3 lo, hi;
    json root = p.isSingleNet() ? SingleNetRoot(p, layout.shapes[0], frame.layout, lo, hi)
                                : BuildingRoot(p, layout, frame.layout, lo, hi);
    const json& camera = frame.layout.contains("camera") ? frame.layout["camera"] : json::object();
    objects.push_back(FoldingCamera(camera, lo, hi, p.sceneName(), !p.isSingleNet()));
    std::vector<ShapeColors> colors;
    for (const PuzzlePiece& s : p.shapes) colors.push_back(s.color);
    AddPreview(objects, layout, colors,
               frame.layout.contains("preview") ? frame.layout["preview"] : json::object());
    objects.push_back(root);
    std::string comment = p.title.empty() ? p.sceneName() : p.sceneName() + ": " + p.title;
    const std::string source = std::filesystem::path(p.file).filename().string();
    return {{"comment", "Made by the build from assets/puzzles/" + source + " (" + comment +
                            "); edit that file, not this one."},
            {"objects", objects}};
}

json PuzzleCatalogueEntry(const Puzzle& p, const PuzzleLayout& layout) {
    json nets = json::array();
    auto add = [&](const PlacedPiece& piece, const PuzzlePiece& source, bool needed) {
        nets.push_back({{"net", piece.model->name},
                        {"solid", piece.model->solidName},
                        {"name", piece.name},
                        {"color", ColorName(source.color)},
                        {"needed", needed},
                        {"position", Vec(piece.position)},
                        {"turn", piece.turn},
                        {"height", piece.height}});
    };
    for (std::size_t i = 0; i < layout.shapes.size(); ++i) add(layout.shapes[i], p.shapes[i], true);
    for (std::size_t i = 0; i < layout.distractors.size(); ++i)
        add(layout.distractors[i], p.distractors[i], false);
    return {{"scene", p.sceneName()},
            {"level", p.level},
            {"subLevel", p.subLevel},
            {"title", p.title},
            {"single", p.isSingleNet()},
            {"nets", nets},
            {"buildingMin", Vec(layout.buildingMin)},
            {"buildingMax", Vec(layout.buildingMax)}};
}

}  // namespace nf
