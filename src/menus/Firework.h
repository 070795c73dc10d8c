// One firework of the end screen: a rocket (a particle system sending up one spark per cycle) that bursts
// into a shower of sparks from a second system where the rocket goes out.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class ParticleEmitter;

class Firework : public Component {
  public:
    Ref<ParticleEmitter> burst;  // moved to where the rocket went out and emitted there
    int sparks = 70;

  protected:
    void Update() override;

  private:
    int previous_ = 0;
    Vec3 lastRocket_{0, 0, 0};
};

}  // namespace nf
