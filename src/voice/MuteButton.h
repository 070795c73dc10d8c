// The music's on/off button: a speaker picture with a slash (the child "muteSlash") shown while no music
// plays. Pressing it sends "Toggle" to the music player.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class BGMusic;
class Button;
class GameObject;

class MuteButton : public Component {
  public:
    Ref<Button> button;
    Ref<GameObject> muteSlash;
    Ref<BGMusic> music;

    void ToggleBackgroundMusic();
    // A disabled mute button neither reacts nor updates its slash.
    void Enable();
    void Disable();
    void FindMusic();

  protected:
    void Start() override;
    void Update() override;
};

}  // namespace nf
