/*
 * Registers the second how-to page by name, with "Show" and "Hide" bound to the inherited
 * TitleOverlay methods, since the class itself holds no code.
 */
#include "menus/HowToOverlay2.h"

#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<HowToOverlay2> kHowToOverlay2("HowToOverlay2",
                                                                 [](TypeBuilder<HowToOverlay2>& t) {
                                                                     t.Message("Show", &TitleOverlay::Show);
                                                                     t.Message("Hide", &TitleOverlay::Hide);
                                                                 });

}  // namespace nf
