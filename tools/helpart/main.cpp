// helpart: draws one help slide as an SVG picture from a short description, with the game's own nets
// folded as far as the slide says, so the pictures always match what the child folds in the game.
//   helpart --nets DIR <slide.json> <out.svg>
// Exit status 0 when the picture was written, 1 for a bad slide (the message names the file and the
// item), 2 for a wrong command line.
//
// A slide (assets/help/<collection>/<name>.json, comments allowed):
//   { "view": { "origin": [320, 230], "scale": 70, "yaw": 30, "pitch": 35 },
//     "items": [ { "type": "table", "size": [6, 4] },
//                { "type": "net", "net": "cube_cross", "color": "Green", "fold": 0.5, "position": [0, 0, 0]
//                }, { "type": "arrow", "points": [[400, 230], [440, 170], [390, 100]] }, { "type": "hand",
//                "at": [380, 160], "rotate": -20 } ] }
// Nets: "fold" 0 lies flat, 1 is closed; "faces": {"2": 0.3} folds single faces (by their order in the
// net) differently; "turn" turns the net about the upright axis; "color" is a shape colour or "Grey".
// Pictures on the slide: table, net, arrow, turn (a curved arrow round "at"), hand, taps (a double tap),
// slot (a library slot), frame (the preview card), check, cross, sparkle. Any item may carry its own
// "view" (a building drawn small inside a frame).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "folding/ShapeSettings.h"
#include "folding/net/NetModel.h"

namespace {

using json = nlohmann::json;
using nf::Vec2;
using nf::Vec3;

const char* kInk = "#2b1a4a";

// Thrown by the readers and by Slide, and caught once in main, which puts the slide's file name in
// front. The message starts with the place in the slide, for example "items[2].points: ...".
struct BadSlide {
    std::string message;
};

// A parallel projection from world units to slide pixels. right, up and forward follow from yaw
// and pitch but are set by Prepare alone, so Prepare must run after either angle changes and
// before Project or Depth is called.
struct View {
    Vec2 origin{320, 230};
    float scale = 70;
    float yaw = 30, pitch = 35;
    Vec3 right, up, forward;

