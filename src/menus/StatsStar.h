// One star of a puzzle's stats: the filled star (child "Star") or its empty outline (child "Empty").
// Uses: common/core.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;

class StatsStar : public Component {
  public:
    Ref<GameObject> star;
    Ref<GameObject> empty;

    void ShowStar();
    void HideStar();
    bool shown() const { return shown_; }

  protected:
    // The children are found when the star is made, so a display asked to show stars before the
    // first frame finds them.
    void Awake() override;

  private:
    bool shown_ = false;
};

}  // namespace nf
