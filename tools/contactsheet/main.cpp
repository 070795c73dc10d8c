// contactsheet: one picture of every puzzle's finished building, drawn from the puzzle catalogue the build
// makes, so a designer sees all forty side by side: one row per level, one column per sub-level.
//   contactsheet <catalogue.json> <out.png> [--tile WxH]
// Draws with the off-screen renderer (no display needed). Exit status 0 when the picture was written,
// 1 when it could not be, 2 for a wrong command line.

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "common/app/Platform.h"
#include "common/core/Log.h"
#include "common/core/Scene.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"
#include "puzzles/Puzzle.h"
#include "puzzles/PuzzleScene.h"
#include "views/PuzzleFraming.h"

namespace {

using json = nlohmann::ordered_json;

// Building number i in catalogue order stands at x = 200 * i, so the third is at 400. The step has
// to stay well above the tile cameras' far clip distance of 60.
constexpr float kSpacing = 200;  // far enough apart that no tile's camera sees a neighbour
// Seen as the picture card in the puzzle shows them.
constexpr float kPitch = nf::PuzzleFraming::kPreviewPitch, kYaw = nf::PuzzleFraming::kPreviewYaw,
                kFieldOfView = 35;

json Vec(nf::Vec3 v) { return json::array({v.x, v.y, v.z}); }

// The sheet as a scene: a backdrop camera, one camera per tile looking at its building, labels on top.
json SheetScene(const json& catalogue, int tileW, int tileH) {
    // Size of the whole sheet in pixels. main asks the renderer for the same products, and the
    // label positions below count in these pixels, so the two must change together.
    const int width = tileW * nf::kPuzzlesPerLevel, height = tileH * nf::kPuzzleLevels;
    json objects = json::array();
    // The empty culling mask means this camera draws no objects and just lays down the background
    // colour. The tile cameras clear depth alone, so this colour stays visible behind the
    // buildings.
    objects.push_back(
        {{"name", "Backdrop"},
         {"components", json::array({{{"type", "Camera"},
                                      {"cullingMask", json::array()},
                                      {"depth", -1},
                                      {"backgroundColor", json::array({0.93, 0.95, 0.98, 1})}}})}});
    // Centred on the sheet with a native resolution equal to its size, so a label position is a
    // sheet pixel, counted from the bottom left corner. Layer 5 is what the labels carry.
    objects.push_back({{"name", "Label Camera"},
                       {"layer", 5},
                       {"transform", {{"position", json::array({width / 2, height / 2, -10})}}},
                       {"components", json::array({{{"type", "Camera2D"},
                                                    {"nativeResolution", json::array({width, height})}},
                                                   {{"type", "Camera"},
                                                    {"cullingMask", json::array({5})},
                                                    {"depth", 100},
                                                    {"clearFlags", "Depth"}}})}});
    // Counts entries, not tiles: where a building stands in the world depends on its place in the
    // list, while its tile depends on level and subLevel.
    int index = 0;
    // Needs "puzzles" to be present, because operator[] on a const json cannot add a missing key;
    // main checks this first.
    for (const json& p : catalogue["puzzles"]) {
        const int level = p["level"].get<int>(), sub = p["subLevel"].get<int>();
        const nf::Vec3 at(float(index++) * kSpacing, 0, 0);
        // The nets are added as children, so their catalogue positions are relative to this
        // building and move with it.
        json building = {
            {"name", p["scene"]}, {"transform", {{"position", Vec(at)}}}, {"children", json::array()}};
        nf::Vec3 lo(1e9f), hi(-1e9f);
        for (const json& n : p["nets"]) {
            // Nets the finished building does not use are left out of the picture.
            if (!n["needed"].get<bool>()) continue;
            building["children"].push_back(
                {{"prefab", "net:" + n["net"].get<std::string>()},
                 {"name", n["name"]},
                 {"transform", {{"position", n["position"]}, {"rotation", json::array({0, n["turn"], 0})}}},
                 {"components",
                  json::array({{{"type", "Shape"}, {"shapeColor", n["color"]}, {"startUnfolded", false}}})}});
        }
        // The box comes from the catalogue and is relative to the building, which is why `at` is
        // added to both corners before the camera is fitted.
        for (int k = 0; k < 3; ++k) {
            lo[k] = p["buildingMin"][std::size_t(k)].get<float>();
            hi[k] = p["buildingMax"][std::size_t(k)].get<float>();
        }
        objects.push_back(building);
        // Levels and sub-levels count from 1, and y runs upwards from the bottom of the sheet.
        // With 4 levels, level 1 would get y = 0.75, the top row, and level 4 would get y = 0.
        const float x = float(sub - 1) / nf::kPuzzlesPerLevel,
                    y = float(nf::kPuzzleLevels - level) / nf::kPuzzleLevels;
        const float w = 1.0f / nf::kPuzzlesPerLevel, h = 1.0f / nf::kPuzzleLevels;
        // The aspect ratio is that of one tile, since the camera draws into one tile's rect. The
        // casts matter: 320 / 240 in whole numbers would give 1. Pitch, yaw and field of view must
        // match those given to the camera below, or the fit no longer holds.
        const nf::Vec3 eye =
            nf::FitCamera(lo + at, hi + at, kPitch, kYaw, kFieldOfView, float(tileW) / float(tileH), 1.35f);
        objects.push_back(
            {{"name", "Camera " + p["scene"].get<std::string>()},
             {"transform", {{"position", Vec(eye)}, {"rotation", json::array({kPitch, kYaw, 0})}}},
             {"components",
              json::array({{{"type", "Camera"},
                            {"fieldOfView", kFieldOfView},
                            {"farClipPlane", 60},
                            {"cullingMask", json::array({8})},  // nets draw on the folding layer
                            {"clearFlags", "Depth"},
                            {"rect", json::array({x, y, w, h})}}})}});
        const std::string label =
            std::to_string(level) + "-" + std::to_string(sub) + "  " + p["title"].get<std::string>();
        // Centred over the column and 16 pixels below the tile's top edge: with 320 pixel tiles,
        // sub-level 1 is centred at x = 160 and sub-level 2 at x = 480.
        objects.push_back({{"name", "Label " + p["scene"].get<std::string>()},
                           {"layer", 5},
                           {"transform",
                            {{"position", json::array({(float(sub) - 0.5f) * float(tileW),
                                                       (y + h) * float(height) - 16.0f, 0})}}},
                           {"components", json::array({{{"type", "TextMesh"},
                                                        {"text", label},
                                                        {"size", 18},
                                                        {"anchor", "UpperCenter"},
                                                        {"color", json::array({0.2, 0.2, 0.35, 1})}}})}});
    }
    return {{"objects", objects}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: contactsheet <catalogue.json> <out.png> [--tile WxH]\n");
        return 2;
    }
    int tileW = 320, tileH = 240;
    // The option is accepted in this place alone, after both file names. Four arguments in argc,
    // such as --tile without a size, fall through to the usage message.
    if (argc == 5 && std::string(argv[3]) == "--tile") {
        if (std::sscanf(argv[4], "%dx%d", &tileW, &tileH) != 2 || tileW < 64 || tileH < 64 || tileW > 1024 ||
            tileH > 1024) {
            std::fprintf(stderr, "contactsheet: --tile takes WxH between 64 and 1024\n");
            return 2;
        }
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: contactsheet <catalogue.json> <out.png> [--tile WxH]\n");
        return 2;
    }
    json catalogue;
    {
        // A file that cannot be opened leaves the text empty, which fails to parse, so it is
        // reported by the same message as broken JSON.
        std::ifstream in(argv[1], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            catalogue = json::parse(text.str());
        } catch (const json::exception& e) {
            std::fprintf(stderr, "%s: not a puzzle catalogue (%s)\n", argv[1], e.what());
            return 1;
        }
    }
    // contains() is false for anything but an object, so a catalogue that is a bare list is
    // refused here too, before the lookups run.
    if (!catalogue.contains("puzzles") || !catalogue["puzzles"].is_array() || catalogue["puzzles"].empty()) {
        std::fprintf(stderr, "%s: puzzles: the catalogue lists no puzzles\n", argv[1]);
        return 1;
    }
    nf::PlatformOptions options;
    options.mode = nf::PlatformMode::Offscreen;
    options.width = tileW * nf::kPuzzlesPerLevel;
    options.height = tileH * nf::kPuzzleLevels;
    options.audio = false;
    auto platform = nf::CreateSdlPlatform(options);
    if (!platform) {
        std::fprintf(stderr, "contactsheet: no off-screen renderer on this machine\n");
        return 1;
    }
    nf::World world;
    world.setScreenSize(platform->drawableSize());
    // The same step as the frame time passed to world.Frame below, so one frame covers one fixed
    // step.
    world.time().fixedStep = 1.0f / 60.0f;
    nf::Scene& scene = world.scenes().CreateScene("Contact Sheet");
    const nf::SceneLoadReport report =
        nf::LoadSceneJson(world, scene, SheetScene(catalogue, tileW, tileH).dump(), "contact sheet");
    // Load messages are printed before ok() decides whether to go on.
    for (const std::string& e : report.errors) std::fprintf(stderr, "%s\n", e.c_str());
    if (!report.ok()) return 1;
    for (int i = 0; i < 3; ++i) {
        world.Frame(1.0f / 60.0f);
        platform->Render(world);
    }
    // The output path is first touched here, so an earlier failure leaves an existing picture as
    // it was.
    if (!platform->SaveScreenshot(argv[2])) return 1;
    std::printf("%s: %zu puzzles\n", argv[2], catalogue["puzzles"].size());
    return 0;
}
