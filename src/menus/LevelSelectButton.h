// One level's button on the level select: bright and tappable when the level is open, grey with a
// padlock (child "Lock") and deaf to taps when it is locked.
// Uses: common (core, 2D toolkit).
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Button;
class GameObject;
class SpriteBase;

class LevelSelectButton : public Component {
  public:
    bool _locked = false;
    Ref<GameObject> lockIcon;
    Ref<SpriteBase> buttonSprite;
    Ref<Button> button;

    void SetLocked(bool locked);
    void Enable();
    void Disable();
    bool locked() const { return _locked; }

  protected:
    void Start() override { FindParts(); }

  private:
    // Safe to run more than once: the level select may lock buttons before their own start-up.
    void FindParts();
    bool found_ = false;
};

}  // namespace nf
