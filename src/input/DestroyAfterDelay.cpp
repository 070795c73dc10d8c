/*
 * Start launches a routine that waits for `delay` and then destroys the whole game object, so the
 * other components on it go too.
 */
#include "input/DestroyAfterDelay.h"

#include "common/core/Registry.h"
#include "common/core/World.h"

namespace nf {

static const ComponentRegistration<DestroyAfterDelay> kDestroyAfterDelay(
    "DestroyAfterDelay",
    [](TypeBuilder<DestroyAfterDelay>& t) { t.Field("delay", &DestroyAfterDelay::delay); });

void DestroyAfterDelay::Start() { StartRoutine("DestroyLater", DestroyLater()); }

Routine DestroyAfterDelay::DestroyLater() {
    co_await Wait(delay);
    world().Destroy(&gameObject());
}

}  // namespace nf
