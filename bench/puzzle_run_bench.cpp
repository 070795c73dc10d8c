// A 1,200-frame puzzle run as a child plays it: Level 1-1 inside the scene "level" (its load included),
// folded by the test bot's touches, drawn off-screen at 1280x720 with every frame finished, as the game's
// own loop does it. The bot plays the run once without drawing, recording its touches as an input
// script; the game then plays that script with the renderer, warmed up first as the splash has it done.
// Before it, a second of fade out reads the level's assets ahead, as the fader does in the game.
// Goal: no frame over 16.7 ms. The slowest frames over it are listed with where their time went.
//
//     puzzle_run_bench [--no-ahead] [--detail] [--size WxH] [LEVEL SUBLEVEL]
//
// default: 1 1 at 1280x720; --no-ahead: no reading ahead; --detail: where the time of each of the first
// frames went; --size: played and drawn at that size (2x art above 768 rows, as the splash chooses).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchPlatform.h"
#include "BenchProgress.h"
#include "common/app/FrameStats.h"
#include "common/app/InputScript.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/Camera.h"
#include "common/render/RenderWarmUp.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Font.h"
#include "level/LevelManager.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"

namespace nf {
namespace {

constexpr long kFrames = 1200;
int gWidth = 1280, gHeight = 720;  // --size
constexpr double kFrameGoalMs = 1000.0 / 60.0;

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FreshProgress(int level, int subLevel) {
    FreshBenchProgress();
    GameData::levelIndex = level;
    GameData::subLevelIndex = subLevel;
}

void UseScenes(World& w) {
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize({float(gWidth), float(gHeight)});
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
}

// The bot's touches over the whole run, as script lines; empty when the puzzle could not be played.
std::vector<std::string> RecordRun(int level, int subLevel, std::string& failure) {
    FreshProgress(level, subLevel);
    World w;
    UseScenes(w);
    std::vector<std::string> lines;
    if (!w.scenes().LoadSceneNow("level")) return failure = "the scene \"level\" did not load", lines;
    PlayerBot bot(w);
    bot.Record(&lines);
    auto* manager = w.FindObjectOfType<LevelManager>();
    while (manager && !manager->ready() && bot.framesPlayed() < kFrames) bot.Frame();
    PuzzleSolver solver(w, bot);
    if (!solver.Solve(&failure)) lines.clear();
    while (bot.framesPlayed() < kFrames) bot.Frame();
    return lines;
}

}  // namespace
}  // namespace nf

