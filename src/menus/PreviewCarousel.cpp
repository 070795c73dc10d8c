/*
 * Turns a ring of models so that the one for the current sub-level faces the preview camera. The
 * camera is found and switched off in Start; the HUD later calls SetSubLevel, fetches the camera
 * with GetCamera and gives it to a PreviewRender, which decides when it draws.
 */
#include "menus/PreviewCarousel.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/render/Camera.h"
#include "common/tween/Tween.h"

namespace nf {

static const ComponentRegistration<PreviewCarousel> kPreviewCarousel(
    "PreviewCarousel", [](TypeBuilder<PreviewCarousel>& t) { t.Field("holder", &PreviewCarousel::holder); });

void PreviewCarousel::Awake() {
    if (!holder)
        if (Transform* h = transform().Find("Holder")) holder = &h->gameObject();
}

void PreviewCarousel::Start() {
    log::Debug("PreviewCarousel Start");
    previewCamera = gameObject().GetComponentInChildren<Camera>(true);
    if (Camera* c = previewCamera.get())
        c->setEnabled(false);
    else
        log::Warning("PreviewCarousel " + gameObject().path() + ": no camera among its children");
    // subLevelIndex starts at -1, so asking for 0 is not mistaken for a repeat and the ring does
    // get placed.
    SetSubLevel(0);
    log::Debug("PreviewCarousel Start Done");
}

void PreviewCarousel::SetSubLevel(int subLevel) {
    if (subLevel == subLevelIndex) return;
    subLevelIndex = subLevel;
    AdjustCarousel();
}

void PreviewCarousel::AdjustCarousel() {
    GameObject* h = holder.get();
    if (!h) return;
    Vec3 euler = h->transform().localEulerAngles();
    // Only y is replaced, so a tilt given in the scene survives. Sub-level 3 gives -3 * 72 = -216
    // degrees.
    euler.y = ModelAngle(subLevelIndex);
    // At once: the picture must never show the ring turning.
    Tween::RotateToEuler(h, euler, 0.0f, Space::Self).Easing("easeOutQuad");
}

}  // namespace nf
