// The off-screen renderer for tests that look at real pixels. Null when this machine cannot make a GL ES
// context off-screen, with `reason` saying what the platform logged (the test then skips with it).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "common/app/Platform.h"

namespace nf::test {

// Where tests keep their screenshots for people to look at: $NETFOLD_SCREENSHOT_DIR, else screenshots/.
inline std::string ScreenshotFolder() {
    const char* env = std::getenv("NETFOLD_SCREENSHOT_DIR");
    return env && *env ? env : "screenshots";
}

// `frameSamples` as in PlatformOptions (-1: the game's default).
inline std::unique_ptr<Platform> MakeOffscreenPlatform(int width, int height, std::string* reason = nullptr,
                                                       int frameSamples = -1) {
    LogCapture quiet;
    std::unique_ptr<Platform> platform =
        CreateSdlPlatform(PlatformOptions::OffscreenSilent(width, height, frameSamples));
    if (!platform && reason) {
        *reason = "no GL ES 3.0 context off-screen here";
        for (auto& line : quiet.lines) *reason += "; " + line;
    }
    return platform;
}

}  // namespace nf::test
