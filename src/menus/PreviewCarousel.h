// A second ring holding each puzzle's finished model, seen by a camera of its own; the HUD shows what
// that camera sees. The ring jumps (it never turns in view) and turns the opposite way to the carousel.
// Uses: common (core, tweens, rendering), menus/Carousel.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Camera;
class GameObject;

class PreviewCarousel : public Component {
  public:
    Ref<GameObject> holder;  // carries the five models; null: the child named "Holder"
    Ref<Camera> previewCamera;
    int subLevelIndex = -1;

    void SetSubLevel(int subLevel);
    void AdjustCarousel();
    Camera* GetCamera() const { return previewCamera.get(); }

    // The holder's turn that brings a model in front of the camera.
    static float ModelAngle(int subLevel) { return -float(subLevel) * 72.0f; }

  protected:
    void Awake() override;
    void Start() override;
};

}  // namespace nf
