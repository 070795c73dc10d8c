/*
 * Stretches the scroll area's box collider over the camera's scaled resolution once at start, and
 * sends the area back to its top on ResetScroll. Both paths look the area up through FindArea, so
 * a reset that arrives before Start still finds it.
 */
#include "transitions/ScrollableOverlay.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/ScrollArea.h"

namespace nf {

static const ComponentRegistration<ScrollableOverlay> kScrollableOverlay(
    "ScrollableOverlay", [](TypeBuilder<ScrollableOverlay>& t) {
        t.Field("cam", &ScrollableOverlay::cam);
        t.Message("ResetScroll", &ScrollableOverlay::ResetScroll);
    });

void ScrollableOverlay::FindArea() {
    if (!scrollableArea)
        scrollableArea = Ref<ScrollArea>(gameObject().GetComponentInChildren<ScrollArea>(true));
}

void ScrollableOverlay::Start() {
    if (!cam) cam = Ref<Camera2D>(world().FindObjectOfType<Camera2D>());
    FindArea();
    ScrollArea* area = scrollableArea.get();
    const Camera2D* c = cam.get();
    if (!area || !c) return;
    if (auto* box = area->GetComponent<BoxCollider>()) {
        const Vec2 screen = c->ScaledResolution();
        // Only width and height follow the screen; the collider keeps the depth it had.
        box->size = {screen.x, screen.y, box->size.z};
    }
}

void ScrollableOverlay::ResetScroll() {
    FindArea();
    if (ScrollArea* area = scrollableArea.get()) area->ResetToTop();
}

}  // namespace nf
