// The story the intro movie tells, played by the engine in the scene "Intro Story" while the build films
// it: Rivet and Sprocket arrive at a town whose buildings have fallen apart, a net folds up into a cube,
// and a little house is stacked from a cube and a roof. Every step is a tween or a spoken line, timed
// from the scene's start, so each filming gives the same movie.
#pragma once

#include <memory>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class Fader;
class GameObject;
class ParticleEmitter;
class Shape;
class VoiceoverSequence;

class IntroStory : public Component {
  public:
    Ref<GameObject> storyCamera;  // the 3D camera, moved from shot to shot
    Ref<GameObject> rivet, sprocket;
    Ref<Shape> net;  // laid flat, folded up face by face
    Ref<GameObject> houseBase, houseRoof;
    Ref<ParticleEmitter> sparkles;
    Ref<VoiceoverSequence> arriveLine, foldLine, cheerLine;
    std::shared_ptr<AudioClip> foldSound, dropSound, snapSound, completeSound;
    float length = 23;  // seconds, ending in black

  protected:
    void Start() override;

  private:
    Routine Play();
    void Sound(const std::shared_ptr<AudioClip>& clip);
    void CameraTo(Vec3 position, Vec3 eulerDegrees, float seconds);
    void Drop(GameObject* piece, float height, float seconds);
};

}  // namespace nf
