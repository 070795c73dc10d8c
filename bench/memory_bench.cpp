// Memory of a long scripted run: the title, then the forty puzzles played one after the other inside the
// real scene "level" (the level manager loads each puzzle and its help; the player bot solves it by touch;
// every frame is drawn off-screen), as a child plays through the game. Prints the resident memory after each
// puzzle, the peak within it, the first against the last and the growth per puzzle, beside the goal: a
// peak of at most 150 MB and no growth from the first puzzle to the last, told by playing the first puzzle
// again at the end (later puzzles hold more by themselves: bigger buildings, more nets). It also prints what
// each sprite collection costs decoded, in both art sets.
//
//     memory_bench [--size WxH] [--count N] [--first L-S] [--ahead] [--trace FRAMES]
//                                                   default 1280x720, all 40 puzzles from 1-1
//
// --first starts the run at a later puzzle: what a puzzle holds, told apart from what the run gathered
// on the way to it. --ahead changes scene as the fader does in the game: the next scene's pictures and
// sounds are read (and handed to the GPU) over a second of fade out before it loads. --trace prints, for
// the frames of the change from the title to the first puzzle, what each frame's logic and drawing took
// (resident peak and after, malloc's heap).
//     memory_bench --restarts SCENE [N [FRAMES]]     one scene loaded again N times (default 40, 120)
//
// Screens taller than 768 pixels get the 2x art, as the splash chooses.
#include <cstdio>
#include <cstdlib>  // says which C library this is
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BenchPlatform.h"
#include "common/app/FrameStats.h"
#include "common/app/Platform.h"
#include "common/audio/AudioClip.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/Memory.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/Mesh.h"
#include "common/render/RenderWarmUp.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/SpriteCollection.h"
#include "progress/GameData.h"
#include "puzzles/Puzzle.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"

namespace {

constexpr double kGoalMegabytes = 150;
// The fade out before a scene change, at 60 frames a second.
constexpr int kFadeFrames = 60;

// Resident memory now, the most since the last ResetPeak(), and how much of it is mapped files (the GL
// driver's own code, above all): MB.
struct Resident {
    double now = 0, peak = 0, files = 0;
    double allocated = 0;  // what the C library's malloc has handed out and not had back
    double kept = 0;       // what it has had back and keeps for reuse rather than give to the system
};

Resident ReadResident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kb) r.now = kb / 1024;
        if (key == "VmHWM:" && status >> kb) r.peak = kb / 1024;
        if (key == "RssFile:" && status >> kb) r.files = kb / 1024;
    }
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    r.allocated = double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
    r.kept = double(m.fordblks) / (1024.0 * 1024.0);
#endif
    return r;
}

// The peak so far is forgotten, so the next reading gives the peak of what comes after.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void PrintAtlasTable() {
    namespace fs = std::filesystem;
    std::map<std::string, std::map<std::string, double>> megabytes;  // collection -> set -> MB
    for (const std::string& folder : nf::ContentFolders())
        for (const char* set : {"1x", "2x"}) {
            const fs::path dir = fs::path(folder) / "sprites" / set;
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) continue;
            for (auto& e : fs::directory_iterator(dir)) {
                if (e.path().extension() != ".json") continue;
                std::ifstream in(e.path());
                auto def = nlohmann::json::parse(in, nullptr, false, true);
                if (!def.is_object()) continue;
                const double w = def.value("width", 0), h = def.value("height", 0);
                megabytes[e.path().stem().string()].emplace(set, w * h * 4 / (1024.0 * 1024.0));
            }
        }
    std::printf("sprite atlases, decoded (MB):\n  %-10s %7s %7s\n", "collection", "1x", "2x");
    double total1 = 0, total2 = 0;
    for (auto& [name, sets] : megabytes) {
        std::printf("  %-10s %7.1f %7.1f\n", name.c_str(), sets["1x"], sets["2x"]);
        total1 += sets["1x"];
        total2 += sets["2x"];
    }
    std::printf("  %-10s %7.1f %7.1f\n", "all", total1, total2);
}

