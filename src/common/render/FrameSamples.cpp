/*
 * Picks the edge pass or multisampling from one number, never both.
 */
#include "common/render/FrameSamples.h"

namespace nf {

FrameSmoothing FrameSmoothingFor(int asked) {
    if (asked < 0) return {0, true};
    return {asked, false};
}

}  // namespace nf
