// Turns a laid-out puzzle into its scene file: the puzzle's root object named like the scene, carrying a
// LevelView (one net to fold) or a MultiShapeLevelView (a building), with every shape view, stacked
// view and marker place it needs, the preview picture and the cameras framed round the content. The
// parts every puzzle shares (cameras' looks, the table, the library slots and their frames) come from a
// frame file in assets/puzzles/frames/, so the look of all forty puzzles is set in one place.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "puzzles/PuzzleLayout.h"

namespace nf {

// A frame file: { "layout": { ... numbers the generator places things by ... }, "objects": [ ... ] }.
struct PuzzleFrame {
    nlohmann::ordered_json layout;
    nlohmann::ordered_json objects;
};

// Reads a frame file; false with `error` naming the file and the field.
bool LoadPuzzleFrame(const std::string& path, PuzzleFrame& frame, std::string& error);

// The scene file's JSON. `frame` is the building frame or the single-net frame, as the puzzle needs.
nlohmann::ordered_json BuildPuzzleScene(const Puzzle& puzzle, const PuzzleLayout& layout,
                                        const PuzzleFrame& frame);

// One entry of the puzzle catalogue the menus read (content/puzzles/catalogue.json): the scene name,
// the title, and each net with its colour and building pose, needed shapes first.
nlohmann::ordered_json PuzzleCatalogueEntry(const Puzzle& puzzle, const PuzzleLayout& layout);

// Where a camera turned by `pitch` (down) and `yaw` (across) stands to see the whole box with a margin
// (1 fits it exactly); `fieldOfView` is vertical, `aspect` width over height.
Vec3 FitCamera(Vec3 lo, Vec3 hi, float pitch, float yaw, float fieldOfView, float aspect, float margin);

// Scene text a designer can read: objects indented, lists of numbers on one line.
std::string PuzzleJsonText(const nlohmann::ordered_json& j);

}  // namespace nf
