// A button drawn as a screen-space picture (a GuiTexture on the same object): it lights up under the
// mouse or a finger, and a click plays its sound and sends its message. A touch must begin and end on
// the picture to click.
#pragma once

#include <memory>
#include <string>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;
class GuiTexture;

class UIButton : public Component {
  public:
    std::shared_ptr<AudioClip> clickSound;
    std::string normalTexture;  // sprite names in the picture's collection; empty: the one shown at start
    std::string overTexture;
    Ref<GameObject> actionTarget;  // null: the button's own object
    std::string actionMessage;     // empty: the click only plays its sound
    std::string actionParameter;
    bool touchInside = false;

    void Enable();
    void Disable();
    void setHighlight(bool highlight);
    void Click();

  protected:
    void Start() override;
    void Update() override;

  private:
    GuiTexture* Picture() const;
    void Leave();
    bool mouseInside_ = false;
};

}  // namespace nf