// What the loaded assets hold: sprite collections (their atlases in memory and on the GPU; one shown only
// on request counts once it has been read), clips (PCM).
std::string AssetCounts() {
    double pictures = 0, cpu = 0, pcm = 0;
    const auto collections = nf::LoadedAssets<nf::SpriteCollection>();
    for (const auto& c : collections)
        for (const char* set : {"1x", "2x"})
            if (const nf::SpriteSheet* s = c->loadedSheet(set); s && s->texture && s->texture->pixelsRead) {
                pictures += double(s->texture->width) * s->texture->height * 4;
                cpu += double(s->texture->rgba.size());
            }
    const auto clips = nf::LoadedAssets<nf::AudioClip>();
    for (const auto& c : clips) pcm += double(c->samples.size() * sizeof(c->samples[0]));
    char line[160];
    const double mb = 1024.0 * 1024.0;
    std::snprintf(line, sizeof line, "%zu collections (%.1f MB, %.1f in memory), %zu clips (%.1f MB PCM)",
                  collections.size(), pictures / mb, cpu / mb, clips.size(), pcm / mb);
    return line;
}

// The least-squares slope of the readings: MB per puzzle.
double Slope(const std::vector<double>& y) {
    const double n = double(y.size());
    if (y.size() < 2) return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        sx += double(i), sy += y[i], sxx += double(i) * double(i), sxy += double(i) * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// `kept`: what the first step holds more when it is repeated after the last (the growth of the run itself);
// without a repeat, the first step against the last.
void PrintSummary(const char* what, const std::vector<double>& after, double peak, double files,
                  std::optional<double> kept = std::nullopt) {
    std::printf("%s:\n", what);
    std::printf(
        "  resident after the first %.1f MB, after the last %.1f MB (first to last %+.1f MB, %+.2f MB per "
        "step)\n",
        after.front(), after.back(), after.back() - after.front(), Slope(after));
    if (kept)
        std::printf("  the first played again after the last: %+.1f MB against its first time\n", *kept);
    std::printf("  peak %.1f MB, of which %.1f MB are mapped files (mostly the GL driver's code)\n", peak,
                files);
    const double growth = kept ? *kept : after.back() - after.front();
    std::printf("  goal: peak at most %.0f MB, no growth from the first to the last -> %s\n", kGoalMegabytes,
                peak <= kGoalMegabytes && growth <= 1.0 ? "met" : "NOT met");
}

int Restarts(const std::string& scene, int restarts, int frames) {
    using namespace nf;
    auto platform = OpenBenchPlatform("memory_bench");
    if (!platform) return 1;
    World w;
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize(platform->drawableSize());
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
    InputBuilder input;
    std::vector<double> after;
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
        after.push_back(ReadResident().now);
    }
    const Resident end = ReadResident();
    char what[160];
    std::snprintf(what, sizeof what,
                  "memory of %d restarts of \"%s\" (%d frames each), off-screen at 1280x720", restarts,
                  scene.c_str(), frames);
    PrintSummary(what, after, end.peak, end.files);
    return 0;
}

