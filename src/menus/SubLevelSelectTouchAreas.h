// The sub-level select's touches: a swipe over the carousel turns it one net, a tap on a net's zone
// chooses it. The ring is seen from a little above, so its far half (above this node's centre line) and
// its near half move opposite ways: a swipe to the right on the far half, or to the left on the near
// half, brings the next net. Zones: touchAreas[0] is the front net, [k] the net k places on.
// Uses: common (core, physics, 2D toolkit), input (the shared swipe recogniser), menus.
#pragma once

#include <vector>

#include "common/core/Lifetime.h"
#include "input/SwipeArea.h"

namespace nf {

class Camera2D;
class GameObject;
class SubLevelSelectManager;

class SubLevelSelectTouchAreas : public SwipeArea {
  public:
    SubLevelSelectTouchAreas() { minSwipeDist = 15; }

    Ref<Camera2D> cam;  // null: the 2D camera of this node's layer
    Ref<SubLevelSelectManager> manager;
    Ref<GameObject> actionTarget;  // kept for designers
    Ref<GameObject> touchArea;     // the swipe zone
    std::vector<Ref<GameObject>> touchAreas;
    int tapIndex = -1;
    float tapLocalY = 0;

    void Tap() override;
    void SwipeUp() override {}
    void SwipeDown() override {}
    void SwipeLeft() override;
    void SwipeRight() override;

  protected:
    // Also notes where the touch began (its height against the centre line, the zone under it). Zones
    // are found by a ray against colliders on this node's layer only.
    bool AreaContains(Vec2 pixel) override;
};

}  // namespace nf
