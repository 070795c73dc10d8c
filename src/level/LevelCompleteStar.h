// One star slot of the completion panel: a filled star or an empty outline that pops in with a little
// overshoot.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;

class LevelCompleteStar : public Component {
  public:
    Ref<GameObject> star;   // the child "star"
    Ref<GameObject> empty;  // the child "empty"

    // Shows the filled star or the outline, popping in from nothing after `delay` seconds.
    void ShowStar(bool filled, float delay);

  protected:
    void Awake() override;
};

}  // namespace nf
