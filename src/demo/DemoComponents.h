// Small behaviours for the demo scene, which shows the runtime at work until the game's own scenes
// open: a routine that ticks, sends messages and starts tweens, and a receiver that answers them.
#pragma once

#include <memory>
#include <string>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;
class ParticleEmitter;

// Every `interval` seconds: a hop tween on its object, a "Beat" message to the target; after `beats`
// beats it says so in the log and, with `quitWhenDone`, ends the game (headless demo runs).
class DemoMetronome : public Component {
  public:
    float interval = 0.5f;
    int beats = 6;
    bool quitWhenDone = false;
    Ref<GameObject> target;
    int count = 0;

  protected:
    void Start() override;

  private:
    Routine Tick();
};

// Answers "Beat" with a turn and a colour change, and "Pressed" by playing its sound and a burst of
// sparkles (kept on an object of their own, so the colour change does not tint them).
class DemoReceiver : public Component {
  public:
    std::shared_ptr<AudioClip> sound;
    Ref<ParticleEmitter> sparkles;
    int beatsHeard = 0;
    void Beat();
    void Pressed();
};

// Opens the scene a button names ("Open" with the scene's name), through the scene's fader when it has
// one; Escape (the back key) opens `backScene` unless a fade is showing.
class DemoSceneSwitch : public Component {
  public:
    std::string backScene;
    void Open(std::string scene);

  protected:
    void Update() override;
};

// A page that slides over the dimmed demo ("Open" and "Close" from its buttons; Escape closes it too).
class DemoOverlay : public Component {
  public:
    Ref<GameObject> overlay;  // an object with a Slider
    bool open = false;
    void Open();
    void Close();

  protected:
    void Update() override;
};

}  // namespace nf
