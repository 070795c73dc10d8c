/*
 * Turns touches on the carousel into calls on its manager. AreaContains casts a ray from the touch
 * and leaves two notes behind, tapIndex and tapLocalY. Tap, SwipeLeft and SwipeRight act on those
 * notes alone, so AreaContains has to run before them for each touch.
 */
#include "menus/SubLevelSelectTouchAreas.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/sprite/Camera2D.h"
#include "menus/SubLevelSelectManager.h"

namespace nf {

static const ComponentRegistration<SubLevelSelectTouchAreas> kSubLevelSelectTouchAreas(
    "SubLevelSelectTouchAreas", [](TypeBuilder<SubLevelSelectTouchAreas>& t) {
        SwipeArea::DescribeGestureFields(t);
        t.Field("cam", &SubLevelSelectTouchAreas::cam);
        t.Field("manager", &SubLevelSelectTouchAreas::manager);
        t.Field("actionTarget", &SubLevelSelectTouchAreas::actionTarget);
        t.Field("touchArea", &SubLevelSelectTouchAreas::touchArea);
        t.Field("touchAreas", &SubLevelSelectTouchAreas::touchAreas);
    });

bool SubLevelSelectTouchAreas::AreaContains(Vec2 pixel) {
    // Cleared before any early return, so a touch that hits no listed zone cannot start the net
    // picked by an earlier one.
    tapIndex = -1;
    Camera2D* c2 = cam ? cam.get() : Camera2D::ForLayer(world(), gameObject().layer());
    Camera* camera = c2 ? c2->camera() : nullptr;
    if (!camera) return false;
    tapLocalY = transform().InverseTransformPoint(c2->ScreenToWorld(pixel)).y;
    RaycastHit hit;
    if (!Physics::Raycast(world(), camera->ScreenPointToRay(pixel), hit, Physics::kInfinity,
                          LayerBit(gameObject().layer())))
        return false;
    // The swipe zone is accepted with tapIndex still -1: a swipe may begin there, but Tap does
    // nothing.
    if (hit.gameObject == touchArea.get()) return true;
    // A collider on this layer that is not in the list still counts as inside, again with tapIndex
    // -1.
    for (std::size_t i = 0; i < touchAreas.size(); ++i)
        if (touchAreas[i].get() == hit.gameObject) {
            tapIndex = int(i);
            break;
        }
    return true;
}

void SubLevelSelectTouchAreas::Tap() {
    SubLevelSelectManager* m = manager.get();
    if (tapIndex >= 0 && m) StartRoutine("CarouselTap", m->CarouselTap(tapIndex));
}

// At height 0 both this and SwipeLeft bring the next net; at any other height the two turn
// opposite ways.
void SubLevelSelectTouchAreas::SwipeRight() {
    if (SubLevelSelectManager* m = manager.get())
        tapLocalY >= 0 ? m->GotoNextSubLevel() : m->GotoPrevSubLevel();
}

void SubLevelSelectTouchAreas::SwipeLeft() {
    // Exactly on the centre line a left swipe also goes on, as the game always did.
    if (SubLevelSelectManager* m = manager.get())
        tapLocalY > 0 ? m->GotoPrevSubLevel() : m->GotoNextSubLevel();
}

}  // namespace nf
