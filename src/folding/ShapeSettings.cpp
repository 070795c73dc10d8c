#include "folding/ShapeSettings.h"

namespace nf {

const std::vector<Color>& ShapeSettings::colors() {
    static const std::vector<Color> table = {
        {1, 1, 1, 1},
        {0.84f, 0.07f, 0.07f, 1},
        {0.51f, 0.75f, 0.23f, 1},
        {0.35f, 0.77f, 0.78f, 1},
        {0.49f, 0.38f, 0.9f, 1},
        {0.7f, 0.38f, 0.9f, 1},
        {0.93f, 0.26f, 0.91f, 1},
        {0.93f, 0.26f, 0.68f, 1},
        {1, 0.85f, 0, 1},
        {0.95f, 0.43f, 0, 1},
    };
    return table;
}

Color ShapeSettings::ColorOf(ShapeColors c) {
    auto i = std::size_t(c);
    return i < colors().size() ? colors()[i] : Color::White();
}

const std::vector<std::string>& ShapeSettings::names() {
    static const std::vector<std::string> n = {"White",       "Red",  "Green",    "LightBlue", "Purple",
                                               "LightPurple", "Pink", "DarkPink", "Yellow",    "Orange"};
    return n;
}

}  // namespace nf
