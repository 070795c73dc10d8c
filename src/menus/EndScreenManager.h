// The scene "end", opened once when the child finishes the last level for the first time: fireworks
// bang over the stage where Rivet and Sprocket cheer; after 22 s the hosts step aside, to stand on either
// side of a panel that rises with the way on (back to the level select, also the back key) and a fresh start
// (every best time cleared, back to the title).
#pragma once

#include <memory>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Fader;
class GameObject;
class ParticleEmitter;

class EndScreenManager : public Component {
  public:
    Ref<GameObject> callToAction;
    Ref<GameObject> fireworks;
    Ref<GameObject> rivet;
    Ref<GameObject> sprocket;
    std::shared_ptr<AudioClip> explodeClip;
    std::shared_ptr<AudioClip> clickSound;  // the panel's buttons
    Ref<Fader> fader;
    Ref<ParticleEmitter> blueFirework, greenFirework, pinkFirework, redFirework;
    int blueParticles = 0, greenParticles = 0, pinkParticles = 0, redParticles = 0;

    void ContinuePlaying();
    void ResetGame();
    void GotoGame() {}

  protected:
    void Start() override;
    void Update() override;

  private:
    Routine Show();
    // Slides a host off the stage to its side, far enough to leave the screen whatever its shape.
    void LeaveTheStage(GameObject* host, bool left);
    void Bang(const Ref<ParticleEmitter>& firework, int& previous);
    void Leave(const char* scene);
    bool leaving_ = false;
};

}  // namespace nf
