/*
 * Turns the first touch, or mouse button 0 when there are no touches, into at most one tap or
 * swipe. Update feeds positions to BeganPhase, MovedPhase and EndedPhase, which share startPos,
 * startTime and the two could-be flags. Only a press inside the area raises the flags, and without
 * them moves and releases do nothing.
 */
#include "input/SwipeArea.h"

#include <cmath>

#include "common/core/GameObject.h"
#include "common/core/World.h"
#include "common/input/Input.h"

namespace nf {

void SwipeArea::Update() {
    const Input& in = world().input();
    if (in.touchCount() > 0) {
        const Touch& t = in.GetTouch(0);
        switch (t.phase) {
            case TouchPhase::Began:
                BeganPhase(t.position);
                break;
            case TouchPhase::Moved:
                MovedPhase(t.position);
                break;
            case TouchPhase::Ended:
                EndedPhase(t.position);
                break;
            case TouchPhase::Stationary:
            case TouchPhase::Canceled:
                break;
        }
        // Touches take precedence, so a finger and the mouse never drive the phases in the same
        // update.
        return;
    }
    if (in.GetMouseButtonDown(0))
        BeganPhase(in.mousePosition);
    else if (in.GetMouseButtonUp(0))
        EndedPhase(in.mousePosition);
    else if (in.GetMouseButton(0))
        MovedPhase(in.mousePosition);
}

void SwipeArea::BeganPhase(Vec2 position) {
    if (!AreaContains(position)) return;
    couldBeSwipe = couldBeTap = true;
    startPos = position;
    startTime = float(world().time().time);
}

void SwipeArea::MovedPhase(Vec2 position) {
    if (!couldBeSwipe) return;
    if (float(world().time().time) - startTime > maxSwipeTime) {
        couldBeSwipe = false;  // too slow for a swipe; it may still end as a tap
        return;
    }
    const Vec2 d = position - startPos;
    // With the default 25, a move of (20, 15) measures exactly 25 and is not yet a swipe; (30, 10)
    // measures about 31.6 and becomes SwipeRight.
    if (std::hypot(d.x, d.y) <= minSwipeDist) return;
    // One gesture per touch: flags go before the gesture runs, in case it starts another touch area's
    // work that reads them.
    couldBeSwipe = couldBeTap = false;
    if (std::abs(d.x) > std::abs(d.y)) {
        if (d.x > 0)
            SwipeRight();
        else
            SwipeLeft();
    } else if (d.y > 0) {
        SwipeUp();
    } else {
        SwipeDown();
    }
}

void SwipeArea::EndedPhase(Vec2 position) {
    const Vec2 d = position - startPos;
    // Only the release point is measured: once the time for a swipe has run out, a finger may
    // wander off and still tap by coming back near its start.
    const bool tap = couldBeTap && std::hypot(d.x, d.y) < minSwipeDist;
    couldBeSwipe = couldBeTap = false;
    if (tap) Tap();
}

void MessageSwipeArea::Deliver(const std::string& message) {
    if (GameObject* target = actionTarget.get(); target && !message.empty()) SendMessage(target, message);
}

}  // namespace nf
