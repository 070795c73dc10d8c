// A happy squash-and-stretch hop of a finished shape or building: it squashes down, stretches as it
// leaves the table, lands with a little squash and settles, standing on the point given as its pivot.
//
// The hop is a factor on top of the node's own pose, not a tween of it: the views' glides, moves and
// turns keep writing the node's local position and scale as they always do, and the hop is laid over
// whatever they wrote, every frame after the tweens have run. A value someone else wrote becomes the new
// resting pose (the hop never fights a glide, and a reset during the hop stands), so when the hop ends
// the node is exactly where its own animations left it, however many hops it has had. With
// `yieldToOthers` the hop gives way instead: the first write by anyone else ends it, untouched (for a
// shape the child may pick up and drag at once).
//
// Added to the node by the celebration and removed again when the hop is over.
// Uses: common (core).
#pragma once

#include "common/core/Component.h"
#include "common/core/Types.h"

namespace nf {

class Bounce : public Component {
  public:
    // Scene settings (a celebration sets them when it adds the hop).
    float squash = 0.2f;   // how far the shape squashes and stretches (a fraction of its height)
    float hop = 0.6f;      // world units the shape leaves the table at the top of the hop
    float period = 0.36f;  // seconds of one squash-and-stretch swing; the hop lasts two
    Vec3 pivot{0, 0, 0};   // the point it stands on, in the node's own axes: it stays put as it squashes
    bool yieldToOthers = false;

    // Starts the hop from now (again from the start if it is already hopping).
    void Play();
    // Puts the node back at rest at once and removes the hop.
    void Stop();
    bool playing() const { return playing_; }
    // Seconds from start to rest.
    float duration() const { return 2 * period; }
    // How far (0..1) through the hop it is.
    float progress() const;

    // Lays the present frame of the hop over the node's pose; run once a frame after the tweens.
    void Apply(float dt);

    // The squash-and-stretch and lift at `t` seconds into a hop of this shape: the height factor, and
    // the lift in world units. The width factor keeps the volume.
    static void Curve(float t, float period, float squash, float hop, float& height, float& lift);

  protected:
    void OnDestroy() override;

  private:
    // Back at rest if nobody else has moved it since the last frame.
    void Rest();
    void Finish();

    bool playing_ = false;
    bool wrote_ = false;
    float age_ = 0;
    Vec3 restPosition_{0, 0, 0}, restScale_{1, 1, 1};
    Vec3 wrotePosition_{0, 0, 0}, wroteScale_{1, 1, 1};
};

}  // namespace nf
