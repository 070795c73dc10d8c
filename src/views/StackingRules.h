// The stacking rules of a building puzzle as plain functions of the stack, so they can be read and tested
// without a scene. A stack is listed bottom first by building index: the index of each shape's stacked
// view in the building's order (needed shapes first, then the distractors); -1 for a shape that is not
// part of the building's lists.
// Uses: folding/LevelMessages.
#pragma once

#include <string_view>
#include <vector>

namespace nf::stacking {

// The shape at `position` on the stack, and every shape below it, stand where the building has them.
bool IsInOrder(const std::vector<int>& stack, int position);

// The shape with this building index is the one the stack needs next: the stack so far is in order and
// this shape's place is the first free one.
bool IsNext(const std::vector<int>& stack, int buildingIndex);

// Every needed shape stands at its place on the stack and is turned right; `distractor` and `turnedRight`
// are indexed by building index. Without needed shapes a puzzle is a broken scene, never a finished one.
bool IsComplete(const std::vector<int>& stack, const std::vector<bool>& distractor,
                const std::vector<bool>& turnedRight);

// What the level manager hears when the shape with this building index lands in order but turned away
// from its building orientation: "RotateTop" for the middle shape of three, "RotateLast" for the last
// shape, nothing otherwise.
std::string_view TurnMessage(int needed, int buildingIndex);

// Snapping this shape into its orientation is the moment of the second shape of three: it is the middle
// one, in order, with exactly two shapes on the stack.
bool IsSecondShapeSnap(int needed, int buildingIndex, bool inOrder, int shapesOnStack);

}  // namespace nf::stacking