    // The right-hand rotation acts first: pitch tilts the view about x, then yaw swings it round
    // the upright axis. At yaw 0 and pitch 35, forward is about (0, -0.57, 0.82), which looks down
    // on the table.
    void Prepare() {
        const nf::Quat q = glm::angleAxis(yaw * nf::kDegToRad, Vec3(0, 1, 0)) *
                           glm::angleAxis(pitch * nf::kDegToRad, Vec3(1, 0, 0));
        right = q * Vec3(1, 0, 0);
        up = q * Vec3(0, 1, 0);
        forward = q * Vec3(0, 0, 1);
    }
    // There is no perspective, so size does not shrink with distance. The up part is subtracted
    // because y grows downwards in SVG. With the default origin and scale and yaw 0, the point (1,
    // 0, 0) lands at (390, 230).
    Vec2 Project(Vec3 p) const {
        return {origin.x + scale * glm::dot(p, right), origin.y - scale * glm::dot(p, up)};
    }
    // Distance along the line of sight; larger is further away. Net sorts its faces by it.
    float Depth(Vec3 p) const { return glm::dot(p, forward); }
};

// Lenient, unlike Point2 and Point3: a missing key or a value that is not a number gives the
// fallback without an error.
float Number(const json& j, const char* key, float fallback) {
    return j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

// `where` is the place in the slide that the error message names.
Vec2 Point2(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw BadSlide{where + ": expected [x, y] in pixels"};
    return {j[0].get<float>(), j[1].get<float>()};
}

Vec3 Point3(const json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw BadSlide{where + ": expected [x, y, z] in world units"};
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// `base` is a copy, so a view changes just the fields it names and inherits the rest: {"scale":
// 30} on an item keeps the slide's origin, yaw and pitch. Prepare runs even when nothing was
// given, so the result is ready for Project.
View ReadView(const json& j, View base) {
    if (j.is_object()) {
        if (j.contains("origin")) base.origin = Point2(j["origin"], "view.origin");
        base.scale = Number(j, "scale", base.scale);
        base.yaw = Number(j, "yaw", base.yaw);
        base.pitch = Number(j, "pitch", base.pitch);
    }
    base.Prepare();
    return base;
}

// The clamp keeps each channel at two hex digits, so the text fits the eight bytes with its
// closing zero. The grey below (0.72, 0.72, 0.76) becomes #b8b8c2. Alpha is dropped.
std::string Hex(nf::Color c) {
    char buf[8];
    auto b = [](float f) { return int(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

// A name's index in names() is used as its ShapeColors value, so that list and the enum must keep
// the same order. Grey is not looked up there and is handled first. The match is exact, capitals
// included.
nf::Color ShapeColor(const std::string& name, const std::string& where) {
    if (name == "Grey") return {0.72f, 0.72f, 0.76f, 1};
    const auto& names = nf::ShapeSettings::names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return nf::ShapeSettings::ColorOf(nf::ShapeColors(int(i)));
    throw BadSlide{where + ": no colour called \"" + name + "\""};
}

// One decimal is enough for pixels, but angles, scales and opacities pass through here as well: a
// hand scale of 0.72 is written as 0.7.
std::string Num(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", f);
    return buf;
}

// Gives the form an SVG points attribute takes, such as "320.0,230.0 390.0,230.0".
std::string Points(const std::vector<Vec2>& pts) {
    std::string s;
    for (const Vec2& p : pts) s += (s.empty() ? "" : " ") + Num(p.x) + "," + Num(p.y);
    return s;
}

// Turns items into SVG fragments. Add appends them in the order of the items and Svg writes them
// out in that order, so a later item covers an earlier one; a table has to be listed before what
// stands on it. The view passed in must already be prepared, as ReadView leaves it.
class Slide {
  public:
    Slide(std::string netsFolder, View view) : nets_(std::move(netsFolder)), view_(view) {}

    void Add(const json& item, const std::string& where) {
        if (!item.is_object() || !item.contains("type") || !item["type"].is_string())
            throw BadSlide{where + ": each item is an object with a \"type\""};
        const std::string type = item["type"].get<std::string>();
        // An item's own view starts from the slide's view, not from the defaults. It matters to
        // tables and nets alone, as the other pictures are placed directly in pixels.
        const View view = item.contains("view") ? ReadView(item["view"], view_) : view_;
        if (type == "table") return Table(item, view);
        if (type == "net") return Net(item, view, where);
        if (type == "arrow") return Arrow(item, where);
        if (type == "turn") return Turn(item, where);
        if (type == "hand") return Hand(item, where);
        if (type == "taps") return Taps(item, where);
        // Slot and frame are the same rounded rectangle; the last three values are border width,
        // corner radius and fill opacity, so a slot lets a little of what lies behind it through.
        if (type == "slot") return Rect(item, where, "#ffffff", "#4cc9f0", 6, 18, 0.9f);
        if (type == "frame") return Rect(item, where, "#fffdf5", "#ffb703", 8, 24, 1.0f);
        if (type == "check") return Mark(item, where, true);
        if (type == "cross") return Mark(item, where, false);
        if (type == "sparkle") return Sparkle(item, where);
        throw BadSlide{where + ".type: no picture called \"" + type + "\""};
    }

    std::string Svg(int width, int height) const {
        std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                        "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                        std::to_string(width) + " " + std::to_string(height) + "\">\n";
        // The ids "head" and "sky" are referred to by Stroke and by the background below, so they
        // must keep these names. Marker size counts in stroke widths, so 3.2 on the 10 pixel arrow
        // line gives a head 32 pixels wide, centred on the line's end and turned along it.
        s += "<defs><marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" markerWidth=\"3.2\" "
             "markerHeight=\"3.2\" "
             "orient=\"auto-start-reverse\"><path d=\"M0 0 L10 5 L0 10 Z\" fill=\"#ff5d73\" "
             "stroke=\"#ffffff\" "
             "stroke-width=\"1\"/></marker><linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" "
             "y2=\"1\"><stop offset=\"0\" "
             "stop-color=\"#bfe9ff\"/><stop offset=\"1\" stop-color=\"#eaf8ff\"/></linearGradient></defs>\n";
        // A stroke is centred on its edge, so the inset of 4 keeps the 8 pixel border whole: at
        // width 640 the rectangle runs from 4 to 636 and the border reaches exactly 0 and 640.
        s += "<rect x=\"4\" y=\"4\" width=\"" + std::to_string(width - 8) + "\" height=\"" +
             std::to_string(height - 8) +
             "\" rx=\"36\" fill=\"url(#sky)\" stroke=\"#4cc9f0\" stroke-width=\"8\"/>\n";
        for (const std::string& part : parts_) s += part + "\n";
        return s + "</svg>\n";
    }

  private:
    void Table(const json& item, const View& view) {
        Vec2 size{6, 4};
        if (item.contains("size")) size = Point2(item["size"], "table.size");
        const Vec3 c = item.contains("position") ? Point3(item["position"], "table.position") : Vec3(0);
        // The corners go round the rectangle in order, since any other order would make the
        // polygon cross itself. It lies flat at the height of its position; size 6 by 4 reaches 3
        // units either way in x and 2 in z.
        std::vector<Vec2> pts = {view.Project(c + Vec3(-size.x / 2, 0, -size.y / 2)),
                                 view.Project(c + Vec3(size.x / 2, 0, -size.y / 2)),
                                 view.Project(c + Vec3(size.x / 2, 0, size.y / 2)),
                                 view.Project(c + Vec3(-size.x / 2, 0, size.y / 2))};
        parts_.push_back(
            "<polygon points=\"" + Points(pts) +
            "\" fill=\"#f5e6c8\" stroke=\"#d9c39a\" stroke-width=\"4\" stroke-linejoin=\"round\"/>");
    }

    // Loads a net on first use and keeps it, so a slide that shows the same net several times
    // reads its file once. The returned reference stays valid as more nets are added, because
    // std::map does not move its entries. A failed load is not stored.
    const nf::NetModel& Model(const std::string& name, const std::string& where) {
        if (auto it = models_.find(name); it != models_.end()) return it->second;
        // Letters, digits, underscore and hyphen are allowed, so a name cannot contain a dot or a
        // path separator and the file is looked up directly in the nets folder. The cast is needed
        // because isalnum is undefined for negative char values.
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum((unsigned char)c) || c == '_' || c == '-';
        });
        if (!plain) throw BadSlide{where + ".net: a net is named by its file in the nets folder"};
        std::string error;
        auto model = nf::LoadNetModel((std::filesystem::path(nets_) / (name + ".json")).string(), &error);
        if (!model) throw BadSlide{where + ".net: " + error};
        return models_.emplace(name, std::move(*model)).first->second;
    }

    // Draws one net: scales its fold angles, places the faces in the world, shades them and
    // appends them from back to front.
    void Net(const json& item, const View& view, const std::string& where) {
        if (!item.contains("net") || !item["net"].is_string()) throw BadSlide{where + ".net: name the net"};
        const nf::NetModel& model = Model(item["net"].get<std::string>(), where);
        const nf::Color color = ShapeColor(item.value("color", "Grey"), where + ".color");
        const float fold = std::clamp(Number(item, "fold", 1.0f), 0.0f, 1.0f);
        // These are the turns that lay the net flat, and zero turns are the closed shape. Scaling
        // by 1 - f goes from one to the other: a turn of 90 becomes 45 at fold 0.5 and 0 at fold
        // 1.
        std::vector<float> turns = nf::NetFlatTurns(model);
        for (std::size_t i = 0; i < turns.size(); ++i) {
            float f = fold;
            const std::string key = std::to_string(i);
            // Keys are face numbers written as text, from "0". A face without a number of its own
            // keeps the net's common fold.
            if (item.contains("faces") && item["faces"].is_object() && item["faces"].contains(key) &&
                item["faces"][key].is_number())
                f = std::clamp(item["faces"][key].get<float>(), 0.0f, 1.0f);
            turns[i] *= 1.0f - f;
        }
        const Vec3 at = item.contains("position") ? Point3(item["position"], where + ".position") : Vec3(0);
        // The net turns about its own origin first and is then moved to `at`, so "turn" does not
        // shift its position.
        const nf::Quat turn = glm::angleAxis(Number(item, "turn", 0) * nf::kDegToRad, Vec3(0, 1, 0));
        // Points towards the light, which sits near the viewer, raised and shifted along negative
        // x. As it starts from the view direction, the lighting follows the view's yaw and pitch.
        const Vec3 light = glm::normalize(-view.forward + Vec3(-0.4f, 0.8f, 0));
        struct Face {
            float depth;
            std::string svg;
        };
        std::vector<Face> faces;
        for (const auto& polygon : nf::NetFacePolygons(model, turns)) {
            // Fewer than three corners enclose no area and give no normal.
            if (polygon.size() < 3) continue;
            std::vector<Vec3> world;
            for (const Vec3& v : polygon) world.push_back(at + turn * v);
            // The first three corners set the normal, so they must not lie on one line, and the
            // winding of the corners decides which side counts as the outside.
            const Vec3 n = glm::normalize(glm::cross(world[1] - world[0], world[2] - world[0]));
            Vec3 centre(0);
            for (const Vec3& v : world) centre += v;
            centre /= float(world.size());
            // The child sees the outside in its colour and the inside a little lighter, as in the game.
            const bool outside = glm::dot(n, view.forward) < 0;
            // Turned towards the viewer, so an inside face is lit by the side that is seen.
            const Vec3 facing = outside ? n : -n;
            nf::Color base = outside ? color : nf::Lerp(color, nf::Color::White(), 0.35f);
            // Brightness runs from 0.72 for a face turned away from the light to 1 for one that
            // faces it squarely; a dot product of 0.5 gives 0.86. The floor keeps the colour
            // recognisable in shadow.
            const float shade = 0.72f + 0.28f * std::max(0.0f, glm::dot(facing, light));
            base = {base.r * shade, base.g * shade, base.b * shade, 1};
            std::vector<Vec2> pts;
            for (const Vec3& v : world) pts.push_back(view.Project(v));
            faces.push_back({view.Depth(centre), "<polygon points=\"" + Points(pts) + "\" fill=\"" +
                                                     Hex(base) + "\" stroke=\"" + kInk +
                                                     "\" stroke-width=\"3\" stroke-linejoin=\"round\"/>"});
        }
        // Furthest first, so nearer faces paint over those behind them. The order is by face
        // centre and within this net alone; two nets that overlap are layered by their order in
        // the slide.
        std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
        for (auto& f : faces) parts_.push_back(std::move(f.svg));
    }

    // Two points make a straight line. With three, the middle one is the control point of a
    // quadratic curve, which bends towards it without passing through it. Points after the third
    // are checked but not drawn.
    void Arrow(const json& item, const std::string& where) {
        if (!item.contains("points") || !item["points"].is_array() || item["points"].size() < 2)
            throw BadSlide{where + ".points: an arrow needs two or three points"};
        std::vector<Vec2> p;
        for (const json& q : item["points"]) p.push_back(Point2(q, where + ".points"));
        std::string d = "M" + Num(p[0].x) + " " + Num(p[0].y);
        if (p.size() == 2)
            d += " L" + Num(p[1].x) + " " + Num(p[1].y);
        else
            d += " Q" + Num(p[1].x) + " " + Num(p[1].y) + " " + Num(p[2].x) + " " + Num(p[2].y);
        Stroke(d);
    }

    // The arc starts at the left end of the ellipse and runs round its lower, nearer side to the
    // lower right, where the arrowhead sits. With the defaults it goes from (260, 190) to (362,
    // 206.8), with radii 60 and 24.
    void Turn(const json& item, const std::string& where) {
        const Vec2 c = Point2(item.value("at", json::array({320, 190})), where + ".at");
        const float r = Number(item, "radius", 60);
        const float flat = Number(item, "flat", 0.4f);  // an ellipse lying round the shape
        const Vec2 a = c + Vec2(-r, 0), b = c + Vec2(r * 0.7f, r * flat * 0.7f);
        Stroke("M" + Num(a.x) + " " + Num(a.y) + " A" + Num(r) + " " + Num(r * flat) + " 0 0 0 " + Num(b.x) +
               " " + Num(b.y));
    }

    // Draws the path twice: the wide white line goes first, so 4 pixels of it show on each side of
    // the red one. The arrowhead belongs to the red line alone, which keeps it on top.
    void Stroke(const std::string& d) {
        parts_.push_back("<path d=\"" + d +
                         "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"18\" stroke-linecap=\"round\" "
                         "stroke-linejoin=\"round\"/>");
        parts_.push_back("<path d=\"" + d +
                         "\" fill=\"none\" stroke=\"#ff5d73\" stroke-width=\"10\" stroke-linecap=\"round\" "
                         "stroke-linejoin=\"round\" marker-end=\"url(#head)\"/>");
    }

    // SVG applies the transform from right to left: scale, rotate, then translate. The hand
    // therefore turns about its fingertip, and the tip stays at `at` whatever the angle. A
    // negative angle swings the hand below to the right.
    void Hand(const json& item, const std::string& where) {
        const Vec2 at = Point2(item.value("at", json::array({320, 190})), where + ".at");
        // The fingertip is at `at`; the hand hangs below it.
        parts_.push_back(
            "<g transform=\"translate(" + Num(at.x) + " " + Num(at.y) + ") rotate(" +
            Num(Number(item, "rotate", -15)) + ") scale(" + Num(Number(item, "scale", 0.9f)) +
            ")\"><rect x=\"-11\" y=\"-4\" width=\"22\" height=\"52\" rx=\"11\" fill=\"#ffd6a5\" "
            "stroke=\"#8a4b20\" stroke-width=\"4\"/><path d=\"M-26 40 Q-30 84 0 92 Q30 84 28 44 Q20 30 11 "
            "36 L-11 36 Q-22 30 -26 40 Z\" fill=\"#ffd6a5\" stroke=\"#8a4b20\" stroke-width=\"4\" "
            "stroke-linejoin=\"round\"/><path d=\"M-8 6 Q0 0 8 6\" fill=\"none\" stroke=\"#e8a87c\" "
            "stroke-width=\"3\" stroke-linecap=\"round\"/></g>");
    }

    void Taps(const json& item, const std::string& where) {
        const Vec2 at = Point2(item.value("at", json::array({320, 190})), where + ".at");
        for (float r : {16.0f, 30.0f})
            parts_.push_back("<circle cx=\"" + Num(at.x) + "\" cy=\"" + Num(at.y) + "\" r=\"" + Num(r) +
                             "\" fill=\"none\" stroke=\"#ff5d73\" stroke-width=\"6\"/>");
    }

    // `width` is the border's thickness and `round` the corner radius; the rectangle's own size
    // comes from the item.
    void Rect(const json& item, const std::string& where, const char* fill, const char* stroke, float width,
              float round, float opacity) {
        if (!item.contains("rect") || !item["rect"].is_array() || item["rect"].size() != 4)
            throw BadSlide{where + ".rect: expected [x, y, width, height] in pixels"};
        const json& r = item["rect"];
        parts_.push_back("<rect x=\"" + Num(r[0].get<float>()) + "\" y=\"" + Num(r[1].get<float>()) +
                         "\" width=\"" + Num(r[2].get<float>()) + "\" height=\"" + Num(r[3].get<float>()) +
                         "\" rx=\"" + Num(round) + "\" fill=\"" + fill + "\" fill-opacity=\"" + Num(opacity) +
                         "\" stroke=\"" + stroke + "\" stroke-width=\"" + Num(width) + "\"/>");
    }

    void Mark(const json& item, const std::string& where, bool good) {
        const Vec2 at = Point2(item.value("at", json::array({320, 190})), where + ".at");
        const float r = Number(item, "radius", 30);
        parts_.push_back("<circle cx=\"" + Num(at.x) + "\" cy=\"" + Num(at.y) + "\" r=\"" + Num(r) +
                         "\" fill=\"" + (good ? "#38b000" : "#ef233c") +
                         "\" stroke=\"#ffffff\" stroke-width=\"6\"/>");
        // The sign scales with the circle while its line stays 8 pixels thick. At radius 30, k is
        // 15 and the tick runs from (-15, 0) by (-3, 10.5) to (15, -10.5) about the centre. The
        // cross is two separate strokes in one path.
        const float k = r * 0.5f;
        const std::string d =
            good
                ? "M" + Num(at.x - k) + " " + Num(at.y) + " L" + Num(at.x - k * 0.2f) + " " +
                      Num(at.y + k * 0.7f) + " L" + Num(at.x + k) + " " + Num(at.y - k * 0.7f)
                : "M" + Num(at.x - k) + " " + Num(at.y - k) + " L" + Num(at.x + k) + " " + Num(at.y + k) +
                      " M" + Num(at.x + k) + " " + Num(at.y - k) + " L" + Num(at.x - k) + " " + Num(at.y + k);
        parts_.push_back("<path d=\"" + d +
                         "\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"8\" stroke-linecap=\"round\" "
                         "stroke-linejoin=\"round\"/>");
    }

    void Sparkle(const json& item, const std::string& where) {
        const Vec2 at = Point2(item.value("at", json::array({320, 190})), where + ".at");
        const float r = Number(item, "size", 18);
        std::vector<Vec2> pts;
        // Eight corners 45 degrees apart, alternately long and short, make a star with four
        // points. The minus before the cosine puts the first point at the top, as y grows
        // downwards. Size 18 gives short corners at 6.3.
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 3.14159265f / 4.0f;
            const float len = i % 2 == 0 ? r : r * 0.35f;
            pts.push_back(at + Vec2(std::sin(a), -std::cos(a)) * len);
        }
        parts_.push_back(
            "<polygon points=\"" + Points(pts) +
            "\" fill=\"#ffd60a\" stroke=\"#ffffff\" stroke-width=\"3\" stroke-linejoin=\"round\"/>");
    }

    std::string nets_;
    View view_;
    std::map<std::string, nf::NetModel> models_;
    // Finished SVG fragments in drawing order, the first one furthest back.
    std::vector<std::string> parts_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string nets;
    std::vector<std::string> files;
    // File names and --nets may come in any order. Any other word with a leading dash, or --nets
    // without a folder after it, empties the list and ends the loop, which leads to the usage
    // message.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--nets" && i + 1 < argc)
            nets = argv[++i];
        else if (a.starts_with("-"))
            files.clear(), i = argc;
        else
            files.push_back(a);
    }
    if (nets.empty() || files.size() != 2) {
        std::fprintf(stderr, "usage: helpart --nets DIR <slide.json> <out.svg>\n");
        return 2;
    }
    const std::string& in = files[0];
    try {
        std::ifstream file(in, std::ios::binary);
        if (!file) throw BadSlide{"cannot read the file"};
        std::ostringstream text;
        text << file.rdbuf();
        json j;
        try {
            // The last two arguments make the parser throw on bad input and skip comments.
            j = json::parse(text.str(), nullptr, true, true);
        } catch (const json::parse_error& e) {
            throw BadSlide{std::string("not valid JSON: ") + e.what()};
        }
        if (!j.is_object() || !j.contains("items") || !j["items"].is_array())
            throw BadSlide{"items: a slide is an object with a list of \"items\""};
        // Without a "view" the empty object leaves View's defaults, and ReadView still prepares
        // the axes.
        const View view = ReadView(j.value("view", json::object()), View{});
        Slide slide(nets, view);
        // The first bad item ends the run, and its index goes into the message.
        for (std::size_t i = 0; i < j["items"].size(); ++i)
            slide.Add(j["items"][i], "items[" + std::to_string(i) + "]");
        // The picture is complete before the output file is opened, so a bad slide leaves an older
        // picture untouched. The default view origin, x = 320, is the middle of this width.
        const std::string svg = slide.Svg(640, 380);
        std::filesystem::create_directories(std::filesystem::path(files[1]).parent_path());
        std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
        out << svg;
        if (!out) throw BadSlide{"cannot write " + files[1]};
    } catch (const BadSlide& bad) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), bad.message.c_str());
        return 1;
    }
    return 0;
}
