// The off-screen window every bench that draws runs in.
#pragma once

#include <cstdio>
#include <memory>

#include "common/app/Platform.h"

namespace nf {

// An off-screen GL ES 3.0 window without sound, or null with a line on stderr naming the bench when
// the machine has no such renderer. `frameSamples` as in PlatformOptions (-1: the game's default).
inline std::unique_ptr<Platform> OpenBenchPlatform(const char* bench, int width = 1280, int height = 720,
                                                   int frameSamples = -1) {
    std::unique_ptr<Platform> platform =
        CreateSdlPlatform(PlatformOptions::OffscreenSilent(width, height, frameSamples));
    if (!platform) std::fprintf(stderr, "%s: no off-screen GL ES 3.0 renderer on this machine\n", bench);
    return platform;
}

}  // namespace nf
