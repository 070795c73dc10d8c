// What a held finger costs the game logic (headless, no drawing) with 4, 8, 16 and 32 open cube nets on
// the table: every frame each net looks for one of its faces under the finger and the ten points around
// it. Two holds: on the bare table between the nets (every probe ray misses, the most work), and on the
// base of a net (the rays hit it; the other nets see another net's base). Figures are the median
// logic time of a frame and its ratio to the 4-net figure measured in the same run; linear growth
// gives 2, 4 and 8.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/input/Input.h"
#include "common/render/Camera.h"
#include "folding/NetBuilder.h"
#include "folding/Shape.h"
#include "progress/GameData.h"

namespace nf {
namespace {

struct Table {
    World world;
    InputBuilder input;
    Camera* camera = nullptr;
    std::vector<Shape*> nets;

    explicit Table(int count) {
        world.setScreenSize({1280, 720});
        world.time().fixedStep = 1.0f / 60.0f;
        GameObject* lm = world.CreateObject("Level Manager");
        lm->setTag("LevelManager");
        GameObject* cam = world.CreateObject("Folding Camera");
        cam->setTag("FoldingCamera");
        cam->setLayer(kFoldingLayer);
        const int columns = 8;
        const float spacing = 4.0f;
        const float depth = float((count + columns - 1) / columns) * spacing;
        Vec3 eye{0, 30, -6 - depth * 0.5f}, target{0, 0, depth * 0.5f - spacing * 0.5f};
        cam->transform().setPosition(eye);
        cam->transform().setRotation(LookRotation(target - eye));
        camera = cam->AddComponent<Camera>();
        std::string error;
        auto model = FindNetModel("cube_cross", error);
        if (!model) {
            std::fprintf(stderr, "picking_bench: %s\n", error.c_str());
            return;
        }
        for (int i = 0; i < count; ++i) {
            GameObject* net = BuildNet(world, *model, nullptr);
            net->transform().setPosition(
                {(float(i % columns) - (columns - 1) * 0.5f) * spacing, 0, float(i / columns) * spacing});
            Shape* s = net->AddComponent<Shape>();
            nets.push_back(s);
        }
        world.Frame(0);
        for (Shape* s : nets) s->enable();
        for (int i = 0; i < 10; ++i) world.Frame(0);
    }

    Vec2 OnScreen(Vec3 p) const {
        Vec3 s = camera->WorldToScreenPoint(p);
        return {s.x, s.y};
    }

    // Median microseconds of the logic of a frame with the pointer held at `where`.
    double Hold(Vec2 where, int frames) {
        input.MouseMove(where);
        input.MouseButton(0, true);
        input.BuildFrame(world.input());
        world.Frame(0);
        std::vector<double> samples;
        for (int i = 0; i < frames; ++i) {
            // A finger never holds perfectly still.
            input.MouseMove(where + Vec2(float(i % 2), 0));
            input.BuildFrame(world.input());
            auto start = std::chrono::steady_clock::now();
            world.Frame(0);
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        input.MouseButton(0, false);
        input.BuildFrame(world.input());
        world.Frame(0);
        for (int i = 0; i < 70; ++i) world.Frame(0);  // past the double-tap window
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }
};

}  // namespace
}  // namespace nf

int main() {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    GameData::paused = false;
    std::printf("held pointer, game logic of one frame (median of 300), headless:\n");
    std::printf("  %5s  %22s  %22s\n", "nets", "on the bare table", "on a net's base");
    double base4[2] = {0, 0};
    for (int count : {4, 8, 16, 32}) {
        Table t(count);
        if (t.nets.empty()) return 1;
        // Between the first two nets of the front row, and on the first net's base.
        Vec3 a = t.nets[0]->transform().position(), b = t.nets[1]->transform().position();
        double bare = t.Hold(t.OnScreen((a + b) * 0.5f + Vec3(0, 0, -4.0f)), 300);
        double onBase = t.Hold(t.OnScreen(a), 300);
        if (count == 4) base4[0] = bare, base4[1] = onBase;
        std::printf("  %5d  %9.1f us (x%5.2f)  %9.1f us (x%5.2f)\n", count, bare, bare / base4[0], onBase,
                    onBase / base4[1]);
    }
    std::printf("  goal: at most 330 us with 32 nets, growing linearly (x2, x4, x8)\n");
    return 0;
}
