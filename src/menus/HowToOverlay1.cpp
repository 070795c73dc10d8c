/*
 * Registers the first how-to page by name and ties the messages "Show" and "Hide" to the methods
 * inherited from TitleOverlay, which do all of its work.
 */
#include "menus/HowToOverlay1.h"

#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<HowToOverlay1> kHowToOverlay1("HowToOverlay1",
                                                                 [](TypeBuilder<HowToOverlay1>& t) {
                                                                     t.Message("Show", &TitleOverlay::Show);
                                                                     t.Message("Hide", &TitleOverlay::Hide);
                                                                 });

}  // namespace nf
