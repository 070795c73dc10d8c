/*
 * Decides whether a press lands on a 2D scene object by casting a ray from a camera through the
 * pixel. The inherited recogniser asks AreaContains when a press begins and sends the gesture
 * messages; Update only adds a one-time sprite lookup before handing over to it.
 */
#include "input/TouchArea2D.h"

#include <glm/geometric.hpp>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"

namespace nf {

static const ComponentRegistration<TouchArea2D> kTouchArea2D("TouchArea2D", [](TypeBuilder<TouchArea2D>& t) {
    MessageSwipeArea::DescribeMessageFields(t);
    t.Field("cam", &TouchArea2D::cam);
});

void TouchArea2D::Update() {
    // The flag, not the ref, marks the lookup as done, so an object without a SlicedSprite is not
    // searched again on each update. spriteBounds keeps the value from that first update.
    if (!lookedForSprite_) {
        lookedForSprite_ = true;
        sprite = Ref<SlicedSprite>(GetComponent<SlicedSprite>());
        if (SlicedSprite* s = sprite.get()) spriteBounds = s->bounds();
    }
    SwipeArea::Update();
}

bool TouchArea2D::AreaContains(Vec2 pixel) {
    const Collider* collider = GetComponent<Collider>();
    if (!collider || !collider->enabled()) return false;
    // An assigned cam wins, then the 2D camera for the layer, then a plain camera for the layer.
    Camera2D* c2 = cam.get() ? cam.get() : Camera2D::ForLayer(world(), gameObject().layer());
    Camera* camera = c2 ? c2->camera() : CameraForLayer(world(), gameObject().layer());
    if (!camera) {
        log::Warning("TouchArea2D on " + gameObject().path() + ": no camera shows its layer");
        return false;
    }
    Ray ray = camera->ScreenPointToRay(pixel);
    ray.direction = glm::normalize(ray.direction);
    RaycastHit hit;
    // Only this collider is tested, so other objects in front of it do not block the press.
    return collider->Raycast(ray, Physics::kInfinity, hit);
}

}  // namespace nf
