/*
 * Moves its object along local x between three places: parked off the left edge, the x the scene
 * gave it, and one screen width to the right. Start records the scene's x and parks the object, so
 * it has to run before SlideIn, which tweens to that x. Each tween names the message that finishes
 * its slide; after a slide out, that handler jumps the object back to the left.
 */
#include "transitions/Slider.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Camera2D.h"
#include "common/tween/Tween.h"

namespace nf {

static const ComponentRegistration<Slider> kSlider("Slider", [](TypeBuilder<Slider>& t) {
    t.Field("shouldResetScroll", &Slider::shouldResetScroll);
    t.Field("cam", &Slider::cam);
    t.Field("slideTime", &Slider::slideTime);
    t.Message("SlideIn", &Slider::SlideIn);
    t.Message("SlideOut", &Slider::SlideOut);
    t.Message("SlideInComplete", &Slider::SlideInComplete);
    t.Message("SlideOutComplete", &Slider::SlideOutComplete);
});

void Slider::Start() {
    if (!cam) cam = Ref<Camera2D>(world().FindObjectOfType<Camera2D>());
    if (!cam)
        log::Warning("Slider on " + gameObject().path() + ": no 2D camera; the screen is taken as 1024 wide");
    // Must be read before parking, or the overlay would come to rest off screen.
    originalX = transform().localPosition().x;
    SetX(ParkedX());
}

float Slider::ScreenWidth() const {
    const Camera2D* c = cam.get();
    return c ? c->ScaledResolution().x : 1024.0f;
}

float Slider::ParkedX() const { return -100.0f - ScreenWidth(); }

void Slider::SetX(float x) {
    Vec3 p = transform().localPosition();
    p.x = x;
    transform().setLocalPosition(p);
}

void Slider::MoveTo(float x, const char* completion) {
    Vec3 p = transform().localPosition();
    p.x = x;
    Tween::MoveTo(&gameObject(), p, slideTime, Space::Self).Easing("easeInOutQuad").OnComplete(completion);
}

void Slider::SlideIn() {
    AttemptResetScroll();
    MoveTo(originalX, "SlideInComplete");
}

void Slider::SlideInComplete() { AttemptResetScroll(); }

void Slider::SlideOut() {
    // With a width of 1024 the parked x is -1124, which passes this test, so hiding a parked
    // overlay does not sweep it across the screen.
    if (transform().localPosition().x <= -ScreenWidth()) {
        SlideInComplete();  // parked, or already off to the left: nothing to move
        return;
    }
    MoveTo(ScreenWidth(), "SlideOutComplete");
}

void Slider::SlideOutComplete() {
    AttemptResetScroll();
    SetX(ParkedX());
}

void Slider::AttemptResetScroll() {
    if (shouldResetScroll) SendMessage(&gameObject(), "ResetScroll");
}

}  // namespace nf
