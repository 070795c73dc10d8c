// The first scene the game opens: it fixes the frame rate, chooses between the normal and the
// double-resolution art for this screen, and goes on to the title. The splash's own frame (the sky) is drawn
// first, so something is on the screen while the title loads.
#pragma once

#include <string>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/routine/Routine.h"

namespace nf {

class Camera2D;

class Splash : public Component {
  public:
    Ref<Camera2D> cam;  // null: the scene's first 2D camera
    std::string nextSceneName = "title";

  protected:
    void Start() override;

  private:
    Routine OpenNextScene();
};

}  // namespace nf
