// The off-screen window every bench that draws runs in.
#pragma once

#include <cstdio>
#include <memory>

#include "common/app/Platform.h"
#include "common/render/Camera.h"

namespace nf {

// An off-screen GL ES 3.0 window without sound, or null with a line on stderr naming the bench when
// the machine has no such renderer. `frameSamples` as in PlatformOptions (-1: the game's default);
// `reuseStillFrames` false draws every frame in full, as a bench of the drawing itself wants.
inline std::unique_ptr<Platform> OpenBenchPlatform(const char* bench, int width = 1280, int height = 720,
                                                   int frameSamples = -1, bool reuseStillFrames = true) {
    PlatformOptions options = PlatformOptions::OffscreenSilent(width, height, frameSamples);
    options.reuseStillFrames = reuseStillFrames;
    std::unique_ptr<Platform> platform = CreateSdlPlatform(options);
    if (!platform) std::fprintf(stderr, "%s: no off-screen GL ES 3.0 renderer on this machine\n", bench);
    return platform;
}

// A yardstick that stands still (the empty frame, one tiny solid) would be copied back like any still frame,
// and every ratio to it would be a ratio to a copy. Called before each of its frames, this changes its
// camera's background by less than one step of a pixel's colour: the picture stays the same, but is drawn.
inline void KeepDrawing(Camera& cam) {
    cam.backgroundColor.b = cam.backgroundColor.b == 0.4700f ? 0.4705f : 0.4700f;
}

}  // namespace nf
