// A puzzle of one net: the net, a hidden `complete` node marking the finished pose and a preview picture
// of the finished shape. The net reads touches itself; the view lets the child turn the whole view with
// a two-finger twist (or Shift and the mouse), reports every press, and when the net closes starts the
// level manager's coaching for it and glides the net into the finished pose.
// Uses: common (core, geometry, input, tween), progress, folding/Shape, views.
#pragma once

#include <functional>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class GameObject;
class MultiShapeLevelView;
class Shape;

class LevelView : public Component {
  public:
    // Scene settings.
    Ref<GameObject> net;       // holds the net (a Shape on it or below it)
    Ref<GameObject> complete;  // the finished pose, beside the net node; kept inactive
    Ref<GameObject> preview;   // the picture of the finished shape, drawn on layer 20

    std::function<void()> _interactionCallback;
    std::function<void()> _completeCallback;
    bool allowDragging = false;
    bool dragging = false;
    float startMouseAngle = 0;
    float startAngle = 0;
    Ref<Shape> shape;
    Vec3 netStartPosition{0, 0, 0};
    Quat netStartRotation{1, 0, 0, 0};
    Vec3 netStartScale{1, 1, 1};
    Quat startRotation{1, 0, 0, 0};
    Vec2 center{0, 0};
    bool didSetup = false;
    Ref<GameObject> levelManager;
    bool _hasRotated = false;

    void StartLevel(std::function<void()> interactionCallback, std::function<void()> completeCallback);
    void SetupLevel();
    void ResetLevel();
    void ShowComplete();
    void StartViewDrag();
    void StopViewDrag();
    void StartFlashingFold();
    void StopFlashingFold();
    bool HasRotated() const { return _hasRotated; }
    Vec3 GetCompletePosition() const;
    // What stands at the complete position: the net's node.
    GameObject* GetCompleteNode() const;

  protected:
    void Update() override;
};

// Starts a building puzzle on its own, without a level manager to report to.
class LevelSetup : public Component {
  public:
    Ref<MultiShapeLevelView> levelView;

  protected:
    void Start() override;
};

}  // namespace nf
