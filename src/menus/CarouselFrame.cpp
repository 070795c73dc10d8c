/*
 * Each frame, Fit works out the width left beside the panel, derives one shrink factor from its
 * shape, and applies that factor to both the 3D camera's view and this node's scale, so that they
 * change together.
 */
#include "menus/CarouselFrame.h"

#include <algorithm>
#include <cmath>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/sprite/Camera2D.h"

namespace nf {

static const ComponentRegistration<CarouselFrame> kCarouselFrame(
    "CarouselFrame", [](TypeBuilder<CarouselFrame>& t) {
        t.Field("cam", &CarouselFrame::cam);
        t.Field("reservedRight", &CarouselFrame::reservedRight);
        t.Field("offset", &CarouselFrame::offset);
        t.Field("fieldOfView", &CarouselFrame::fieldOfView);
        t.Field("ringAspect", &CarouselFrame::ringAspect);
    });

void CarouselFrame::Fit() {
    Camera2D* c2 = cam ? cam.get() : Camera2D::ForLayer(world(), gameObject().layer());
    const Vec2 screen = world().screenSize();
    if (!c2 || screen.x <= 0 || screen.y <= 0) return;
    const float zoom = c2->Zoom();
    // At least 40% of the screen stays with the carousel, however wide the panel is.
    const float width = std::clamp(screen.x - reservedRight * zoom, screen.x * 0.4f, screen.x);
    const float aspect = width / screen.y;
    const float shrink = aspect < ringAspect ? aspect / ringAspect : 1.0f;
    Camera* eye = carouselCamera.get();
    if (eye) {
        eye->rect = Vec4(0, 0, width / screen.x, 1);
        // Dividing the tangent by shrink keeps the view's width constant as the part narrows. At
        // 1024 x 768 and zoom 1, width is 554, shrink about 0.6, and 38 degrees becomes about
        // 59.6.
        eye->fieldOfView = 2.0f * std::atan(std::tan(fieldOfView * 0.5f * kDegToRad) / shrink) * kRadToDeg;
    }
    const Vec3 middle = c2->ScreenToWorld(Vec2(width * 0.5f, screen.y * 0.5f));
    const float z = transform().position().z;
    transform().setPosition(Vec3(middle.x + offset.x * shrink, middle.y + offset.y * shrink, z));
    transform().setLocalScale(Vec3(shrink, shrink, 1));
}

}  // namespace nf
