// The little party for a job well done. A finished shape hops (a squash-and-stretch on the spot) with a
// burst of bright paper confetti around it; a finished building (or the one shape of a single-shape
// puzzle) hops bigger under a shower of confetti from its top. The views and the level manager ask for
// them; the sounds stay with whoever plays them today, once: the building jingle through PlayJingle,
// which never starts a jingle that is still sounding.
//
// One celebration at a time per finish: a shape finished while its building celebrates is part of that
// party (no second hop, no second burst), and a building's party takes over the hops of its shapes.
// A restart or leaving calls StopAll: every hop back at rest at once, the confetti gone.
//
// One per world: put it in a scene to tune it, or the first ask makes one (object "Celebration").
// Uses: common (core, audio, particles, render), views/Bounce.
#pragma once

#include <memory>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class AudioSource;
class Bounce;
class GameObject;
class ParticleEmitter;

class Celebration : public Component {
  public:
    // Scene settings.
    // The emitters the confetti is thrown from (made when not set); the celebration gives them its look.
    Ref<ParticleEmitter> shapeConfetti;
    Ref<ParticleEmitter> buildingConfetti;
    int shapePieces = 56;
    int buildingPieces = 190;
    std::vector<Color> palette;  // the confetti's colours; bright ones when not set

    // The world's celebration, made on first use when no scene has one.
    static Celebration& Of(World& world);

    // A finished shape: it hops standing where it stands, and confetti bursts around it. With
    // `yieldToOthers` the hop gives way to anyone who moves the shape (a finger dragging it).
    void CelebrateShape(GameObject* shape, bool yieldToOthers = false);
    // A finished building: a bigger hop and a shower of confetti from its top.
    void CelebrateBuilding(GameObject* building);
    // Everything back to rest at once: hops end where their nodes rest, the confetti is gone.
    void StopAll();
    // Ends the hop of this node, if it hops, at its resting pose.
    static void StopBounce(GameObject* node);
    bool celebratingBuilding() const;

    // Plays the jingle on the source unless that jingle is sounding already; false when it was.
    static bool PlayJingle(AudioSource* source, const std::shared_ptr<AudioClip>& clip);
    // Whether a voice plays that clip now (a second one would sound on top of it).
    static bool IsSounding(World& world, const std::shared_ptr<AudioClip>& clip);

    // The world box of what the node draws (its meshes and those below it), false when it draws
    // nothing.
    static bool DrawnBounds(const GameObject& node, Vec3& min, Vec3& max);

  private:
    struct Style {
        float squash, hop, period;
    };
    Bounce* Hop(GameObject* node, const Style& style, bool yieldToOthers);
    ParticleEmitter* Confetti(bool building);
    void Burst(ParticleEmitter& e, bool building, Vec3 at, int layer);
    // World units from the bottom to the top of the picture, at that point, for the camera of that layer.
    static float ViewHeightAt(World& world, Vec3 at, int layer);

    std::vector<Ref<Bounce>> bounces_;
    double buildingUntil_ = -1;
};

}  // namespace nf
