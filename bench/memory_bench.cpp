// Memory of a long scripted run: a puzzle played from the start 40 times (the scene loaded again each
// time, as a restart does), drawn off-screen at 1280x720. Prints the resident memory after the first and
// the last restart and the peak. Goal: a peak of at most 150 MB and no growth from the first restart to
// the last.
//
//     memory_bench [SCENE [RESTARTS [FRAMES]]]     default "Test Building", 40, 120
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/app/FrameStats.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/input/Input.h"

namespace {

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    const std::string scene = argc > 1 ? argv[1] : "Test Building";
    const int restarts = argc > 2 ? std::atoi(argv[2]) : 40;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 120;
    PlatformOptions o;
    o.mode = PlatformMode::Offscreen;
    o.audio = false;
    auto platform = CreateSdlPlatform(o);
    if (!platform) {
        std::fprintf(stderr, "memory_bench: no off-screen GL ES 3.0 renderer on this machine\n");
        return 1;
    }
    World w;
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize(platform->drawableSize());
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
    InputBuilder input;
    double first = 0, last = 0;
    for (int r = 1; r <= restarts; ++r) {
        if (!w.scenes().LoadSceneNow(scene)) {
            std::fprintf(stderr, "memory_bench: scene %s did not load\n", scene.c_str());
            return 1;
        }
        for (int i = 0; i < frames; ++i) {
            // A finger presses and drags across the middle now and then, so the puzzle does some work.
            const int t = i % 60;
            input.MouseMove({500.0f + float(t) * 5.0f, 300.0f});
            if (t == 10) input.MouseButton(0, true);
            if (t == 40) input.MouseButton(0, false);
            input.BuildFrame(w.input());
            w.Frame(1.0f / 60.0f);
            platform->Render(w);
        }
        if (r == 1) first = ResidentMegabytes();
        last = ResidentMegabytes();
    }
    std::printf("memory of %d restarts of \"%s\" (%d frames each), off-screen at 1280x720:\n", restarts,
                scene.c_str(), frames);
    std::printf(
        "  resident after the first %.1f MB, after the last %.1f MB (growth %+.1f MB), peak %.1f MB\n", first,
        last, last - first, double(PeakMemoryBytes()) / (1024.0 * 1024.0));
    std::printf("  goal: peak at most 150 MB, no growth\n");
    return 0;
}
