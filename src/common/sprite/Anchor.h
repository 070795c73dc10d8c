// Where a sprite or a block of text sits relative to its node: which of its nine points is at the origin.
#pragma once

#include <string>
#include <vector>

#include "common/core/Types.h"

namespace nf {

enum class Anchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// The names scene files use, in the order of the enumeration.
const std::vector<std::string>& AnchorNames();

// An axis-aligned rectangle in a node's x-y plane.
struct Rect2 {
    Vec2 min{0, 0}, max{0, 0};
    Vec2 size() const { return max - min; }
    // Lower and left edges inside, upper and right edges outside, so neighbours never both contain a point.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

// The anchor point as a fraction of the box from its lower left corner: LowerLeft (0, 0), UpperRight (1, 1).
inline Vec2 AnchorFraction(Anchor a) {
    int i = static_cast<int>(a);
    return {float(i % 3) * 0.5f, 1.0f - float(i / 3) * 0.5f};
}

}  // namespace nf
