// Game time for one world. With a fixed step (tests, tools, recorded play) every frame lasts exactly that
// long, so runs repeat exactly.
#pragma once

#include <cstdint>

namespace nf {

struct Time {
    double time = 0;      // game seconds since the world started
    float deltaTime = 0;  // duration of the present frame
    std::uint64_t frameCount = 0;
    int targetFrameRate = 60;  // the desktop and phone loops pace frames to this
    float fixedStep = 0;       // > 0: every frame lasts exactly this long
    double realtime = 0;       // wall-clock seconds since start-up (for pacing and benchmarks only)
};

}  // namespace nf
