/*
 * Keeps a sprite as large as the 2D camera's scaled resolution, and passes Show and Hide on as
 * SlideIn and SlideOut messages to its own object. Start looks up the camera and sprite and fits
 * once; Update then compares the resolution with the last one fitted and refits when they differ.
 */
#include "transitions/OverlayBackground.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"

namespace nf {

static const ComponentRegistration<OverlayBackground> kOverlayBackground(
    "OverlayBackground", [](TypeBuilder<OverlayBackground>& t) {
        t.Field("cam", &OverlayBackground::cam);
        t.Message("Show", &OverlayBackground::Show);
        t.Message("Hide", &OverlayBackground::Hide);
    });

void OverlayBackground::Start() {
    if (!cam) cam = Ref<Camera2D>(world().FindObjectOfType<Camera2D>());
    if (Transform* child = transform().Find("background"))
        background = Ref<SlicedSprite>(child->gameObject().GetComponent<SlicedSprite>());
    if (!background)
        log::Warning("OverlayBackground on " + gameObject().path() +
                     ": no child \"background\" with a SlicedSprite");
    Fit();
}

void OverlayBackground::Update() {
    if (const Camera2D* c = cam.get(); c && c->ScaledResolution() != fittedTo_) Fit();
}

void OverlayBackground::Fit() {
    SlicedSprite* b = background.get();
    const Camera2D* c = cam.get();
    // The size is recorded only past this check, so while the sprite is missing Update keeps
    // retrying and one assigned later still gets fitted.
    if (!b || !c) return;
    fittedTo_ = c->ScaledResolution();
    b->setDimensions(fittedTo_);
}

void OverlayBackground::Show() { SendMessage(&gameObject(), "SlideIn"); }

void OverlayBackground::Hide() { SendMessage(&gameObject(), "SlideOut"); }

}  // namespace nf