int Puzzles(nf::Vec2 size, int count, int firstLevel, int firstSub, int trace, bool ahead) {
    using namespace nf;
    auto platform = OpenBenchPlatform("memory_bench", int(size.x), int(size.y));
    if (!platform) return 1;
    PrintAtlasTable();
    ArtSet::SetCurrent(size.y > 768 ? "2x" : "1x");
    World w;
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize(platform->drawableSize());
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
    GameData::ResetForNewProcess();
    PlayerBot bot(w, /*useTouch=*/true);
    // With --trace, the frames of the change from the title to the first puzzle (the fade before it with
    // --ahead, the load, the first frames after it) print what each frame's logic and drawing took:
    // resident at most and after, and malloc's heap. The peaks they take apart still count.
    int tracing = 0, traced = 0;
    double tracedPeak = 0;
    auto reading = [&](const Resident& r) {
        tracedPeak = std::max(tracedPeak, r.peak);
        char line[96];
        std::snprintf(line, sizeof line, "%7.1f %7.1f %7.1f", r.peak, r.now, r.allocated);
        return std::string(line);
    };
    auto startTrace = [&](const char* what, int frames) {
        if (trace <= 0 || traced > 0 || tracing > 0) return;
        std::printf("    %-10s  %-29s  %-29s\n", what, "logic: peak, after, heap MB",
                    "drawing: peak, after, heap MB");
        tracing = frames;
        ResetPeak();
    };
    bot.AfterEachFrame([&] {
        if (tracing <= 0) {
            platform->Render(w);
            return;
        }
        const std::string logic = reading(ReadResident());
        ResetPeak();
        platform->Render(w);
        const std::string drawing = reading(ReadResident());
        std::printf("    frame %3d  logic %s  drawing %s\n", ++traced, logic.c_str(), drawing.c_str());
        ResetPeak();
        if (--tracing == 0) traced = -1;
    });
    PuzzleSolver solver(w, bot);

    std::printf("%d puzzles played in the scene \"level\", off-screen at %.0fx%.0f (%s art):\n", count,
                size.x, size.y, ArtSet::Current().c_str());
    // load peak: the most resident while the scene loaded (the old one's assets still there, the new
    // one's read); files: mapped files (the GL driver's code); heap: what malloc has handed out (the
    // software driver's pictures too); kept: what malloc has had back and keeps for reuse (free in its
    // heap; some of those pages may have gone back to the system already).
    std::printf("  %-10s %9s %9s %9s %9s %9s %9s %9s  %s\n", "puzzle", "after MB", "peak MB", "change",
                "load peak", "files", "heap", "kept", "assets loaded after");
    std::vector<double> after;
    std::vector<Resident> readings;
    double peak = 0, files = 0;
    // The run starts where a child's does: the splash has the driver build its code for every look (what
    // it would otherwise build, and keep, the first time a later puzzle shows one), then the title, which
    // sets up the music that plays on through every scene after it.
    w.Service<RenderWarmUp>().SetDrawing();
    w.Service<RenderWarmUp>().Request();
    bot.Frames(3);
    if (!w.scenes().LoadSceneNow("title")) {
        std::fprintf(stderr, "memory_bench: the scene \"title\" did not load\n");
        return 1;
    }
    bot.Frames(120);
    {
        const Resident r = ReadResident();
        peak = r.peak;
        std::printf("  %-10s %9.1f %9.1f %9s %9s %9.1f %9.1f %9.1f  %s\n", "title", r.now, r.peak, "", "",
                    r.files, r.allocated, r.kept, AssetCounts().c_str());
    }
    // One puzzle played to its end, its completion panel shown; prints what is resident after it. False
    // when the scene "level" cannot be loaded.
    auto play = [&](int level, int sub, bool again) {
        const std::string name = "Level " + std::to_string(level) + "-" + std::to_string(sub);
        {
            ResetPeak();
            GameData::levelIndex = level - 1;
            GameData::subLevelIndex = sub - 1;
            if (ahead) {
                // As the fader has it: the level's pictures and sounds read ahead over a second of fade.
                if (after.empty()) startTrace("fade", kFadeFrames + trace);
                w.scenes().LoadAssetsAhead("level");
                bot.Frames(kFadeFrames);
            }
            if (!w.scenes().LoadSceneNow("level")) {
                std::fprintf(stderr, "memory_bench: the scene \"level\" did not load\n");
                return false;
            }
            double loadPeak = ReadResident().peak;
            if (tracing > 0 || (after.empty() && trace > 0)) {
                std::printf("    load                 %s\n", reading(ReadResident()).c_str());
                loadPeak = std::max(loadPeak, tracedPeak);
                startTrace("load", trace);
                ResetPeak();
            }
            for (int i = 0; i < 600 && (GameData::paused || !w.Find(name)); ++i) bot.Frame();
            std::string failure;
            if (!w.Find(name) || !solver.Solve(&failure))
                std::printf("  %s: the bot did not finish it (%s); measured anyway\n", name.c_str(),
                            failure.empty() ? "never loaded" : failure.c_str());
            // The completion panel, its stars and the hosts' congratulation.
            bot.Frames(180);
            Resident r = ReadResident();
            r.peak = std::max(r.peak, tracedPeak);
            tracedPeak = 0;
            const double change = after.empty() ? 0 : r.now - after.back();
            after.push_back(r.now);
            readings.push_back(r);
            peak = std::max(peak, r.peak);
            files = std::max(files, r.files);
            std::printf("  %-10s %9.1f %9.1f %+9.1f %9.1f %9.1f %9.1f %9.1f  %s\n",
                        (again ? (name + " again").c_str() : name.c_str()), r.now, r.peak, change, loadPeak,
                        r.files, r.allocated, r.kept, AssetCounts().c_str());
            std::fflush(stdout);
        }
        return true;
    };
    int played = 0;
    for (int level = firstLevel; level <= kPuzzleLevels && played < count; ++level)
        for (int sub = level == firstLevel ? firstSub : 1; sub <= kPuzzlesPerLevel && played < count;
             ++sub, ++played)
            if (!play(level, sub, false)) return 1;
    if (after.empty()) return 1;
    // Later puzzles hold more (bigger buildings, more nets): the first one played again at the end says
    // whether the run itself kept anything.
    const double first = after.front();
    if (!play(firstLevel, firstSub, true)) return 1;
    const double again = after.back();
    after.pop_back();
    PrintSummary((std::to_string(after.size()) + " puzzles").c_str(), after, peak, files, again - first);
    const Resident& a = readings.front();
    const Resident& b = readings.back();
    std::printf(
        "  of that: malloc's heap in use %+.1f MB, freed and kept for reuse %+.1f MB, mapped files %+.1f "
        "MB\n",
        b.allocated - a.allocated, b.kept - a.kept, b.files - a.files);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    nf::TuneMemoryForScenes();  // as the game does before it loads anything
    nf::log::SetMinimumLevel(nf::log::Level::Error);
    nf::Vec2 size{1280, 720};
    int count = nf::kPuzzleLevels * nf::kPuzzlesPerLevel;
    int firstLevel = 1, firstSub = 1;
    int trace = 0;
    bool ahead = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--restarts" && i + 1 < argc) {
            const std::string scene = argv[i + 1];
            const int n = i + 2 < argc ? std::atoi(argv[i + 2]) : 40;
            const int frames = i + 3 < argc ? std::atoi(argv[i + 3]) : 120;
            return Restarts(scene, n, frames);
        }
        if (a == "--size" && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                std::fprintf(stderr, "memory_bench: --size WxH, e.g. 2048x1536\n");
                return 2;
            }
            size = {float(w), float(h)};
        } else if (a == "--ahead") {
            ahead = true;
        } else if (a == "--trace" && i + 1 < argc) {
            trace = std::max(0, std::atoi(argv[++i]));
        } else if (a == "--count" && i + 1 < argc) {
            count = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--first" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d-%d", &firstLevel, &firstSub) != 2 || firstLevel < 1 ||
                firstLevel > nf::kPuzzleLevels || firstSub < 1 || firstSub > nf::kPuzzlesPerLevel) {
                std::fprintf(stderr, "memory_bench: --first L-S, a puzzle from 1-1 to %d-%d\n",
                             nf::kPuzzleLevels, nf::kPuzzlesPerLevel);
                return 2;
            }
        } else {
            std::fprintf(
                stderr,
                "usage: memory_bench [--size WxH] [--count N] [--first L-S] [--ahead] [--trace FRAMES] "
                "| --restarts SCENE [N [FRAMES]]\n");
            return 2;
        }
    }
    return Puzzles(size, count, firstLevel, firstSub, trace, ahead);
}
