// A full-screen backdrop that slides with the title screen's overlays (its object carries a Slider): a
// sliced sprite on the child "background", sized to the whole screen.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class Camera2D;
class SlicedSprite;

class OverlayBackground : public Component {
  public:
    Ref<Camera2D> cam;  // null: the scene's first 2D camera
    Ref<SlicedSprite> background;

    void Show();
    void Hide();

  protected:
    void Start() override;
    void Update() override;

  private:
    void Fit();
    Vec2 fittedTo_{0, 0};
};

}  // namespace nf
