/*
 * Judges a stack, listed bottom first, by comparing each entry with its own position: place j is
 * right exactly when it holds j. A misplaced shape therefore also spoils the order of everything
 * above it.
 */
#include "views/StackingRules.h"

#include "folding/LevelMessages.h"

namespace nf::stacking {

bool IsInOrder(const std::vector<int>& stack, int position) {
    if (position < 0 || position >= int(stack.size())) return false;
    for (int j = 0; j <= position; ++j)
        if (stack[std::size_t(j)] != j) return false;
    return true;
}

bool IsNext(const std::vector<int>& stack, int buildingIndex) {
    if (buildingIndex != int(stack.size())) return false;
    // With {0, 1} on the stack, index 2 is next; with {1, 0} nothing is, since the check fails at
    // the bottom.
    return stack.empty() || IsInOrder(stack, int(stack.size()) - 1);
}

bool IsComplete(const std::vector<int>& stack, const std::vector<bool>& distractor,
                const std::vector<bool>& turnedRight) {
    bool anyNeeded = false;
    for (std::size_t j = 0; j < distractor.size(); ++j) {
        if (distractor[j]) continue;
        anyNeeded = true;
        // The stack's length is not compared, so entries above the needed shapes do not matter
        // here.
        if (j >= stack.size() || stack[j] != int(j)) return false;
        if (j >= turnedRight.size() || !turnedRight[j]) return false;
    }
    return anyNeeded;
}

std::string_view TurnMessage(int needed, int buildingIndex) {
    if (needed == 3 && buildingIndex == 1) return LevelMessage::RotateTop;
    if (buildingIndex == needed - 1) return LevelMessage::RotateLast;
    return {};
}

bool IsSecondShapeSnap(int needed, int buildingIndex, bool inOrder, int shapesOnStack) {
    return inOrder && needed == 3 && buildingIndex == 1 && shapesOnStack == 2;
}

}  // namespace nf::stacking
