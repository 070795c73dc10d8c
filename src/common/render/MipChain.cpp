#include "common/render/MipChain.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace nf {

void HalveRgba(const std::uint8_t* rgba, int width, int height, std::vector<std::uint8_t>& out) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    out.resize(std::size_t(w) * std::size_t(h) * 4);
    if (width <= 0 || height <= 0) return;
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::uint8_t* o = out.data();
    if (width == 1 || height == 1) {
        // A line: pairs along it, or the one pixel there is.
        const std::size_t step = width == 1 ? rowBytes : 4;
        const std::size_t next = std::max(width, height) > 1 ? step : 0;
        for (int i = 0; i < w * h; ++i, o += 4) {
            const std::uint8_t* a = rgba + 2 * std::size_t(i) * step;
            for (int c = 0; c < 4; ++c) o[c] = std::uint8_t((a[c] + a[next + c] + 1) / 2);
        }
        return;
    }
    // Two source pixels of a row in one 64-bit word; the channels summed side by side in 16-bit lanes.
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = rgba + 2 * std::size_t(y) * rowBytes;
        const std::uint8_t* b = a + rowBytes;
        for (int x = 0; x < w; ++x, a += 8, b += 8, o += 4) {
            std::uint64_t pa, pb;
            std::memcpy(&pa, a, 8);
            std::memcpy(&pb, b, 8);
            std::uint64_t even = (pa & kLanes) + (pb & kLanes);               // r, b of both pixels
            std::uint64_t odd = ((pa >> 8) & kLanes) + ((pb >> 8) & kLanes);  // g, a
            const std::uint32_t e = std::uint32_t(even + (even >> 32)) + 0x00020002u;
            const std::uint32_t d = std::uint32_t(odd + (odd >> 32)) + 0x00020002u;
            const std::uint32_t pixel = ((e >> 2) & 0x00FF00FFu) | (((d >> 2) & 0x00FF00FFu) << 8);
            std::memcpy(o, &pixel, 4);
        }
    }
}

int MipLevelCount(int width, int height) {
    int levels = 1;
    for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

}  // namespace nf
