// The per-frame cost of the building puzzle (headless, no drawing): while a net is dragged out of the
// library and while the whole stack is turned with Shift and the mouse; then the same drag inside the
// whole level scene, with its level manager, HUD, timer and coaching.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/Camera.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Fold.h"
#include "level/LevelManager.h"
#include "progress/GameData.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {
namespace {

// Ties a world to the input that drives it and to the frame times of the phase being measured.
// Frame adds to samples, and Report sorts, prints and empties them, so one Bench can measure
// several phases as long as each is reported before the next begins.
struct Bench {
    World world;
    InputBuilder input;
    std::vector<double> samples;

    // The input is built before the clock starts, so a sample holds the time of world.Frame alone.
    // Frames run with measure false still advance the game but leave no sample.
    void Frame(bool measure) {
        input.BuildFrame(world.input());
        auto start = std::chrono::steady_clock::now();
        world.Frame(0);
        if (measure)
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    void Report(const char* what) {
        std::sort(samples.begin(), samples.end());
        if (samples.empty()) return;
        // The sort above makes these indices ranks: with 240 samples the median is number 120, the
        // 90th percentile number 216 and the worst number 239, counting from 0.
        std::printf("  %-34s median %7.1f us   90th %7.1f us   worst %7.1f us   (%zu frames)\n", what,
                    samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back(),
                    samples.size());
        samples.clear();
    }
    // Looks the camera up on each call and dereferences it, so a scene with a folding camera must
    // be loaded first. The depth is dropped.
    Vec2 OnScreen(Vec3 p) {
        Vec3 s = Fold::FoldingCamera(world)->WorldToScreenPoint(p);
        return {s.x, s.y};
    }
};

}  // namespace
}  // namespace nf

