// The full off-screen frame (logic, drawing, the frame finished and read back) of every scene the game
// ships, at 1280x720, next to the empty frame (one camera clearing the screen) measured in the same run.
// Each scene plays 90 frames first, so what is measured is the scene as a child sees it, uploads done;
// its first frame is shown beside it.
// Goal: every scene within 1.5 times the empty frame.
//
//     scene_bench [NAME...]      only the scenes named
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/render/Camera.h"

namespace nf {
namespace {

std::unique_ptr<Platform> gPlatform;
std::vector<std::uint8_t> gPixels;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Median milliseconds of a whole frame, over `frames` frames.
double MeasureFrames(World& w, int frames) {
    std::vector<double> ms;
    int width = 0, height = 0;
    for (int i = 0; i < frames; ++i) {
        double start = Seconds();
        w.Frame(1.0f / 60.0f);
        gPlatform->Render(w);
        gPlatform->ReadPixels(gPixels, width, height);
        ms.push_back((Seconds() - start) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

std::vector<std::string> ShippedScenes() {
    std::set<std::string> names;
    for (const std::string& folder : ContentFolders()) {
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(folder) / "scenes", ec))
            if (e.path().extension() == ".json") names.insert(e.path().stem().string());
    }
    return {names.begin(), names.end()};
}

}  // namespace
}  // namespace nf

int main(int argc, char** argv) {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    PlatformOptions o;
    o.mode = PlatformMode::Offscreen;
    o.width = 1280;
    o.height = 720;
    o.audio = false;
    gPlatform = CreateSdlPlatform(o);
    if (!gPlatform) {
        std::fprintf(stderr, "scene_bench: no off-screen GL ES 3.0 renderer on this machine\n");
        return 1;
    }
    std::vector<std::string> scenes =
        argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : ShippedScenes();
    double empty = 0;
    {
        World w;
        w.setScreenSize(gPlatform->drawableSize());
        w.CreateObject("Main Camera")->AddComponent<Camera>();
        MeasureFrames(w, 30);
        empty = MeasureFrames(w, 120);
    }
    std::printf("whole off-screen frame at 1280x720 (median of 120), empty frame %.2f ms:\n", empty);
    double worst = 0;
    std::string worstName;
    for (const std::string& name : scenes) {
        World w;
        w.time().fixedStep = 1.0f / 60.0f;
        w.setScreenSize(gPlatform->drawableSize());
        for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
        if (!w.scenes().LoadSceneNow(name)) {
            std::printf("  %-20s did not load\n", name.c_str());
            continue;
        }
        // The first frame after the load (every scene before it already shown): uploads, and whatever the
        // driver still had to build for it.
        double first = MeasureFrames(w, 1);
        MeasureFrames(w, 89);
        double ms = MeasureFrames(w, 120);
        std::printf("  %-20s %7.2f ms  x%.2f   first frame %7.2f ms\n", name.c_str(), ms, ms / empty, first);
        if (ms / empty > worst) worst = ms / empty, worstName = name;
    }
    std::printf("  busiest: %s at x%.2f of the empty frame (goal: at most x1.5)\n", worstName.c_str(), worst);
    gPlatform.reset();
    return 0;
}
