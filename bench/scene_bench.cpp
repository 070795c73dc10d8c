// The whole off-screen frame (logic, drawing, the frame finished and read back) of every scene the game
// ships, at 1280x720, next to the empty frame (one camera clearing the screen, drawn every frame though it
// stands still) measured in the same run,
// and the frames of each scene's change: those of the fade out before it (its pictures and sounds read
// ahead meanwhile), its first frame with its load, and the frames right after. The renderer is warmed
// up first, as the splash has it done in the game.
//
// The machine is often shared: the empty and the scene frames are measured in turns (a few frames of
// each, many times), so a change of load falls on both, and the load average is printed beside the
// figures, with the ratio of processor time (all threads of the process), which load disturbs less. Each
// scene plays 90 frames before it is measured, so what is measured is the scene as a child
// sees it, uploads done.
// Goals: every scene within 1.5 times the empty frame; the first frame of every scene within one 60 Hz
// frame (16.7 ms).
//
//     scene_bench [--no-ahead] [--detail] [--size WxH] [--msaa N] [NAME...]
//         at that size (1280x720), with N samples a pixel (default: one and the smoothing pass), only
//         the scenes named; --no-ahead loads each scene without reading its assets ahead during a fade;
//         --detail prints where the time of each of a scene's first ten frames went.
//         The sub-level select of level 3, still and turning, with its first three frames one by one,
//         comes last when no scene or "subLevelSelect" is named.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchPlatform.h"
#include "BenchProgress.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "common/render/RenderWarmUp.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Font.h"
#include "menus/SubLevelSelectManager.h"
#include "progress/GameData.h"

