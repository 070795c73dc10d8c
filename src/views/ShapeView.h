// One net of a building puzzle as the child sees it: the net's node and a hidden `complete` node that
// marks where and how the finished shape stands. The multi-shape level moves views between the library,
// the folding position and the stack and tells each its state; the view switches its net on and off,
// takes its colliders out of reach while it must not be touched, lets the net read a touch only once the
// finger is on it, turns with a two-finger twist while folding, and glides the finished net into the
// `complete` pose before telling the level.
//
// The net under a view reads touches only when the view steps it (ParseInput), once per frame: its own
// per-frame step stays idle, so a release is never parsed twice whatever order the frame runs the
// components in. The view also runs the net's idle timer once per frame while folding.
// Uses: common (core, geometry, physics, input, tween), progress, folding/Shape, folding/Picking.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class GameObject;
class MeshCollider;
class Shape;

enum class ShapeViewState : std::int32_t {
    Initial = 0,     // as loaded or reset
    Transition = 1,  // moving between places; out of reach
    Library = 2,     // a thumbnail in the library; out of reach
    Folding = 3,     // at the folding position
    Stacking = 4,    // finished; its stacked counterpart stands in for it (net hidden)
};

class ShapeView : public Component {
  public:
    // Scene settings.
    Ref<GameObject> complete;  // the finished pose (local position, rotation, scale beside the net node)
    Ref<GameObject> net;       // holds the net (a Shape on it or below it)
    bool shouldLog = false;    // log collider changes

    // Captured when loaded.
    Vec3 originalPosition{0, 0, 0};  // world: the folding position
    Quat originalRotation{1, 0, 0, 0};
    Vec3 originalScale{1, 1, 1};

    std::function<void()> _completeCallback;
    std::function<void()> _aboutToCompleteCallback;
    bool allowDragging = false;
    bool dragging = false;
    float startMouseAngle = 0;
    float startAngle = 0;
    Ref<Shape> netShape;
    Vec3 netStartPosition{0, 0, 0};
    Quat netStartRotation{1, 0, 0, 0};
    Vec3 netStartScale{1, 1, 1};
    Vec2 center{0, 0};
    ShapeViewState state = ShapeViewState::Initial;
    bool _isFolded = false;
    bool didSetup = false;
    bool startWhileUnpaused = false;
    std::vector<Ref<GameObject>> gameObjectsThatHadMeshCollider;
    bool collidersAreRemoved = false;

    void setup();
    void SetState(ShapeViewState newState);
    ShapeViewState GetState() const { return state; }
    bool HasColliders() const { return !collidersAreRemoved; }
    void SetCompleteCallback(std::function<void()> callback) { _completeCallback = std::move(callback); }
    void SetAboutToCompleteCallback(std::function<void()> callback) {
        _aboutToCompleteCallback = std::move(callback);
    }
    void ResetShape(bool startGrey);
    // The net's completion callback: starts the glide into the finished pose.
    void ShowComplete();
    // The end of the glide.
    void Complete();
    // The input step for the view being folded, run by the multi-shape level once per frame.
    void ParseInput();
    void StartViewDrag();
    void StopViewDrag();
    bool IsFolded() const { return _isFolded; }
    void Flash();
    void StopFlash();
    void Ignore();

    // Whether the view lets its net read the present touch (what the net's own input gate would say).
    bool NetAcceptsInput() const { return netAcceptsInput_; }

  protected:
    void Awake() override;
    void Start() override { setup(); }
    void Update() override;

  private:
    struct RemovedCollider {
        Ref<MeshCollider> collider;
        bool wasEnabled = true;
    };
    void RemoveColliders();
    void RestoreColliders();
    void SetNetAcceptsInput(bool on);
    // One frame of the net: input parsing and idle timer while it reads input, else the idle timer
    // alone while folding. Each at most once per frame.
    void StepNet(bool release);
    void TurnStep();

    bool netAcceptsInput_ = false;
    std::uint64_t inputFrame_ = 0;
    std::uint64_t idleFrame_ = 0;
    std::vector<RemovedCollider> removed_;
};

}  // namespace nf
