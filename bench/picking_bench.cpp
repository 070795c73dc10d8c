// What a held finger costs the game logic (headless, no drawing).
//
// First a stress table of 4, 8, 16 and 32 open cube nets that all read the finger themselves, as a net on
// its own does: every frame each net looks for one of its faces under the finger and the ten points
// around it, and on bare table it reaches for the nearest face. No shipped puzzle comes near this: the
// biggest have four nets on the table, and in a building only the net being folded reads the finger
// (the others only ask whether it lands on something). The nets are built at their net file's size so
// that 32 fit on the screen: faces about 20 pixels across pack more of them round the finger than a
// puzzle's do, which makes more work for the picking. As in the level, where the hosts and the HUD move
// every frame, a few nodes on another layer move every frame, so nothing passes for "the scene stood
// still". Three holds: on the bare table in front of the nets (every probe ray misses, and no face lies
// within a finger's reach), on the base of a net (the rays hit it; the other nets see another net's
// base), and with a face of a net following the finger (the other nets leave the finger alone). Figures are
// the median logic time of a frame and its ratio to the 4-net figure measured in the same run; linear growth
// gives 2, 4 and 8.
//
// Then the same holds in the biggest shipped building puzzle, inside the scene "level" (level manager,
// HUD, timer, hosts), next to a frame with no finger down, in a window and on a phone's screen.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/core/Assets.h"
#include "common/core/Component.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/input/Input.h"
#include "common/physics/Collider.h"
#include "common/render/Camera.h"
#include "folding/Fold.h"
#include "folding/NetBuilder.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "level/LevelManager.h"
#include "progress/GameData.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {
namespace {

// A node of the HUD or a host that moves every frame (screen anchors, a host peeking in).
class Bobbing : public Component {
  protected:
    void Update() override {
        ++frame_;
        transform().setLocalPosition({0, std::sin(float(frame_) * 0.1f), 0});
    }

  private:
    int frame_ = 0;
};

double Microseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Median microseconds of the logic of a frame with the pointer held at `where` (a finger never holds
// perfectly still), then lets go and waits past the double-tap window. With `from`, the press starts
// there and slides to `where` first (untimed), so a face picked at `from` follows the finger.
double Hold(World& world, InputBuilder& input, Vec2 where, int frames, const Vec2* from = nullptr) {
    input.MouseMove(from ? *from : where);
    input.MouseButton(0, true);
    input.BuildFrame(world.input());
    world.Frame(0);
    for (int i = 1; from && i <= 10; ++i) {
        input.MouseMove(*from + (where - *from) * (float(i) / 10.0f));
        input.BuildFrame(world.input());
        world.Frame(0);
    }
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        input.MouseMove(where + Vec2(float(i % 2), 0));
        input.BuildFrame(world.input());
        auto start = std::chrono::steady_clock::now();
        world.Frame(0);
        samples.push_back(Microseconds(start));
    }
    input.MouseButton(0, false);
    input.BuildFrame(world.input());
    world.Frame(0);
    for (int i = 0; i < 70; ++i) {
        input.BuildFrame(world.input());
        world.Frame(0);
    }
    return Median(samples);
}

// Median microseconds of the logic of a frame with no finger down.
double Idle(World& world, InputBuilder& input, int frames) {
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        input.BuildFrame(world.input());
        auto start = std::chrono::steady_clock::now();
        world.Frame(0);
        samples.push_back(Microseconds(start));
    }
    return Median(samples);
}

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
        // The level's moving nodes come before the puzzle's nets, as the level scene loads first.
        for (const char* name : {"Pause Button", "Help Button", "Rivet"}) {
            GameObject* hud = world.CreateObject(name);
            hud->setLayer(5);
            hud->AddComponent<Bobbing>();
        }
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

    // Between the first two nets of the front row, in front of them; and on the first net's base.
    Vec2 BareTable() const {
        Vec3 a = nets[0]->transform().position(), b = nets[1]->transform().position();
        return OnScreen((a + b) * 0.5f + Vec3(0, 0, -4.0f));
    }
    Vec2 OnABase() const { return OnScreen(nets[0]->transform().position()); }
    // The middle of the first net's first face.
    Vec2 OnAFace() const {
        const Fold* face = nets[0]->folds.empty() ? nullptr : nets[0]->folds[0].get();
        const auto* collider = face ? face->GetComponent<MeshCollider>() : nullptr;
        if (!collider || !collider->sharedMesh || collider->sharedMesh->positions.empty()) return OnABase();
        Vec3 sum(0);
        for (const Vec3& v : collider->sharedMesh->positions) sum += face->transform().TransformPoint(v);
        return OnScreen(sum / float(collider->sharedMesh->positions.size()));
    }
};

