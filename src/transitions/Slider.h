// Every overlay (pause, completion, help, the title screen's info pages) comes and goes the same way: it
// waits parked off the left edge, slides in to where the scene placed it on "SlideIn", and slides out to
// the right on "SlideOut", after which it is parked on the left again.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Camera2D;

class Slider : public Component {
  public:
    bool shouldResetScroll = false;  // send "ResetScroll" to the own object at each slide's start and end
    Ref<Camera2D> cam;               // null: the scene's first 2D camera
    float slideTime = 0.5f;
    float originalX = 0;  // the designed local x, where the overlay rests when shown

    void SlideIn();
    void SlideOut();
    void SlideInComplete();
    void SlideOutComplete();
    void AttemptResetScroll();

    // Where a parked overlay waits: left of everything the camera shows.
    float ParkedX() const;

  protected:
    void Start() override;

  private:
    // The width the 2D camera shows, in units.
    float ScreenWidth() const;
    void MoveTo(float x, const char* completion);
    void SetX(float x);
};

}  // namespace nf
