// Removes its own object a while after it starts (a burst of sparkles, a one-off prop).
#pragma once

#include "common/core/Component.h"

namespace nf {

class DestroyAfterDelay : public Component {
  public:
    float delay = 0.1f;

  protected:
    void Start() override;

  private:
    Routine DestroyLater();
};

}  // namespace nf
