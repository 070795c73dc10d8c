// Keeps the sub-level select's carousel on the part of the screen left of the side panel, on every
// screen shape: the carousel camera's view covers that part, and this node (holding the carousel's tap
// zones) sits at its middle, so the zones stay over the nets they stand for. Where that part is too
// narrow for the whole ring, the camera widens its view and the zones shrink with the ring.
// Uses: common (core, rendering, 2D toolkit).
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class Camera;
class Camera2D;

class CarouselFrame : public Component {
  public:
    Ref<Camera2D> cam;           // null: the 2D camera of this node's layer
    Ref<Camera> carouselCamera;  // set by the sub-level select once the level's scene is in
    float reservedRight = 470;   // units kept for the panel at the right edge
    Vec2 offset{0, 0};           // units from the middle of the carousel's part of the screen
    float fieldOfView = 38;      // the carousel camera's view where the ring fits
    float ringAspect = 1.2f;     // the narrowest part (width over height) the ring fits at that view

    void Fit();

  protected:
    void Update() override { Fit(); }
};

}  // namespace nf
