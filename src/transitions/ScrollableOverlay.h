// An overlay with a scrolling text (the credits): the whole screen takes scroll drags, and the text is
// back at the top whenever the overlay comes or goes ("ResetScroll" from its Slider).
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Camera2D;
class ScrollArea;

class ScrollableOverlay : public Component {
  public:
    Ref<Camera2D> cam;  // null: the scene's first 2D camera
    Ref<ScrollArea> scrollableArea;

    void ResetScroll();

  protected:
    void Start() override;

  private:
    void FindArea();
};

}  // namespace nf
