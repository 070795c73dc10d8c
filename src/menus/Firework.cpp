/*
 * Watches the rocket's live particle count from frame to frame and, when it falls, emits the burst
 * where the rocket was last seen.
 */
#include "menus/Firework.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/particles/ParticleEmitter.h"

namespace nf {

static const ComponentRegistration<Firework> kFirework("Firework", [](TypeBuilder<Firework>& t) {
    t.Field("burst", &Firework::burst);
    t.Field("sparks", &Firework::sparks);
});

void Firework::Update() {
    const ParticleEmitter* rocket = GetComponent<ParticleEmitter>();
    if (!rocket) return;
    const int now = rocket->liveCount();
    if (now < previous_)
        if (ParticleEmitter* b = burst.get()) {
            b->transform().setPosition(lastRocket_);
            b->Emit(sparks);
        }
    // Noted while the rocket is alive, because once it is gone there is no particle to ask.
    if (now > 0) lastRocket_ = rocket->particles().front().position;
    previous_ = now;
}

}  // namespace nf
