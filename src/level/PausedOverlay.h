// The pause panel: it slides in over the dimmed puzzle and carries the buttons (go on, start again,
// home) that the level scene wires to the level manager.
#pragma once

#include "common/core/Component.h"

namespace nf {

class PausedOverlay : public Component {
  public:
    void Show();
    void Hide();
};

}  // namespace nf
