/*
 * Registers the info page: "Show" and "Hide" run the inherited overlay methods, while the two link
 * messages do nothing.
 */
#include "menus/InfoOverlay.h"

#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<InfoOverlay> kInfoOverlay("InfoOverlay", [](TypeBuilder<InfoOverlay>& t) {
    t.Message("Show", &TitleOverlay::Show);
    t.Message("Hide", &TitleOverlay::Hide);
    t.Message("GotoAbout", &InfoOverlay::GotoAbout);
    t.Message("GotoLearnMore", &InfoOverlay::GotoLearnMore);
});

}  // namespace nf
