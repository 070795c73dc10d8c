// Touch gestures and small behaviours: areas that turn a touch into a tap or a swipe, picture buttons,
// the version label with its hidden gesture, flip-books, turning props and timers. They may use the
// platform layer and the progress model.
//
// SwipeArea is the recogniser every swipe-and-tap area shares: one touch (or the mouse) that begins in
// the area becomes at most one gesture. A move farther than minSwipeDist within maxSwipeTime is a swipe
// in its main direction (a diagonal with equal parts counts as up or down); a release nearer than
// minSwipeDist to where it began is a tap, however long the touch was held. Areas say what "in the area"
// means and what a gesture does.
#pragma once

#include <string>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Registry.h"
#include "common/core/Types.h"

namespace nf {

class SwipeArea : public Component {
  public:
    float startTime = 0;
    Vec2 startPos{0, 0};
    bool couldBeSwipe = false;
    bool couldBeTap = false;
    float minSwipeDist = 25;
    float maxSwipeTime = 1.5f;

    void BeganPhase(Vec2 position);
    void MovedPhase(Vec2 position);
    void EndedPhase(Vec2 position);

    virtual void Tap() {}
    virtual void SwipeUp() {}
    virtual void SwipeDown() {}
    virtual void SwipeLeft() {}
    virtual void SwipeRight() {}

    // The fields above, for the registrations of the areas built on this one.
    template <class T>
    static void DescribeGestureFields(TypeBuilder<T>& t) {
        t.Field("minSwipeDist", &SwipeArea::minSwipeDist);
        t.Field("maxSwipeTime", &SwipeArea::maxSwipeTime);
    }

  protected:
    // Whether a touch beginning at this screen pixel (origin bottom left) is on the area.
    virtual bool AreaContains(Vec2 pixel) = 0;
    // Reads the first touch, or mouse button 0, and calls the phases.
    void Update() override;
};

// A swipe area that hands each gesture on as a named message, without argument, to a target object;
// an empty message or no target keeps that gesture silent.
class MessageSwipeArea : public SwipeArea {
  public:
    Ref<GameObject> actionTarget;
    std::string actionMessageTap;
    std::string actionMessageUp;
    std::string actionMessageDown;
    std::string actionMessageLeft;
    std::string actionMessageRight;

    void Tap() override { Deliver(actionMessageTap); }
    void SwipeUp() override { Deliver(actionMessageUp); }
    void SwipeDown() override { Deliver(actionMessageDown); }
    void SwipeLeft() override { Deliver(actionMessageLeft); }
    void SwipeRight() override { Deliver(actionMessageRight); }

    template <class T>
    static void DescribeMessageFields(TypeBuilder<T>& t) {
        DescribeGestureFields(t);
        t.Field("actionTarget", &MessageSwipeArea::actionTarget);
        t.Field("actionMessageTap", &MessageSwipeArea::actionMessageTap);
        t.Field("actionMessageUp", &MessageSwipeArea::actionMessageUp);
        t.Field("actionMessageDown", &MessageSwipeArea::actionMessageDown);
        t.Field("actionMessageLeft", &MessageSwipeArea::actionMessageLeft);
        t.Field("actionMessageRight", &MessageSwipeArea::actionMessageRight);
    }

  private:
    void Deliver(const std::string& message);
};

}  // namespace nf
