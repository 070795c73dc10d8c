/*
 * Registers the credits page by name, so that the messages "Show" and "Hide" reach the methods it
 * inherits from TitleOverlay; the page adds no behaviour of its own.
 */
#include "menus/CreditsOverlay.h"

#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<CreditsOverlay> kCreditsOverlay("CreditsOverlay",
                                                                   [](TypeBuilder<CreditsOverlay>& t) {
                                                                       t.Message("Show", &TitleOverlay::Show);
                                                                       t.Message("Hide", &TitleOverlay::Hide);
                                                                   });

}  // namespace nf
