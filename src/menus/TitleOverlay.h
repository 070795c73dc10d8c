// What the title screen's four overlays share: each shows itself by sending "SlideIn" to its own object
// and hides with "SlideOut" (its Slider does the moving).
#pragma once

#include "common/core/Component.h"
#include "common/core/World.h"

namespace nf {

class TitleOverlay : public Component {
  public:
    void Show() { SendMessage(&gameObject(), "SlideIn"); }
    void Hide() { SendMessage(&gameObject(), "SlideOut"); }
};

}  // namespace nf
