// Where each picture of a sprite collection goes in its atlas.
#pragma once

#include <string>
#include <vector>

namespace atlas {

// The largest atlas side every GL ES 3 tablet can sample from.
inline constexpr int kMaxAtlasSide = 4096;
// Atlas sides are whole multiples of this: rows stay aligned and the picture could be compressed later.
inline constexpr int kSideStep = 4;

struct Size {
    int width = 0, height = 0;
};

struct Placement {
    int x = 0, y = 0;  // top-left of the picture in the atlas, in pixels
};

// The atlas of least area that takes every picture with `padding` pixels all round it, at most
// kMaxAtlasSide on a side. Sides need not be powers of two (GL ES 3 samples and mipmaps any size), so one
// wide backdrop does not round its atlas up to twice its width. Empty (with `error` set) when the pictures
// cannot fit.
std::vector<Placement> Pack(const std::vector<Size>& pictures, int padding, int& atlasWidth, int& atlasHeight,
                            std::string* error = nullptr);

}  // namespace atlas
