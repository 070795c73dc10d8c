// Switches its own object off a while after it starts (a hint that shows for a moment).
#pragma once

#include "common/core/Component.h"

namespace nf {

class DisableAfterDelay : public Component {
  public:
    float delay = 1.0f;
    void Disable();

  protected:
    void Start() override;

  private:
    Routine DisableLater();
};

}  // namespace nf
