// The shared colour table of the nets, indexed by ShapeColors.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/core/Types.h"

namespace nf {

enum class ShapeColors : int {
    White = 0,
    Red = 1,
    Green = 2,
    LightBlue = 3,
    Purple = 4,
    LightPurple = 5,
    Pink = 6,
    DarkPink = 7,
    Yellow = 8,
    Orange = 9,
};

struct ShapeSettings {
    // Filled once, when first used.
    static const std::vector<Color>& colors();
    static Color ColorOf(ShapeColors c);
    // Names as scene files write them ("White", "Red", ...).
    static const std::vector<std::string>& names();
};

}  // namespace nf
