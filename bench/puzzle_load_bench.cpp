// How long each of the forty puzzles takes to load (headless, no drawing): the scene "level" when it
// exists, the puzzle scene on top of it and the level's help scene, and the frames until the puzzle's view
// has set itself up. Each puzzle is loaded into a fresh world several times; the first load of a net pays
// for building its model and meshes, so the cold figure (first load of the run) and the warm median are
// printed apart.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "common/core/World.h"
#include "puzzles/Puzzle.h"

int main() {
    using namespace nf;
    using Clock = std::chrono::steady_clock;
    log::SetMinimumLevel(log::Level::Error);
    std::printf("puzzle load (level scene + puzzle + help), milliseconds\n");
    double worst = 0;
    for (int level = 1; level <= kPuzzleLevels; ++level) {
        for (int sub = 1; sub <= kPuzzlesPerLevel; ++sub) {
            const std::string name = "Level " + std::to_string(level) + "-" + std::to_string(sub);
            std::vector<double> samples;
            for (int run = 0; run < 6; ++run) {
                World world;
                world.time().fixedStep = 1.0f / 60.0f;
                world.setScreenSize({1280, 720});
                world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
                world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
                const auto start = Clock::now();
                const bool hasLevel = !world.scenes().FindSceneFile("level").empty();
                if (hasLevel) world.scenes().LoadSceneNow("level");
                if (!world.scenes().LoadSceneNow(name, LoadSceneMode::Additive)) {
                    std::printf("  %s: does not load\n", name.c_str());
                    return 1;
                }
                const std::string help = "Help " + std::to_string(level);
                if (!world.scenes().FindSceneFile(help).empty())
                    world.scenes().LoadSceneNow(help, LoadSceneMode::Additive);
                for (int f = 0; f < 2; ++f) world.Frame(1.0f / 60.0f);
                samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            const double cold = samples.front();
            std::sort(samples.begin() + 1, samples.end());
            const double warm = samples[1 + (samples.size() - 1) / 2];
            worst = std::max(worst, warm);
            std::printf("  %-10s cold %7.2f   warm median %7.2f\n", name.c_str(), cold, warm);
        }
    }
    std::printf("slowest warm load %.2f ms (goal: under 50 ms)\n", worst);
    return 0;
}
