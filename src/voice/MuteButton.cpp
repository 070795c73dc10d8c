/*
 * Passes presses on to the music player as a message and, each frame, sets the slash from what the
 * player reports. The player is looked up when needed, since it may come from another scene.
 */
#include "voice/MuteButton.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/Transform.h"
#include "common/core/World.h"
#include "common/sprite/Button.h"
#include "voice/BGMusic.h"

namespace nf {

static const ComponentRegistration<MuteButton> kMuteButton("MuteButton", [](TypeBuilder<MuteButton>& t) {
    t.Field("button", &MuteButton::button);
    t.Message("ToggleBackgroundMusic", &MuteButton::ToggleBackgroundMusic);
    t.Message("Enable", &MuteButton::Enable);
    t.Message("Disable", &MuteButton::Disable);
});

void MuteButton::Start() {
    if (Transform* slash = transform().Find("muteSlash")) {
        muteSlash = Ref<GameObject>(&slash->gameObject());
        slash->gameObject().SetActive(false);
    }
}

void MuteButton::FindMusic() {
    // Searches only while the reference is empty, so a player that appears later is still picked
    // up.
    if (!music) music = Ref<BGMusic>(BGMusic::Find(world()));
}

void MuteButton::Update() {
    FindMusic();
    BGMusic* player = music.get();
    if (!player) return;
    // The slash follows actual playback, not the mute flag, so it also shows after StopMusic has
    // ended the track.
    if (GameObject* slash = muteSlash.get()) slash->SetActive(!player->GetState());
}

void MuteButton::ToggleBackgroundMusic() {
    FindMusic();
    if (BGMusic* player = music.get()) SendMessage(&player->gameObject(), "Toggle");
}

void MuteButton::Enable() {
    if (Button* b = button.get()) b->Enable();
    setEnabled(true);
}

void MuteButton::Disable() {
    if (Button* b = button.get()) b->Disable();
    setEnabled(false);
}

}  // namespace nf
