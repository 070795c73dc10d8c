/*
 * Registers the touch area and answers its hit test through the GuiTexture, which is looked up
 * afresh for each press; without one the press is refused with a warning.
 */
#include "input/TouchArea.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/sprite/Gui.h"

namespace nf {

static const ComponentRegistration<TouchArea> kTouchArea("TouchArea", [](TypeBuilder<TouchArea>& t) {
    MessageSwipeArea::DescribeMessageFields(t);
});

bool TouchArea::AreaContains(Vec2 pixel) {
    const GuiTexture* picture = GetComponent<GuiTexture>();
    if (!picture) {
        log::Warning("TouchArea on " + gameObject().path() + ": no GuiTexture to touch");
        return false;
    }
    return picture->HitTest(pixel);
}

}  // namespace nf
