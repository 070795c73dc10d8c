#include "atlas/Pack.h"

#include <stb_rect_pack.h>  // implemented once in the platform layer

#include <algorithm>

namespace atlas {

namespace {
int RoundUp(int v, int step) { return (v + step - 1) / step * step; }
}  // namespace

// Every width from the widest picture up is tried with both skyline rules; the rows actually used give the
// height, and the smallest area wins.
std::vector<Placement> Pack(const std::vector<Size>& pictures, int padding, int& atlasWidth, int& atlasHeight,
                            std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::vector<Placement>{};
    };
    if (pictures.empty()) return fail("no pictures to pack");
    int widest = 0, totalWidth = 0;
    long long totalArea = 0;
    for (const Size& p : pictures) {
        if (p.width <= 0 || p.height <= 0) return fail("a picture has no size");
        widest = std::max(widest, p.width + 2 * padding);
        totalWidth += p.width + 2 * padding;
        totalArea += (long long)(p.width + 2 * padding) * (p.height + 2 * padding);
    }
    const std::string limit = std::to_string(kMaxAtlasSide) + "-pixel atlas";
    if (widest > kMaxAtlasSide) return fail("a picture is wider than a " + limit);
    std::vector<Placement> best;
    long long bestArea = -1;
    int bestSide = 0;
    const int lastWidth = std::min(kMaxAtlasSide, RoundUp(totalWidth, kSideStep));
    for (int w = RoundUp(widest, kSideStep); w <= lastWidth; w += kSideStep) {
        // Narrower than the pictures' area allows at the tallest height: nothing can fit.
        if ((long long)w * kMaxAtlasSide < totalArea) continue;
        for (int heuristic : {STBRP_HEURISTIC_Skyline_BL_sortHeight, STBRP_HEURISTIC_Skyline_BF_sortHeight}) {
            std::vector<stbrp_rect> rects(pictures.size());
            for (std::size_t i = 0; i < pictures.size(); ++i) {
                rects[i].id = int(i);
                rects[i].w = pictures[i].width + 2 * padding;
                rects[i].h = pictures[i].height + 2 * padding;
            }
            std::vector<stbrp_node> nodes(static_cast<std::size_t>(w));
            stbrp_context ctx;
            stbrp_init_target(&ctx, w, kMaxAtlasSide, nodes.data(), w);
            stbrp_setup_heuristic(&ctx, heuristic);
            if (!stbrp_pack_rects(&ctx, rects.data(), int(rects.size()))) continue;
            int used = 0;
            for (const stbrp_rect& r : rects) used = std::max(used, r.y + r.h);
            const int h = RoundUp(used, kSideStep);
            const long long area = (long long)w * h;
            // Of two atlases as small, the squarer one: its longest side is the one a device may not take.
            if (bestArea >= 0 && (area > bestArea || (area == bestArea && std::max(w, h) >= bestSide)))
                continue;
            bestArea = area;
            bestSide = std::max(w, h);
            atlasWidth = w;
            atlasHeight = h;
            best.assign(pictures.size(), {});
            for (const stbrp_rect& r : rects) best[std::size_t(r.id)] = {r.x + padding, r.y + padding};
        }
    }
    if (bestArea < 0) return fail("the pictures do not fit into a " + limit);
    return best;
}

}  // namespace atlas
