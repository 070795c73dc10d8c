// Taps on a picture of the carousel: a hit-map picture behind it tells which station was tapped by the
// alpha of the pixel under the finger (255, 204, 153, 102 and 51 for stations 0 to 4; anything else is
// no station), and the station goes out as a named message with its index. A drag is never a tap.
// Uses: common (core, 2D toolkit, GUI pictures), input (the shared swipe recogniser).
#pragma once

#include <memory>
#include <string>

#include "common/core/Lifetime.h"
#include "common/core/Types.h"
#include "input/SwipeArea.h"

namespace nf {

class GameObject;
struct Texture;

class CarouselTouchArea : public SwipeArea {
  public:
    CarouselTouchArea() { minSwipeDist = 15; }

    Ref<GameObject> actionTarget;
    std::string actionMessageTap;
    int tapIndex = -1;
    // With useOnGUI: the picture's place on the screen in pixels, x and the top edge's y, width and
    // height (the origin at the bottom left), and its hit map in `tex`. Otherwise both come from the
    // GuiTexture on this object.
    Vec4 guiRect{0, 0, 0, 0};
    bool useOnGUI = false;
    Vec4 texRect{0, 0, 0, 0};
    std::shared_ptr<Texture> tex;
    float imageSheerX = 1, imageSheerY = 1;
    Vec2 pixelCoord{0, 0};
    Vec2 guiPos{0, 0};

    void SetIndexBasedOnPixelValue();
    void Tap() override;
    // A drag only stops the tap; there is nothing to turn here.
    void SwipeUp() override {}
    void SwipeDown() override {}
    void SwipeLeft() override {}
    void SwipeRight() override {}

    // The station a hit-map alpha stands for, or -1.
    static int StationOfAlpha(int alpha);

  protected:
    void Start() override;
    void Update() override;
    bool AreaContains(Vec2 pixel) override;

  private:
    Vec2 pointer_{0, 0};
};

}  // namespace nf
