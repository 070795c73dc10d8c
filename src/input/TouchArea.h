// A swipe-and-tap area on a screen-space picture (a GuiTexture on the same object): gestures that begin
// on the picture go out as named messages.
#pragma once

#include "input/SwipeArea.h"

namespace nf {

class TouchArea : public MessageSwipeArea {
  protected:
    bool AreaContains(Vec2 pixel) override;
};

}  // namespace nf