int main() {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    Bench b;
    b.world.time().fixedStep = 1.0f / 60.0f;
    b.world.setScreenSize({1280, 720});
    b.world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    if (!b.world.scenes().LoadSceneNow("Test Building")) return 1;
    auto* level = b.world.FindObjectOfType<MultiShapeLevelView>();
    if (!level) return 1;
    for (int i = 0; i < 240; ++i) b.Frame(false);

    // Pick the roof so the others go to the library, then drag the cube's net out of its slot and about.
    b.input.MouseMove(b.OnScreen(level->shapeViews[1]->transform().position()));
    b.input.MouseButton(0, true);
    b.Frame(false);
    // The release reaches the world with the first of the 90 frames below; the press needed a
    // frame of its own before it, or the two would fall into one.
    b.input.MouseButton(0, false);
    for (int i = 0; i < 90; ++i) b.Frame(false);
    GameObject* slot = b.world.Find("Library/Slot1");
    // The slot's position serves as pointer coordinates without going through the camera, unlike
    // the net's target below; half its dimensions moves the press from a corner to the middle.
    Vec2 from = Vec2(slot->transform().position()) + 0.5f * slot->GetComponent<SlicedSprite>()->dimensions();
    Vec2 to = b.OnScreen(level->shapeViews[0]->originalPosition);
    b.input.MouseMove(from);
    b.input.MouseButton(0, true);
    b.Frame(false);
    int adding = 0;
    for (int i = 1; i <= 240; ++i) {
        float t = float(i % 120) / 120.0f;
        // Out in 120 frames and back in 120: i = 60 is halfway, i = 120 gives t = 0 and so 1 - t =
        // 1, the far end, and i = 240 is at the slot again.
        b.input.MouseMove(from + (to - from) * (i % 240 < 120 ? t : 1 - t));
        b.Frame(true);
        // Adds 1 for each frame in the Adding state, so the printed count shows whether the timed
        // frames really were a drag.
        adding += level->GetState() == LevelStates::Adding;
    }
    b.input.MouseButton(0, false);
    b.Frame(false);
    std::printf("building puzzle \"Test Building\", headless at 1280x720:\n");
    std::printf("  (the net followed the finger in %d of 240 frames)\n", adding);
    b.Report("dragging a net out of the library");

    // Turn the whole stack: Shift stands in for the second finger.
    for (int i = 0; i < 60; ++i) b.Frame(false);
    Vec2 centre(640, 720 * 0.333f);
    b.input.KeyEvent(Key::LeftShift, true);
    // The press lands at angle 0 of the circle followed below, so the first measured move is a
    // step of about 2.4 pixels (120 * 0.02) and not a jump.
    b.input.MouseMove(centre + Vec2(120, 0));
    b.input.MouseButton(0, true);
    b.Frame(false);
    int turning = 0;
    for (int i = 1; i <= 240; ++i) {
        float a = float(i) * 0.02f;
        b.input.MouseMove(centre + 120.0f * Vec2(std::cos(a), std::sin(a)));
        b.Frame(true);
        turning += level->IsRotatingStack();
    }
    std::printf("  (the stack turned in %d of 240 frames)\n", turning);
    b.input.MouseButton(0, false);
    b.input.KeyEvent(Key::LeftShift, false);
    b.Frame(false);
    b.Report("turning the whole stack");

    // The whole level scene around the same kind of puzzle: level manager, HUD, timer and coaching.
    Bench l;
    l.world.time().fixedStep = 1.0f / 60.0f;
    l.world.setScreenSize({1280, 720});
    for (const std::string& f : ContentFolders()) l.world.scenes().AddSearchFolder(f + "/scenes");
    l.world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    // Both indices count from zero, so this is Level 3-1; they are set before the scene "level"
    // loads.
    GameData::levelIndex = 2;
    GameData::subLevelIndex = 0;
    if (!l.world.scenes().LoadSceneNow("level")) return 1;
    auto* manager = l.world.FindObjectOfType<LevelManager>();
    // Stops as soon as the manager is ready, after 240 frames at most. Without a manager all 240
    // run, and the null building then ends the program.
    for (int i = 0; i < 240 && !(manager && manager->ready()); ++i) l.Frame(false);
    MultiShapeLevelView* building = manager ? manager->multiShapeLevelView.get() : nullptr;
    if (!building) return 1;
    for (int i = 0; i < 60; ++i) l.Frame(false);
    l.input.MouseMove(l.OnScreen(building->shapeViews[1]->transform().position()));
    l.input.MouseButton(0, true);
    l.Frame(false);
    l.input.MouseButton(0, false);
    for (int i = 0; i < 90; ++i) l.Frame(false);
    // The slot that holds the first shape's net.
    Vec2 slotFrom{0, 0};
    for (std::size_t k = 0;
         k < building->libraryButtonIndices.size() && k < building->LibraryButtons().size(); ++k)
        if (building->libraryButtonIndices[k] == 1)
            if (SlicedSprite* s = building->LibraryButtons()[k].get())
                slotFrom = Vec2(s->transform().position()) + 0.5f * s->dimensions();
    Vec2 slotTo = l.OnScreen(building->shapeViews[0]->originalPosition);
    l.input.MouseMove(slotFrom);
    l.input.MouseButton(0, true);
    l.Frame(false);
    int dragging = 0;
    for (int i = 1; i <= 240; ++i) {
        float t = float(i % 120) / 120.0f;
        l.input.MouseMove(slotFrom + (slotTo - slotFrom) * (i % 240 < 120 ? t : 1 - t));
        l.Frame(true);
        dragging += building->GetState() == LevelStates::Adding;
    }
    l.input.MouseButton(0, false);
    l.Frame(false);
    std::printf(
        "the scene \"level\" with \"%s\" (level manager, HUD, timer, coaching), headless at 1280x720:\n",
        manager->levelName.c_str());
    std::printf("  (the net followed the finger in %d of 240 frames)\n", dragging);
    l.Report("dragging a net out of the library");
    return 0;
}