int main(int argc, char** argv) {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool ahead = true, detail = false;
    while (!args.empty() && (args[0] == "--no-ahead" || args[0] == "--detail" || args[0] == "--size")) {
        if (args[0] == "--size") {
            if (args.size() < 2 || std::sscanf(args[1].c_str(), "%dx%d", &gWidth, &gHeight) != 2) {
                std::fprintf(stderr, "puzzle_run_bench: --size needs WIDTHxHEIGHT\n");
                return 1;
            }
            args.erase(args.begin());
        } else {
            (args[0] == "--no-ahead" ? ahead : detail) = args[0] == "--detail";
        }
        args.erase(args.begin());
    }
    // The art the splash would choose for this screen: double-resolution pictures above 768 rows.
    ArtSet::SetCurrent(gHeight > 768 ? "2x" : "1x");
    const int level = args.size() >= 2 ? std::atoi(args[0].c_str()) : 1,
              subLevel = args.size() >= 2 ? std::atoi(args[1].c_str()) : 1;
    std::string failure;
    std::vector<std::string> lines = RecordRun(level - 1, subLevel - 1, failure);
    if (lines.empty()) {
        std::fprintf(stderr, "puzzle_run_bench: the bot could not play Level %d-%d: %s\n", level, subLevel,
                     failure.c_str());
        return 1;
    }
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    InputScript script;
    if (!InputScript::Parse(text, "recorded run", script, failure)) {
        std::fprintf(stderr, "puzzle_run_bench: %s\n", failure.c_str());
        return 1;
    }

    std::unique_ptr<Platform> platform = OpenBenchPlatform("puzzle_run_bench", gWidth, gHeight);
    if (!platform) return 1;
    double load[1] = {0};
    getloadavg(load, 1);
    FreshProgress(level - 1, subLevel - 1);
    World w;
    UseScenes(w);
    double fadeWorstMs = 0;
    {
        World splash;
        splash.setScreenSize(platform->drawableSize());
        splash.CreateObject("Camera")->AddComponent<Camera>();
        LoadDefaultFontAhead();
        RenderWarmUp& warm = splash.Service<RenderWarmUp>();
        warm.SetDrawing();
        warm.Request();
        for (int i = 0; i < 2; ++i) platform->Render(splash);
        // The second the sub-level select fades out to the level, reading its pictures and sounds ahead
        // as the fader has it done, paced a frame every 16.7 ms as in the game.
        if (ahead) w.scenes().LoadAssetsAhead("level");
        const double fadeStart = NowMs();
        for (int i = 0; i < 60; ++i) {
            const double start = NowMs();
            splash.Frame(1.0f / 60.0f);
            platform->Render(splash);
            fadeWorstMs = std::max(fadeWorstMs, NowMs() - start);
            if (const double wait = fadeStart + (i + 1) * kFrameGoalMs - NowMs(); wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
        }
    }
    struct Slow {
        long frame;
        double ms, logicMs;
        RenderReport report;
    };
    std::vector<Slow> slow, all;
    FrameStats stats;
    InputBuilder input;
    // The level, its puzzle and its help load over the first frames: the slowest of them.
    constexpr long kLoadFrames = 10;
    Slow loadFrameWorst{0, 0, 0, {}};
    const double loadStart = NowMs();
    w.scenes().LoadSceneNow("level");
    const double loadMs = NowMs() - loadStart;
    for (long frame = 0; frame < kFrames; ++frame) {
        const double start = NowMs();
        script.Feed(frame, input);
        input.BuildFrame(w.input());
        w.Frame(1.0f / 60.0f);
        const double logic = NowMs();
        platform->Render(w);
        double ms = NowMs() - start;
        if (frame == 0) ms += loadMs;  // in the game the load happens in the frame that asks for it
        if (frame < kLoadFrames && ms > loadFrameWorst.ms)
            loadFrameWorst = {frame, ms, logic - start, platform->lastRenderReport()};
        stats.Add(ms / 1000.0);
        if (ms > kFrameGoalMs) slow.push_back({frame, ms, logic - start, platform->lastRenderReport()});
        all.push_back({frame, ms, logic - start, platform->lastRenderReport()});
    }
    const bool solved =
        GameData::levels[std::size_t(level - 1)].sublevels[std::size_t(subLevel - 1)].bestTime > 0;
    std::printf(
        "Level %d-%d played by recorded touches, %ld frames at %dx%d off-screen (the level scene's load, "
        "%.1f ms, counted in the first)%s\n",
        level, subLevel, kFrames, gWidth, gHeight, loadMs,
        solved ? ", puzzle finished" : ", PUZZLE NOT FINISHED");
    // The worst of them, in the order they came.
    std::vector<Slow> worst = slow;
    std::sort(worst.begin(), worst.end(), [](const Slow& a, const Slow& b) { return a.ms > b.ms; });
    if (worst.size() > 12) worst.resize(12);
    std::sort(worst.begin(), worst.end(), [](const Slow& a, const Slow& b) { return a.frame < b.frame; });
    if (!worst.empty()) std::printf("the %zu slowest frames:\n", worst.size());
    for (const Slow& s : worst)
        std::printf("  frame %4ld %6.1f ms: logic %.1f ms; %s\n", s.frame, s.ms, s.logicMs,
                    s.report.Describe().c_str());
    // What the game itself costs, apart from drawing (the machine's load shows mostly in the drawing).
    std::sort(all.begin(), all.end(), [](const Slow& a, const Slow& b) { return a.logicMs > b.logicMs; });
    std::printf("the frames with the most logic:");
    for (std::size_t i = 0; i < std::min<std::size_t>(6, all.size()); ++i)
        std::printf(" %ld (%.1f ms)", all[i].frame, all[i].logicMs);
    std::printf("\n");
    std::printf(
        "slowest frame of the fade out before it: %.1f ms; of the first %ld (the loads): frame %ld, %.1f "
        "ms: logic %.1f ms; %s\n",
        fadeWorstMs, kLoadFrames, loadFrameWorst.frame, loadFrameWorst.ms, loadFrameWorst.logicMs,
        loadFrameWorst.report.Describe().c_str());
    // Frame by frame while the level, its puzzle and its help come in (logic in brackets).
    std::printf("the first %ld frames:", kLoadFrames);
    for (long i = 0; i < std::min<long>(kLoadFrames, long(all.size())); ++i) {
        const auto it = std::find_if(all.begin(), all.end(), [i](const Slow& s) { return s.frame == i; });
        std::printf(" %.1f (%.1f)", it->ms, it->logicMs);
    }
    std::printf(" ms\n");
    if (detail)
        for (long i = 0; i < std::min<long>(kLoadFrames, long(all.size())); ++i) {
            const auto it = std::find_if(all.begin(), all.end(), [i](const Slow& s) { return s.frame == i; });
            std::printf("  frame %ld %5.1f ms: logic %.1f; %s\n", i, it->ms, it->logicMs,
                        it->report.Describe().c_str());
        }
    const FrameStats::Summary sum = stats.Summarize();
    std::printf(
        "frames over 16.7 ms: %zu of %ld, worst %.1f ms, median %.2f ms, 99th %.2f ms (goal: none over)\n",
        sum.overBudget, kFrames, sum.worst * 1e3, sum.median * 1e3, sum.p99 * 1e3);
    double after[1] = {0};
    getloadavg(after, 1);
    std::printf("load average %.1f before, %.1f after (figures taken on a busy machine run slow)\n", load[0],
                after[0]);
    GameData::ResetForNewProcess();
    return 0;
}
