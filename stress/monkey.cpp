// The monkey: seeded storms of random touches (up to ten fingers, points off the screen, releases without
// presses), mouse buttons and keys, with restarts, over every scene the game ships (assets/scenes, so a
// new scene joins by being shipped). After every frame it checks what must always hold:
//   - every face of every net stays on its hinge's arc, between flat and closed, and no pose is NaN;
//   - no shape is lost from a puzzle: every shape view and every shape on the stack is still there, and
//     each shape stands on the stack at most once;
//   - the stack and the folding position stay where the puzzle put them (the stack only turns about
//     its upright);
//   - the input gate is lifted again after a puzzle has loaded and been left alone for a while.
// Prints the events, frames and checks per scene; any broken rule is printed and fails the run.
//   monkey [--events N | --total N] [--seed S] [--scene NAME]... [--puzzle L-S]... [--puzzles N]
//     N events per scene (default 100000), or N in all shared out over the scenes; --puzzle storms one
//     puzzle inside the scene "level", --puzzles N storms every puzzle with N events each as well
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/store/KeyValueStore.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"

namespace nf {
namespace {

struct Figures {
    long events = 0, frames = 0, checks = 0, restarts = 0, faults = 0;
};

bool Finite(Quat q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What a storm starts from: a scene, or one puzzle played inside the scene "level".
struct Start {
    std::string scene;
    int level = -1, subLevel = -1;  // 0-based, for a puzzle

    std::string Name() const {
        if (level < 0) return scene;
        return "Level " + std::to_string(level + 1) + "-" + std::to_string(subLevel + 1);
    }
};

class Monkey {
  public:
    Monkey(Start start, unsigned seed, long events)
        : start_(std::move(start)), scene_(start_.scene), rng_(seed), budget_(events) {}

    Figures Run() {
        static const Vec2 kScreens[] = {{1280, 720}, {2400, 1080}, {2048, 1536}};
        screen_ = kScreens[rng_() % 3];
        NewWorld();
        while (figures_.events < budget_ && figures_.faults < 20) {
            Step();
            // A screen that quits the game: start again where the storm began.
            if (world_->quitRequested()) NewWorld();
        }
        input_.ReleaseAll();
        Frame();
        world_.reset();
        return figures_;
    }

  private:
    void NewWorld() {
        world_.reset();
        world_ = std::make_unique<World>();
        world_->time().fixedStep = 1.0f / 60.0f;
        world_->setScreenSize(screen_);
        for (const std::string& f : ContentFolders()) world_->scenes().AddSearchFolder(f + "/scenes");
        Restart(/*now=*/true);
    }

    int Pick(int n) { return int(rng_() % unsigned(n)); }
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

    // Anywhere on the screen, now and then well off it.
    Vec2 Point() {
        if (Pick(10) == 0) return {Uniform(-400, screen_.x + 400), Uniform(-400, screen_.y + 400)};
        return {Uniform(0, screen_.x), Uniform(0, screen_.y)};
    }

    void Restart(bool now) {
        ++figures_.restarts;
        fingers_.clear();
        input_.ReleaseAll();
        // A puzzle starts again from itself, wherever the storm took the game since.
        if (start_.level >= 0) {
            GameData::levelIndex = start_.level;
            GameData::subLevelIndex = start_.subLevel;
        }
        if (now) {
            world_->scenes().LoadSceneNow(scene_);
        } else {
            world_->scenes().LoadScene(scene_);
            Frame();
        }
        // Left alone after the load, a puzzle must open its gate for the child.
        for (int i = 0; i < 5 * 60; ++i) Frame();
        if (GameData::paused && PuzzleInPlay())
            Fault("the input gate is still closed 5 s after the puzzle loaded");
        Remember();
    }

    // A puzzle under a level manager (the level scene, the test puzzles' stand-in); a puzzle scene opened
    // on its own has nobody to open its gate.
    bool PuzzleInPlay() const {
        if (!world_->FindWithTag("LevelManager")) return false;
        for (auto* v : world_->FindObjectsOfType<MultiShapeLevelView>())
            if (v->GetState() != LevelStates::Complete) return true;
        for (auto* v : world_->FindObjectsOfType<LevelView>())
            if (v->shape && !v->shape->isComplete()) return true;
        return false;
    }

    // Where each puzzle's stack and folding position stood when it started.
    void Remember() {
        places_.clear();
        for (auto* v : world_->FindObjectsOfType<MultiShapeLevelView>()) {
            if (!v->DidSetup()) continue;
            Places p;
            p.view = v;
            p.views = v->shapeViews.size();
            if (GameObject* s = v->TheStack()) {
                p.stack = s->transform().position();
                p.up = s->transform().up();
            }
            if (GameObject* w = v->WorkArea()) p.work = w->transform().position();
            places_[v] = p;
        }
    }

    void Step() {
        int kind = Pick(100);
        if (kind < 2) {
            // Let things run their course: glides, snaps, reminders, the level's own timers.
            int frames = 30 + Pick(240);
            for (int i = 0; i < frames; ++i) Frame();
            return;
        }
        if (kind < 3 && Pick(20) == 0) {
            Restart(false);
            return;
        }
        int events = 1 + Pick(3);
        for (int e = 0; e < events; ++e) Event();
        Frame();
    }

    void Event() {
        ++figures_.events;
        int kind = Pick(100);
        if (kind < 45) {
            // Fingers: ids 0..9; down, move (most), up, cancel, and ups and moves of fingers never down.
            int id = Pick(10);
            bool held = std::find(fingers_.begin(), fingers_.end(), id) != fingers_.end();
            int action = Pick(10);
            if (!held && action < 3) {
                input_.TouchDown(id, Point());
                fingers_.push_back(id);
            } else if (action < 7) {
                input_.TouchMove(id, Point());
            } else if (action < 9) {
                input_.TouchUp(id, Point());
                fingers_.erase(std::remove(fingers_.begin(), fingers_.end(), id), fingers_.end());
            } else {
                input_.TouchCancel(id);
                fingers_.erase(std::remove(fingers_.begin(), fingers_.end(), id), fingers_.end());
            }
        } else if (kind < 85) {
            int action = Pick(10);
            input_.MouseMove(Point());
            if (action < 3) input_.MouseButton(Pick(10) < 8 ? 0 : Pick(3), action < 2);
        } else {
            // Keys, Escape (the back key) and R (start again) among them; never the full-screen key.
            static const Key kKeys[] = {Key::LeftShift, Key::LeftShift, Key::Escape, Key::Space,
                                        Key::Return,    Key::R,         Key::M};
            input_.KeyEvent(kKeys[Pick(7)], Pick(2) == 0);
        }
    }

    void Frame() {
        input_.BuildFrame(world_->input());
        world_->Frame(1.0f / 60.0f);
        ++figures_.frames;
        Check();
    }

    void Fault(const std::string& what) {
        ++figures_.faults;
        std::string sceneNow = world_->scenes().activeScene() ? world_->scenes().activeScene()->name() : "?";
        std::fprintf(stderr, "monkey: %s (started at \"%s\", now in \"%s\", frame %ld, event %ld): %s\n",
                     start_.Name().c_str(), scene_.c_str(), sceneNow.c_str(), figures_.frames, figures_.events,
                     what.c_str());
    }

    void Check() {
        ++figures_.checks;
        for (Fold* f : world_->FindObjectsOfType<Fold>(true)) {
            Quat q = f->transform().localRotation();
            if (!Finite(q) || !Finite(f->transform().position())) {
                Fault("face " + f->gameObject().path() + " has a pose that is not a number");
                continue;
            }
            if (RotationsEqual(f->foldedRotation, f->unfoldedRotation)) continue;  // not set up yet
            float whole = AngleBetween(f->unfoldedRotation, f->foldedRotation);
            float toFolded = AngleBetween(q, f->foldedRotation);
            float toFlat = AngleBetween(f->unfoldedRotation, q);
            if (toFolded + toFlat > whole + 1.0f)
                Fault("face " + f->gameObject().path() + " is off its hinge's arc (" +
                      std::to_string(toFolded) + " deg from closed, " + std::to_string(toFlat) +
                      " from flat, of " + std::to_string(whole) + ")");
        }
        for (auto* v : world_->FindObjectsOfType<MultiShapeLevelView>(true)) {
            // A puzzle is held to its rules once it has set itself up.
            if (!v->DidSetup()) continue;
            auto it = places_.find(v);
            if (it != places_.end() && !it->second.view) places_.erase(it), it = places_.end();
            if (it == places_.end()) {
                Remember();
                it = places_.find(v);
                if (it == places_.end()) continue;
            }
            const Places& p = it->second;
            if (v->shapeViews.size() != p.views) Fault("the puzzle's list of shapes changed size");
            for (std::size_t i = 0; i < v->shapeViews.size(); ++i) {
                ShapeView* s = v->shapeViews[i].get();
                if (!s || !s->netShape)
                    Fault("shape " + std::to_string(i + 1) + " of " + v->gameObject().path() + " is gone (" +
                          (s ? "its net" : "its view") +
                          (v->gameObject().isDestroyPending() ? ", leaving" : "") + ")");
            }
            for (std::size_t i = 0; i < v->ShapesOnStack().size(); ++i) {
                if (!v->ShapesOnStack()[i]) {
                    Fault("a shape on the stack of " + v->gameObject().path() + " is gone");
                    continue;
                }
                for (std::size_t j = i + 1; j < v->ShapesOnStack().size(); ++j)
                    if (v->ShapesOnStack()[i] == v->ShapesOnStack()[j])
                        Fault("a shape stands on the stack twice");
            }
            if (v->ShapesOnStack().size() > v->stackedShapeViews.size())
                Fault("more shapes on the stack than the puzzle has");
            if (GameObject* s = v->TheStack()) {
                if (glm::distance(s->transform().position(), p.stack) > 1e-3f)
                    Fault("the stack moved away from where the puzzle put it");
                if (glm::distance(s->transform().up(), p.up) > 1e-3f)
                    Fault("the stack tilted off its upright");
            }
            if (GameObject* w = v->WorkArea();
                w && glm::distance(w->transform().position(), p.work) > 1e-3f)
                Fault("the folding position moved");
        }
    }

    struct Places {
        Ref<MultiShapeLevelView> view;  // reads null once that puzzle is gone (its address may be reused)
        std::size_t views = 0;
        Vec3 stack{0, 0, 0}, work{0, 0, 0}, up{0, 1, 0};
    };

    Start start_;
    std::string scene_;
    std::mt19937 rng_;
    long budget_;
    std::unique_ptr<World> world_;
    InputBuilder input_;
    Vec2 screen_{1280, 720};
    std::vector<int> fingers_;
    std::map<const MultiShapeLevelView*, Places> places_;
    Figures figures_;
};

}  // namespace
}  // namespace nf

int main(int argc, char** argv) {
    long events = 100000;
    long total = 0;          // when given, shared out evenly over the scenes instead
    long puzzleEvents = -1;  // per puzzle, when every puzzle is stormed too
    unsigned seed = 1;
    std::vector<nf::Start> starts;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view a = argv[i];
        if (a == "--events") events = std::atol(argv[i + 1]);
        if (a == "--total") total = std::atol(argv[i + 1]);
        if (a == "--seed") seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        if (a == "--scene") starts.push_back({argv[i + 1]});
        if (a == "--puzzle") {
            int level = 0, sub = 0;
            if (std::sscanf(argv[i + 1], "%d-%d", &level, &sub) != 2 || level < 1 ||
                level > nf::GameData::kLevelCount || sub < 1 || sub > 5) {
                std::fprintf(stderr, "monkey: --puzzle wants L-S (1-1 to 8-5), not \"%s\"\n", argv[i + 1]);
                return 2;
            }
            starts.push_back({"level", level - 1, sub - 1});
        }
        if (a == "--puzzles") puzzleEvents = std::atol(argv[i + 1]);
    }
    nf::log::SetEchoToStderr(false);
    nf::log::SetMinimumLevel(nf::log::Level::Error);
    if (starts.empty()) {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(std::string(NETFOLD_ASSET_DIR) + "/scenes"))
            if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
        std::sort(names.begin(), names.end());
        for (auto& n : names) starts.push_back({n});
    }
    const std::size_t sceneCount = starts.size();
    if (puzzleEvents > 0)
        for (int level = 0; level < nf::GameData::kLevelCount; ++level)
            for (int sub = 0; sub < 5; ++sub) starts.push_back({"level", level, sub});
    const auto dir =
        std::filesystem::temp_directory_path() / ("netfold-monkey-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    nf::KeyValueStore::OpenDefault((dir / "progress.store").string());
    if (total > 0) events = std::max(1L, (total + long(sceneCount) - 1) / long(sceneCount));

    nf::Figures sum;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        nf::GameData::ResetForNewProcess();
        nf::GameData::SetupLevels();
        nf::Monkey monkey(starts[i], seed + unsigned(i) * 7919u, i < sceneCount ? events : puzzleEvents);
        nf::Figures f = monkey.Run();
        std::printf("monkey %-22s %8ld events %8ld frames %8ld checks %4ld restarts  %s\n",
                    ("\"" + starts[i].Name() + "\"").c_str(), f.events, f.frames, f.checks, f.restarts,
                    f.faults ? "FAULTS" : "ok");
        std::fflush(stdout);
        sum.events += f.events;
        sum.frames += f.frames;
        sum.checks += f.checks;
        sum.faults += f.faults;
    }
    nf::KeyValueStore::OpenDefault("");
    std::filesystem::remove_all(dir);
    std::printf("monkey: %zu starts, %ld events, %ld frames, %ld checks, %ld faults (seed %u)\n", starts.size(),
                sum.events, sum.frames, sum.checks, sum.faults, seed);
    return sum.faults == 0 ? 0 : 1;
}