namespace nf {
namespace {

constexpr double kFrameGoalMs = 1000.0 / 60.0;
constexpr double kRatioGoal = 1.5;
// The frames after a load that count as part of it, and those of the fade out before it.
constexpr int kLoadFrames = 30;
constexpr int kFadeFrames = 60;

std::unique_ptr<Platform> gPlatform;
std::vector<std::uint8_t> gPixels;

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The parts of the last frame: logic, drawing (the platform's whole Render) and reading it back (the
// wait for the driver to finish drawing it).
struct FrameParts {
    double logicMs = 0, renderMs = 0, readMs = 0;
} gLast;

// One whole frame; its milliseconds, and the part spent in the game's logic.
// The yardsticks (the empty frame, the tiny solid), drawn every frame though they stand still.
std::vector<std::pair<World*, Camera*>> gDrawnEveryFrame;

double Frame(World& w, double* logicMs = nullptr) {
    int width = 0, height = 0;
    for (auto [world, cam] : gDrawnEveryFrame)
        if (world == &w) KeepDrawing(*cam);
    const double start = NowMs();
    w.Frame(1.0f / 60.0f);
    const double logic = NowMs();
    gPlatform->Render(w);
    const double rendered = NowMs();
    gPlatform->ReadPixels(gPixels, width, height);
    gLast = {logic - start, rendered - logic, NowMs() - rendered};
    if (logicMs) *logicMs = logic - start;
    return NowMs() - start;
}

// Processor time of the whole process (the driver's drawing threads included), milliseconds: steadier
// than the wall clock when other programs share the machine.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Medians of the empty frame and of the scene's frame, measured in turns.
struct Pair {
    double empty = 0, scene = 0;
    double emptyCpu = 0, sceneCpu = 0;  // mean processor time a frame
    double ratio() const { return empty > 0 ? scene / empty : 0; }
    double cpuRatio() const { return emptyCpu > 0 ? sceneCpu / emptyCpu : 0; }
};
Pair MeasureInTurns(World& empty, World& scene, const std::function<void(int)>& beforeSceneFrame = {}) {
    std::vector<double> e, s;
    double eCpu = 0, sCpu = 0;
    int frame = 0;
    for (int round = 0; round < 24; ++round) {
        double c = CpuMs();
        for (int i = 0; i < 5; ++i) e.push_back(Frame(empty));
        eCpu += CpuMs() - c;
        c = CpuMs();
        for (int i = 0; i < 5; ++i) {
            if (beforeSceneFrame) beforeSceneFrame(frame++);
            s.push_back(Frame(scene));
        }
        sCpu += CpuMs() - c;
    }
    return {Median(e), Median(s), eCpu / double(e.size()), sCpu / double(s.size())};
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

void UseScenes(World& w) {
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize(gPlatform->drawableSize());
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
}

struct Worst {
    std::string name;
    double value = 0;
    void Offer(const std::string& n, double v) {
        if (v > value) value = v, name = n;
    }
};

}  // namespace
}  // namespace nf

int main(int argc, char** argv) {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    struct {
        int width = 1280, height = 720, frameSamples = -1;
        bool ahead = true, detail = false;
    } o;
    std::vector<std::string> args(argv + 1, argv + argc);
    while (!args.empty() && (args[0] == "--no-ahead" || args[0] == "--detail")) {
        (args[0] == "--no-ahead" ? o.ahead : o.detail) = args[0] == "--detail";
        args.erase(args.begin());
    }
    while (args.size() >= 2 && (args[0] == "--size" || args[0] == "--msaa")) {
        if (args[0] == "--size" && std::sscanf(args[1].c_str(), "%dx%d", &o.width, &o.height) != 2) {
            std::fprintf(stderr, "scene_bench: --size needs WIDTHxHEIGHT\n");
            return 1;
        }
        if (args[0] == "--msaa") o.frameSamples = std::atoi(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    // The art the splash would choose for this screen: double-resolution pictures above 768 rows.
    ArtSet::SetCurrent(o.height > 768 ? "2x" : "1x");
    gPlatform = OpenBenchPlatform("scene_bench", o.width, o.height, o.frameSamples);
    if (!gPlatform) return 1;
    const double loadBefore = LoadAverage();
    World empty;
    empty.setScreenSize(gPlatform->drawableSize());
    gDrawnEveryFrame.emplace_back(&empty, empty.CreateObject("Main Camera")->AddComponent<Camera>());
    {
        // What the splash has done before any other scene shows.
        LoadDefaultFontAhead();
        RenderWarmUp& warm = empty.Service<RenderWarmUp>();
        warm.SetDrawing();
        warm.Request();
        double ms = 0;
        for (int i = 0; i < 2; ++i) ms += Frame(empty);
        std::printf("renderer warm-up (on the splash): %.1f ms\n", ms);
    }
    for (int i = 0; i < 30; ++i) Frame(empty);

    std::vector<std::string> scenes = !args.empty() ? args : ShippedScenes();
    double solidMs = 0;
    {
        // The least a screen with solids costs: one tiny lit cube, so the frame gets its smoothing (the
        // pass, or the multisampled buffer and its resolve). Not the goal's yardstick; it tells the cost
        // of 3D itself from that of a scene (the "3D" ratios below).
        World solid;
        solid.setScreenSize(gPlatform->drawableSize());
        Camera* solidCamera = solid.CreateObject("Main Camera")->AddComponent<Camera>();
        solidCamera->transform().setPosition({0, 0, -10});
        gDrawnEveryFrame.emplace_back(&solid, solidCamera);
        auto* cube = solid.CreateObject("Cube")->AddComponent<MeshRenderer>();
        cube->sharedMesh = Mesh::Cube();
        cube->materials.push_back(std::make_shared<Material>());
        cube->transform().setLocalScale({0.01f, 0.01f, 0.01f});
        for (int i = 0; i < 10; ++i) Frame(solid);
        const Pair e = MeasureInTurns(empty, solid);
        gDrawnEveryFrame.pop_back();  // the world goes
        solidMs = e.scene;
        std::printf(
            "empty frame %.2f ms (cpu %.2f ms); a 3D screen with one tiny solid %.2f ms (cpu %.2f ms)\n",
            e.empty, e.emptyCpu, e.scene, e.sceneCpu);
    }
    std::printf(
        "whole off-screen frame at %dx%d, medians of 120 frames taken in turns with the empty frame\n"
        "(goal: scene at most x%.1f of the empty frame; first frame after the load at most %.1f ms;\n"
        "\"3D\": times the 3D screen with one tiny solid above, measured once at the start)\n",
        o.width, o.height, kRatioGoal, kFrameGoalMs);
    auto ofSolid = [&](double ms) { return solidMs > 0 ? ms / solidMs : 0; };
    Worst ratio, first, busiestMs;
    for (const std::string& name : scenes) {
        World w;
        UseScenes(w);
        // As the game does while the screen fades out to a scene (a second): its pictures and sounds are
        // read ahead, and the pictures handed to the driver a few a frame. The slowest frame of the fade
        // counts too.
        double fadeMs = 0;
        RenderReport fadeReport;
        if (o.ahead) {
            w.scenes().LoadAssetsAhead(name);
            // Paced like the game, a frame every 16.7 ms, so the worker has the time it has there.
            const double fadeStart = NowMs();
            for (int i = 0; i < kFadeFrames; ++i) {
                if (const double ms = Frame(empty); ms > fadeMs)
                    fadeMs = ms, fadeReport = gPlatform->lastRenderReport();
                const double next = fadeStart + (i + 1) * kFrameGoalMs;
                if (const double wait = next - NowMs(); wait > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
            }
        }
        // The game loads a scene at the end of a frame's logic and draws it in the same frame: the load
        // counts in the first frame.
        const double loadStart = NowMs();
        if (!w.scenes().LoadSceneNow(name)) {
            std::printf("  %-20s did not load\n", name.c_str());
            continue;
        }
        const double loadMs = NowMs() - loadStart;
        double logic = 0;
        const double firstMs = loadMs + Frame(w, &logic);
        const RenderReport report = gPlatform->lastRenderReport();
        // Pictures that show a frame or two later (objects started, tweens begun) upload then: the
        // slowest of the frames right after the first is a load frame too.
        double nextMs = 0, nextLogic = 0;
        int nextFrame = 0;
        RenderReport nextReport;
        if (o.detail)
            std::printf("      frame 1 %5.1f ms: load %.1f, logic %.1f, render %.1f, read back %.1f; %s\n",
                        firstMs, loadMs, gLast.logicMs, gLast.renderMs, gLast.readMs,
                        report.Describe().c_str());
        for (int i = 1; i < 90; ++i) {
            double l = 0;
            const double ms = Frame(w, &l);
            if (o.detail && i < 10)
                std::printf("      frame %d %5.1f ms: logic %.1f, render %.1f, read back %.1f; %s\n", i + 1,
                            ms, gLast.logicMs, gLast.renderMs, gLast.readMs,
                            gPlatform->lastRenderReport().Describe().c_str());
            if (i < kLoadFrames && ms > nextMs)
                nextMs = ms, nextLogic = l, nextFrame = i + 1, nextReport = gPlatform->lastRenderReport();
        }
        const Pair p = MeasureInTurns(empty, w);
        const double worstMs = std::max({firstMs, nextMs, fadeMs});
        std::printf(
            "  %-20s %6.2f ms  x%.2f %s (cpu %5.2f ms x%.2f; 3D x%.2f)   first frame %5.1f ms, next %5.1f, "
            "fade %5.1f %s\n",
            name.c_str(), p.scene, p.ratio(), p.ratio() <= kRatioGoal ? "ok  " : "OVER", p.sceneCpu,
            p.cpuRatio(), ofSolid(p.scene), firstMs, nextMs, fadeMs, worstMs <= kFrameGoalMs ? "ok" : "OVER");
        if (firstMs > kFrameGoalMs)
            std::printf("      first frame: load %.1f ms, logic %.1f ms; %s\n", loadMs, logic,
                        report.Describe().c_str());
        if (nextMs > kFrameGoalMs)
            std::printf("      frame %d: logic %.1f ms; %s\n", nextFrame, nextLogic,
                        nextReport.Describe().c_str());
        if (fadeMs > kFrameGoalMs) std::printf("      fade frame: %s\n", fadeReport.Describe().c_str());
        ratio.Offer(name, p.ratio());
        busiestMs.Offer(name, p.scene);
        first.Offer(name, worstMs);
    }

    // The sub-level select of level 3 (the first two levels finished), settled, and with the carousel
    // turning one net a second, so the panel's picture changes as a child makes it change; also when it
    // is among the scenes named. Its first frames are shown one by one: the carousel's nets come in the
    // frame after the load, with the level's own scene.
    if (args.empty() || std::find(args.begin(), args.end(), "subLevelSelect") != args.end()) {
        BenchProgressUpTo(2);
        for (bool turning : {false, true}) {
            World w;
            UseScenes(w);
            const double loadStart = NowMs();
            if (!w.scenes().LoadSceneNow("subLevelSelect")) {
                std::printf("  the sub-level select did not load\n");
                break;
            }
            const double loadMs = NowMs() - loadStart;
            if (!turning) {
                std::printf("  sub-level select, level 3, first frames (load %.1f ms in the first):\n",
                            loadMs);
                for (int i = 0; i < 3; ++i) {
                    double logic = 0;
                    const double ms = Frame(w, &logic) + (i == 0 ? loadMs : 0);
                    std::printf("      frame %d %5.1f ms: logic %.1f; %s\n", i + 1, ms, logic,
                                gPlatform->lastRenderReport().Describe().c_str());
                }
            }
            for (int i = 0; i < 150; ++i) Frame(w);
            auto* manager = w.FindObjectOfType<SubLevelSelectManager>();
            const Pair p = MeasureInTurns(empty, w, [&](int frame) {
                if (turning && manager && frame % 60 == 59) manager->GotoNextSubLevel();
            });
            const std::string label =
                std::string("sub-level select, level 3, ") + (turning ? "turning" : "still");
            std::printf("  %-36s %6.2f ms  x%.2f %s (cpu %5.2f ms x%.2f; empty %.2f ms; 3D x%.2f)\n",
                        label.c_str(), p.scene, p.ratio(), p.ratio() <= kRatioGoal ? "ok  " : "OVER",
                        p.sceneCpu, p.cpuRatio(), p.empty, ofSolid(p.scene));
            ratio.Offer(label, p.ratio());
            busiestMs.Offer(label, p.scene);
        }
        GameData::ResetForNewProcess();
    }
    std::printf("busiest: %s at x%.2f of the empty frame (goal: at most x%.1f)\n", ratio.name.c_str(),
                ratio.value, kRatioGoal);
    std::printf("slowest: %s, %.2f ms, x%.2f of the 3D screen with one tiny solid\n", busiestMs.name.c_str(),
                busiestMs.value, ofSolid(busiestMs.value));
    std::printf("slowest first frame: %s, %.1f ms (goal: at most %.1f ms)\n", first.name.c_str(), first.value,
                kFrameGoalMs);
    std::printf("load average %.1f before, %.1f after (figures taken on a busy machine run slow)\n",
                loadBefore, LoadAverage());
    gPlatform.reset();
    return 0;
}
