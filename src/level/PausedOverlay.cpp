/*
 * Answers the Show and Hide messages by sending SlideIn and SlideOut to its own object; it keeps
 * no record of whether the panel is up, so calling them in a sensible order is left to the caller.
 */
#include "level/PausedOverlay.h"

#include "common/core/Registry.h"
#include "common/core/World.h"

namespace nf {

static const ComponentRegistration<PausedOverlay> kPausedOverlay("PausedOverlay",
                                                                 [](TypeBuilder<PausedOverlay>& t) {
                                                                     t.Message("Show", &PausedOverlay::Show);
                                                                     t.Message("Hide", &PausedOverlay::Hide);
                                                                 });

// The slider on the same object moves the panel.
void PausedOverlay::Show() { SendMessage(&gameObject(), "SlideIn"); }
void PausedOverlay::Hide() { SendMessage(&gameObject(), "SlideOut"); }

}  // namespace nf
