#include "common/render/FrameSamples.h"

namespace nf {

int FrameSamplesFor(int width, int height, int asked) {
    if (asked >= 0) return asked;
    const long pixels = long(width > 0 ? width : 0) * long(height > 0 ? height : 0);
    return pixels <= kFourSamplesUpToPixels ? 4 : 2;
}

}  // namespace nf
