// Presses beside a net: how far past its edge, and whether a finger there still reaches one of its faces
// (past the ring of probe rays, up to a finger's radius).
#pragma once

#include <vector>

#include "folding/Picking.h"

namespace nf::test {

struct FingerReachCase {
    const char* name;
    float beyond;  // pixels past the net's edge
    bool picks;
};

inline std::vector<FingerReachCase> FingerReachCases(float reach) {
    return {{"just past the probe ring", picking::kProbeRadius + 6, true},
            {"at the rim of a finger", reach - 3, true},
            {"beyond a finger's reach", reach + 10, false}};
}

}  // namespace nf::test
