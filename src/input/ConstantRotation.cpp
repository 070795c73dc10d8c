/*
 * Keeps a prop turning through a chain of tweens: spin() queues one delayed turn that names "spin"
 * as its completion message, so the registration below keeps the loop going.
 */
#include "input/ConstantRotation.h"

#include "common/core/Registry.h"
#include "common/tween/Tween.h"

namespace nf {

static const ComponentRegistration<ConstantRotation> kConstantRotation(
    "ConstantRotation", [](TypeBuilder<ConstantRotation>& t) {
        t.Field("increment", &ConstantRotation::increment);
        t.Message("spin", &ConstantRotation::spin);
    });

void ConstantRotation::spin() {
    Tween::RotateAdd(&gameObject(), {0, 1, 0}, increment, 0.5f)
        .Delay(1.0f)
        .Easing("easeOutQuad")
        .OnComplete("spin");
}

}  // namespace nf
