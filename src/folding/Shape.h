// One net: a base face (child "Base") and the faces hinged around it, each a child of the face it hangs
// on. The net colours itself, turns every face named "Fold-<angle>" into a Fold, lies flat or closed,
// reads the child's touches to find the face under the finger and start its drag, recognises double
// taps, nudges the level manager when the child does not fold for a while, knows when it is closed,
// and flashes a face or itself as a hint.
// Uses: common (core, geometry, physics, render, tween, input), progress, folding/Fold, folding/Picking.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/render/Mesh.h"
#include "folding/ShapeSettings.h"

namespace nf {

class Camera;
class Fold;
class GameObject;
class Transform;
namespace picking {
class PointerProbe;
}

class Shape : public Component {
  public:
    ShapeColors shapeColor = ShapeColors::White;
    bool startGrey = false;
    bool startUnfolded = true;
    bool acceptInput = true;
    std::vector<Ref<Fold>> folds;  // faces in post-order (each after the faces hinged below it)
    bool _complete = false;
    Color color = Color::White();
    bool tapHit = false;
    float tapStartTime = 0;
    Vec2 tapStartPosition{0, 0};
    Ref<Fold> possibleFold;
    bool foundPossibleFold = false;
    bool possibleDoubleTap = false;
    float possibleDoubleTapStartTime = 0;
    std::function<void()> completeCallback;
    Vec3 originalPosition{0, 0, 0};
    Vec3 foldingPosition{0, 0, 0};
    Ref<GameObject> colliderShape;
    float elapsedTime = 0;
    bool beenAwhile = false;
    Ref<GameObject> levelManager;
    bool waitingForFold = true;
    Color greyColor{0.9f, 0.9f, 0.9f, 1};
    bool flashing = false;
    bool shouldIgnore = false;
    Ref<GameObject> baseFold;
    std::vector<std::shared_ptr<Material>> inAndOutBaseMaterials;
    std::vector<std::shared_ptr<Material>> outBaseMaterials;

    // Set-up, input and folding.
    void setup();
    void Unfold();
    void fold();
    void reset();
    void DisableInside();
    void EnableInside();
    void enable();
    void disable();
    void enableColliders();
    void disableColliders();
    void AddIdleTime(float time) { elapsedTime -= time; }
    // One frame of input parsing and the idle timer (what Update runs; views run it once more to let the
    // net see a release). An owner that has already counted this frame's idle time passes false.
    void Step(bool countIdle = true);
    // The idle timer alone, for owners that keep a net counting while the child is not touching it.
    void IdleTimer();

    // Completion and hints.
    void checkForComplete();
    bool isComplete() const { return _complete; }
    bool isPlacedCorrectly() const;
    bool AllFoldsIncomplete() const;
    bool AnyFoldsIncomplete() const;
    void FlashPossibleFold();
    void StopFlashing();
    Routine Flash();
    void StartFlashing();
    void StartFlash();
    void StopFlash();
    // The resting colour: grey while a grey net is open, its own colour otherwise.
    Color restingColor() const { return startGrey && !_complete ? greyColor : color; }

  protected:
    void Awake() override;
    void Update() override { Step(); }

  private:
    void ParseInput();
    void Visit(Transform& node);
    // Probe ray k around the pointer (see picking::ProbePoint).
    void Probe(picking::PointerProbe& probe, int k);
    void ReachFor(picking::PointerProbe& probe);
    bool setUpOnce_ = false;
};

}  // namespace nf
