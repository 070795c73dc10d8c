// A prop that turns about its vertical axis in steps: a pause of a second, then `increment` degrees in
// half a second, for ever (72-degree steps make a full turn in five).
#pragma once

#include "common/core/Component.h"

namespace nf {

class ConstantRotation : public Component {
  public:
    float increment = 72;
    void spin();

  protected:
    void Start() override { spin(); }
};

}  // namespace nf
