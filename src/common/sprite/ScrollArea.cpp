/*
 * Scrolls a content node behind a fixed window by moving its local y. A press inside the window
 * starts a drag in Update, and each later frame passes the pointer's movement to SetScrollOffset,
 * which clamps the offset and has Place write the position. The limit is worked out afresh at each
 * call, so content that has grown or shrunk is followed at the next move.
 */
#include "common/sprite/ScrollArea.h"

#include <algorithm>
#include <limits>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Camera2D.h"

namespace nf {

GameObject* ScrollArea::contentObject() const {
    if (content) return content.get();
    Transform* first = transform().GetChild(0);
    return first ? &first->gameObject() : nullptr;
}

float ScrollArea::MeasuredHeight() const {
    if (contentHeight > 0) return contentHeight;
    GameObject* c = contentObject();
    if (!c) return 0;
    // The content's extent in its own units, over every renderer below it.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    Mat4 toContent = c->transform().worldToLocalMatrix();
    for (Renderer* r : c->GetComponentsInChildren<Renderer>()) {
        const Mesh* m = r->mesh();
        if (!m || m->positions.empty()) continue;
        Mat4 toLocal = toContent * r->transform().localToWorldMatrix();
        for (float x : {m->boundsMin.x, m->boundsMax.x})
            for (float y : {m->boundsMin.y, m->boundsMax.y}) {
                float ly = (toLocal * Vec4(x, y, m->boundsMin.z, 1)).y;
                lo = std::min(lo, ly);
                hi = std::max(hi, ly);
            }
    }
    // With no mesh to measure, lo stays above hi and the height is 0. The content's own scale
    // turns its units into its parent's, those localPosition is in: 500 units at scale 2 count as
    // 1000.
    return hi > lo ? (hi - lo) * c->transform().localScale().y : 0;
}

float ScrollArea::maxScroll() const { return std::max(0.0f, MeasuredHeight() - areaSize.y); }

void ScrollArea::Place() {
    GameObject* c = contentObject();
    if (!c) return;
    // The first placement that finds content takes its y as the top. Reading it again later would
    // pick up the offset already applied, and the scroll would add up.
    if (!haveTop_) {
        topY_ = c->transform().localPosition().y;
        haveTop_ = true;
    }
    Vec3 p = c->transform().localPosition();
    c->transform().setLocalPosition({p.x, topY_ + offset_, p.z});
}

void ScrollArea::SetScrollOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, maxScroll());
    Place();
}

void ScrollArea::ResetToTop() {
    dragging_ = false;
    SetScrollOffset(0);
}

void ScrollArea::Start() { Place(); }

void ScrollArea::Update() {
    const Input& in = world().input();
    Vec2 local;
    bool onPlane = ScreenToLocalPoint(gameObject(), Pointer::Position(in), local);
    if (Pointer::Down(in)) {
        dragging_ = onPlane && AreaRect().Contains(local);
        lastY_ = local.y;
        return;
    }
    if (!dragging_) return;
    if (!Pointer::Held(in)) {
        dragging_ = false;
        return;
    }
    // The content follows the finger: dragging up moves it up, towards its end.
    if (onPlane) {
        SetScrollOffset(offset_ + (local.y - lastY_));
        // This moves on even when the offset was clamped, so the content follows at once when the
        // finger turns back at either end.
        lastY_ = local.y;
    }
}

static const ComponentRegistration<ScrollArea> kScrollArea("ScrollArea", [](TypeBuilder<ScrollArea>& t) {
    t.Field("content", &ScrollArea::content);
    t.Field("areaSize", &ScrollArea::areaSize);
    t.Field("contentHeight", &ScrollArea::contentHeight);
    t.Message("ResetToTop", &ScrollArea::ResetToTop);
});

}  // namespace nf
