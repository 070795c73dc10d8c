// The smaller copies of a picture that are sampled when it is drawn smaller than its size. Built here on
// the CPU rather than by the driver: the software driver does it with a draw per level that waits for
// the frame in progress, tens of milliseconds for one large sprite sheet.
#pragma once

#include <cstdint>
#include <vector>

namespace nf {

// The picture at half its size (each side halved, rounded down, at least 1): every pixel the rounded
// mean of the 2x2 block it covers (of the 1x2 or 2x1 block at a side one pixel long). An odd last row
// or column is left out. RGBA8, rows tightly packed.
void HalveRgba(const std::uint8_t* rgba, int width, int height, std::vector<std::uint8_t>& out);

// How many levels a full chain down to 1x1 has, the picture itself included.
int MipLevelCount(int width, int height);

}  // namespace nf
