// A swipe-and-tap area in the 2D scene: a gesture counts when it begins where the ray from the 2D camera
// meets the area's own collider. Gestures go out as named messages.
#pragma once

#include "common/core/Types.h"
#include "common/sprite/Anchor.h"
#include "input/SwipeArea.h"

namespace nf {

class Camera2D;
class SlicedSprite;

class TouchArea2D : public MessageSwipeArea {
  public:
    Ref<Camera2D> cam;  // null: the 2D camera that shows the area's layer
    Ref<SlicedSprite> sprite;
    Rect2 spriteBounds;

  protected:
    void Update() override;
    bool AreaContains(Vec2 pixel) override;

  private:
    bool lookedForSprite_ = false;
};

}  // namespace nf
