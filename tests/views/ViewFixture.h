// A small building puzzle built in code for the level view tests: a folding camera, a 2D camera with the
// four library slots, a stand-in level manager that records every message and coaching request, shape
// views with one-flap nets, their stacked views under "The Stack", a preview picture, and the places for
// reset and the library. Input goes through a player bot, so the real input path is exercised.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/core/World.h"
#include "support/PlayerBot.h"
#include "views/LevelManagerHooks.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {

class Camera;
class GameObject;
class MultiShapeLevelView;
class Shape;
class ShapeView;
class StackedShapeView;

// Failed expectations print the states by name.
inline void PrintTo(LevelStates s, std::ostream* os) {
    static const char* const names[] = {"Initial",  "Transition", "Folding", "Adding",
                                        "Stacking", "Editing",    "Complete"};
    int i = int(s);
    *os << (i >= 0 && i < 7 ? names[i] : "LevelStates(?)") << " (" << i << ")";
}
inline void PrintTo(ShapeViewState s, std::ostream* os) {
    static const char* const names[] = {"Initial", "Transition", "Library", "Folding", "Stacking"};
    int i = int(s);
    *os << (i >= 0 && i < 5 ? names[i] : "ShapeViewState(?)") << " (" << i << ")";
}

namespace viewtest {

// The level manager's coaching routine, recorded as "ShapeCompleted <base> <second> <levelComplete>".
class CoachStub : public Component, public LevelManagerHooks {
  public:
    test::MessageLog* log = nullptr;
    Routine ShapeCompleted(bool base, bool secondShape, bool levelComplete) override;
};

// A net: a square base on the ground and `flaps` faces named "Fold-90" hinged on its +x and -x edges,
// each with an outside and an inside material and a mesh collider on `layer`, and a "Collider" child.
// The net closes itself when it wakes (startUnfolded false), as nets under views do.
GameObject* BuildTestNet(World& world, const std::string& name, GameObject* parent, int flaps, int layer);

// The stand-in level manager every view test talks to: an object tagged "LevelManager" with a message log
// and the coaching hook.
test::MessageLog* AddLevelManager(World& world);
// A camera tagged "FoldingCamera" on the folding layer at `eye`, looking at `target`.
Camera* AddFoldingCamera(World& world, Vec3 eye, Vec3 target, float fieldOfView);

struct PuzzleOptions {
    int needed = 2;       // shapes of the building
    int distractors = 0;  // shapes not in the picture
    // Yaw (degrees) of each stacked view's building orientation, needed shapes then distractors.
    std::vector<float> buildingYaw;
    // The shape views sit under a "Table" object ahead of the puzzle's root in the scene, so their
    // per-frame steps run before the level view's.
    bool viewsAheadOfLevel = false;
    // The scale of the library places of finished shapes (flat nets wait at 0.5).
    float shapeSlotScale = 0.5f;
};

constexpr int kFoldingLayer = 8;
constexpr int kUiLayer = 5;

class Puzzle {
  public:
    explicit Puzzle(const PuzzleOptions& options = {});
    ~Puzzle();
    Puzzle(const Puzzle&) = delete;
    Puzzle& operator=(const Puzzle&) = delete;

    World world;
    PlayerBot bot{world};
    test::LogCapture quiet;
    test::MessageLog* log = nullptr;
    Camera* foldingCamera = nullptr;
    MultiShapeLevelView* level = nullptr;
    std::vector<ShapeView*> views;
    std::vector<StackedShapeView*> stacked;
    std::vector<Shape*> nets;  // the nets of the shape views
    std::vector<GameObject*> initialNets, libraryNets, libraryShapes, previewShapes;
    GameObject* stack = nullptr;
    GameObject* preview = nullptr;
    int interactions = 0;
    int completions = 0;

    // StartLevel with counting callbacks, then frames until the reset has settled in Initial.
    void Start();
    // Taps net i at its initial place and waits until the level is folding with it.
    void PickFirst(int i);
    // Closes every face of net i at once and runs its completion check (the finished-shape path).
    void FoldAll(int i);
    // FoldAll, then waits for the glide, the flight onto the stack and the settling.
    void FoldAndStack(int i);

    void Frame() { bot.Frame(); }
    void Frames(int n) { bot.Frames(n); }
    void Seconds(float s) { Frames(int(s * 60.0f + 0.5f)); }
    Vec2 OnScreen(Vec3 worldPoint) const { return bot.OnScreen(worldPoint); }
    // Where library slot k (0-based) is on the screen.
    static Vec2 SlotPixel(int k);
    void MouseDown(Vec2 p);
    void MouseMove(Vec2 p);
    void MouseUp(Vec2 p);
    void TapAt(Vec2 p);
    // Presses library slot k, moves to the screen point of `aim` over ten frames and lets go there.
    void DragFromSlot(int slot, Vec3 aim, bool release = true);
    // A point on the drag plane of net i, `distance` (across the ground) from the folding position
    // towards its library place.
    Vec3 NetAim(int i, float distance) const;
    // Drags net i out of its library slot onto the folding position and waits until it is there.
    void BringNet(int i);
    // Folds every net, the base last: each net brought to the folding position clears the stack, so the
    // base ends up alone on the stack and the other shapes wait finished in the library.
    void FoldEverything();
    // Drags finished shape i from its library slot onto the stack and waits until it has settled.
    void PlaceShape(int i);
    // The screen point of a world point, for presses on nets and stacked shapes.
    Vec2 NetPixel(int i) const;      // the base of shape view i's net
    Vec2 StackedPixel(int i) const;  // stacked view i
    LevelStates State() const;
    ShapeViewState ViewState(int i) const;
    int Count(std::string_view message) const { return log->count(message); }
    bool SentSince(std::size_t mark, std::string_view message) const;
    // Messages are named by their LevelMessage constant, so a misspelt one does not compile.
    template <std::size_t N>
    int Count(const char (&)[N]) const = delete;
    template <std::size_t N>
    bool SentSince(std::size_t, const char (&)[N]) const = delete;
    // Messages received since the mark.
    std::vector<std::string> Since(std::size_t mark) const;
    std::size_t Mark() const { return log->received.size(); }
};

}  // namespace viewtest
}  // namespace nf
