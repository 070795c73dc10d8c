/*
 * Start launches a routine that waits for `delay` and then calls Disable, which is also registered
 * as a message so that the object can be switched off by name before that.
 */
#include "input/DisableAfterDelay.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<DisableAfterDelay> kDisableAfterDelay(
    "DisableAfterDelay", [](TypeBuilder<DisableAfterDelay>& t) {
        t.Field("delay", &DisableAfterDelay::delay);
        t.Message("Disable", &DisableAfterDelay::Disable);
    });

void DisableAfterDelay::Start() { StartRoutine("Disable", DisableLater()); }

Routine DisableAfterDelay::DisableLater() {
    co_await Wait(delay);
    Disable();
}

void DisableAfterDelay::Disable() { gameObject().SetActive(false); }

}  // namespace nf
