// Where every shape of a puzzle stands, worked out from its nets' geometry, and the checks that need
// it: every net exists, the curriculum of the puzzle's level holds, every shape rests on a flat top
// with its centre over what carries it, no two shapes pass through each other, a turn the child must
// make can be seen, and no distractor folds into a shape the picture asks for.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "puzzles/Puzzle.h"

namespace nf {

struct NetModel;

using NetModelLookup =
    std::function<std::shared_ptr<const NetModel>(const std::string& name, std::string& error)>;

struct PlacedPiece {
    std::shared_ptr<const NetModel> model;
    std::string name;        // "Cube", "Roof Prism 2": how the scene names this shape's objects
    Vec3 position{0, 0, 0};  // the bottom centre of the shape in the building (the stack's frame)
    float turn = 0;
    float height = 0;
    Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};  // the turned shape in the building
    Vec2 flatMin{0, 0}, flatMax{0, 0};            // the flat net on the table (x, z), net root frame
};

struct PuzzleLayout {
    std::vector<PlacedPiece> shapes;       // building order
    std::vector<PlacedPiece> distractors;  // beside the building, never judged
    Vec3 buildingMin{0, 0, 0}, buildingMax{0, 0, 0};
};

// Lays the puzzle out; every mistake goes to `report` (named by file and field). Nothing when the
// puzzle cannot be built at all.
std::optional<PuzzleLayout> LayOutPuzzle(const Puzzle& puzzle, const NetModelLookup& nets,
                                         PuzzleReport& report);

// Nets read from a folder of net files (assets/nets), each once.
NetModelLookup NetFolderLookup(const std::string& folder);

}  // namespace nf
