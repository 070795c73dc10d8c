// Puzzles as designers write them: one short file per puzzle in assets/puzzles/, named after the
// level and sub-level it fills ("3-1.json" is the scene "Level 3-1"). It says which nets make the
// building, in building order (the bottom first), their colours, how each shape is turned and where it
// stands, and which distractor nets lie beside them. The build turns every file into its puzzle scene
// (PuzzleScene.h); the same checks run in the `puzzles` tool, so a mistake names the file and the field.
//
//   { "title": "Little house",
//     "shapes": [ { "net": "cube_cross", "color": "Orange" },
//                 { "net": "roof_prism_cross", "color": "Red", "turn": 90 } ],
//     "distractors": [ { "net": "square_pyramid_fan", "color": "LightBlue" } ] }
//
// A shape stands on the one before it unless "on" names others (indices into "shapes", or [] for the
// ground); "at": [x, z] moves it across the floor plan (world units). "turn" is its turn about the
// upright axis in the finished building, in degrees.
//
// Uses: folding (net models, shape colours). Used by: the puzzle build tool and the menus' carousels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/core/Types.h"
#include "folding/ShapeSettings.h"

namespace nf {

inline constexpr int kPuzzleLevels = 8;
inline constexpr int kPuzzlesPerLevel = 5;
// The library has four slots: needed shapes and distractors together never exceed them.
inline constexpr int kMaxPuzzleNets = 4;

struct PuzzlePiece {
    std::string net;
    ShapeColors color = ShapeColors::White;
    float turn = 0;
    Vec2 at{0, 0};
    bool atGiven = false;
    std::vector<int> on;  // the shapes it stands on; empty: the ground
    bool onGiven = false;
};

struct Puzzle {
    std::string file;
    int level = 0;     // 1-based, from the file name
    int subLevel = 0;  // 1-based
    std::string title;
    std::vector<PuzzlePiece> shapes;  // building order, the bottom first
    std::vector<PuzzlePiece> distractors;

    std::string sceneName() const;  // "Level 3-1"
    // One net to fold and nothing else: played with the single-net view.
    bool isSingleNet() const { return shapes.size() == 1 && distractors.empty(); }
    int netCount() const { return int(shapes.size() + distractors.size()); }
};

struct PuzzleIssue {
    std::string field;  // "shapes[1].net", or empty for the file as a whole
    std::string message;
};

// What went wrong with one puzzle file; every message names the file and the field.
struct PuzzleReport {
    std::string file;
    std::vector<PuzzleIssue> errors;
    bool ok() const { return errors.empty(); }
    void Add(std::string field, std::string message) {
        errors.push_back({std::move(field), std::move(message)});
    }
    // One line per error: "<file>: <field>: <message>".
    std::string text() const;
};

// Reads the level and sub-level from a file name such as "3-1.json"; false when it is not one.
bool ParsePuzzleFileName(const std::string& path, int& level, int& subLevel);

// Reads and checks everything that needs no net geometry (fields, colours, counts, what stands on
// what, the curriculum rule of the puzzle's level). Nothing when the text is not a puzzle at all;
// otherwise the puzzle as far as it could be read, with `report` holding every mistake.
std::optional<Puzzle> ParsePuzzle(const std::string& text, const std::string& file, PuzzleReport& report);
std::optional<Puzzle> LoadPuzzleFile(const std::string& path, PuzzleReport& report);

}  // namespace nf
