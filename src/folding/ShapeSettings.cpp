#include "folding/ShapeSettings.h"

#include <algorithm>
#include <cmath>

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

namespace {

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float Luminance(Color c) { return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b); }

// The colour's hue in degrees (0 red, 120 green, 240 blue), or -1 for a grey.
float Hue(Color c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b}), span = hi - lo;
    if (span < 0.1f) return -1;
    float h = hi == c.r ? (c.g - c.b) / span : hi == c.g ? 2 + (c.b - c.r) / span : 4 + (c.r - c.g) / span;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

}  // namespace

float ShapeSettings::Contrast(Color a, Color b) {
    float la = Luminance(a) + 0.05f, lb = Luminance(b) + 0.05f;
    return std::max(la, lb) / std::min(la, lb);
}

Color ShapeSettings::FlashColor(Color resting) {
    const Color white{1, 1, 1, 1};
    if (Contrast(white, resting) >= 3.0f) return white;
    // A light face blinks to a strong colour of its own family, so the blink back to its resting colour
    // passes through bright ones: yellow blinks red (through orange; through blue it would pass olive),
    // green and light blue deep green, white and grey deep blue.
    const Color deep[] = {{0.08f, 0.16f, 0.62f, 1}, {0.86f, 0.08f, 0.06f, 1}, {0.02f, 0.32f, 0.1f, 1}};
    const Color* best = &deep[0];  // deep blue marks the colourless ones (white, the grey of distractors)
    if (float h = Hue(resting); h >= 0) {
        float nearest = 1e9f;
        for (const Color& d : deep) {
            float apart = std::fabs(Hue(d) - h);
            apart = std::min(apart, 360 - apart);
            if (Contrast(d, resting) >= 3.0f && apart < nearest) {
                nearest = apart;
                best = &d;
            }
        }
    }
    return *best;
}

}  // namespace nf