// The biggest building puzzle inside the scene "level", with its first net picked to be folded.
int RealPuzzle(const char* name, int level, int subLevel, Vec2 screen) {
    World world;
    InputBuilder input;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize(screen);
    for (const std::string& f : ContentFolders()) world.scenes().AddSearchFolder(f + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    GameData::levelIndex = level - 1;
    GameData::subLevelIndex = subLevel - 1;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            input.BuildFrame(world.input());
            world.Frame(0);
        }
    };
    if (!world.scenes().LoadSceneNow("level")) return 1;
    auto* manager = world.FindObjectOfType<LevelManager>();
    for (int i = 0; i < 600 && !(manager && manager->ready()); ++i) frames(1);
    MultiShapeLevelView* building = manager ? manager->multiShapeLevelView.get() : nullptr;
    if (!building || building->shapeViews.empty() || !building->shapeViews[0]) {
        std::fprintf(stderr, "picking_bench: %s is no building puzzle\n", name);
        return 1;
    }
    frames(60);
    ShapeView* first = building->shapeViews[0].get();
    Camera* camera = picking::FoldingCamera(world);
    auto onScreen = [&](Vec3 p) { return Vec2(camera->WorldToScreenPoint(p)); };
    input.MouseMove(onScreen(first->transform().position()));
    input.MouseButton(0, true);
    frames(1);
    input.MouseButton(0, false);
    frames(200);
    Shape* net = first->netShape.get();
    if (first->GetState() != ShapeViewState::Folding || !net || !net->baseFold) {
        std::fprintf(stderr, "picking_bench: the first net of %s did not come to be folded\n", name);
        return 1;
    }
    // From the net's base straight down the screen, to the first point with nothing under the probe ring
    // and nothing within a finger's reach.
    const Vec2 base = onScreen(net->baseFold->transform().position());
    Vec2 bare = base;
    const float reach = picking::FingerRadius(world);
    while (bare.y > 0 &&
           (picking::ProbeAnyCollider(world, bare) || picking::NearestCollider(world, bare, reach)))
        bare.y -= 1;
    const double idle = Idle(world, input, 300);
    const double onBare = Hold(world, input, bare, 300);
    const double onBase = Hold(world, input, base, 300);
    std::printf("%s in the scene \"level\" (%zu nets, the first being folded), headless at %.0fx%.0f:\n",
                name, building->shapeViews.size(), screen.x, screen.y);
    std::printf(
        "  no finger %.1f us; held on the bare table %.1f us (+%.1f); on the net's base %.1f us "
        "(+%.1f)\n",
        idle, onBare, onBare - idle, onBase, onBase - idle);
    return 0;
}

}  // namespace
}  // namespace nf

int main() {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    GameData::paused = false;
    // A first round nobody reads: the processor comes up to speed and the code and data into its caches,
    // so the 4-net figure every ratio is taken against is not the slowest for having come first.
    {
        Table warm(4);
        if (warm.nets.empty()) return 1;
        const auto start = std::chrono::steady_clock::now();
        while (Microseconds(start) < 300e3) {
            Hold(warm.world, warm.input, warm.BareTable(), 300);
            Hold(warm.world, warm.input, warm.OnABase(), 300);
        }
    }
    std::printf("held pointer, game logic of one frame (median of 300), headless:\n");
    std::printf("  %5s  %22s  %22s  %22s\n", "nets", "on the bare table", "on a net's base",
                "dragging a face up");
    double base4[3] = {0, 0, 0};
    for (int count : {4, 8, 16, 32}) {
        Table t(count);
        if (t.nets.empty()) return 1;
        const double bare = Hold(t.world, t.input, t.BareTable(), 300);
        const double onBase = Hold(t.world, t.input, t.OnABase(), 300);
        const Vec2 face = t.OnAFace(), lifted = face + Vec2(0, 30);
        const double dragging = Hold(t.world, t.input, lifted, 300, &face);
        if (count == 4) base4[0] = bare, base4[1] = onBase, base4[2] = dragging;
        std::printf("  %5d  %9.1f us (x%5.2f)  %9.1f us (x%5.2f)  %9.1f us (x%5.2f)\n", count, bare,
                    bare / base4[0], onBase, onBase / base4[1], dragging, dragging / base4[2]);
    }
    std::printf("  goal: at most 330 us with 32 nets, growing linearly (x2, x4, x8)\n");
    GameData::paused = false;
    // A finger's reach is a share of the screen's diagonal: on a phone it takes in more of the table.
    for (Vec2 screen : {Vec2(1280, 720), Vec2(2400, 1080)})
        if (int failed = RealPuzzle("Level 8-5", 8, 5, screen)) return failed;
    return 0;
}
