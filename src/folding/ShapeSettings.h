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

    // The colour a hint flashes a face to from its resting colour: white lifts a dark face; a light one
    // blinks to a strong colour of its own family (red for yellow, deep green for green and light blue,
    // deep blue for white and grey), so the blink never passes through a muddy colour. For every colour of
    // the table and the grey of distractor puzzles the flash differs from the face by a contrast of 3:1 or
    // more.
    static Color FlashColor(Color resting);
    // How far apart two colours look: the ratio of their relative luminances (each plus 0.05), 1 to 21.
    static float Contrast(Color a, Color b);
};

}  // namespace nf
