// Several nets under one node: the child folds every net, then drags the finished shapes back onto their
// starting places. Complete when every net is folded and every shape stands at home.
// Uses: common (core, geometry, physics, render, input), folding/Shape.
#pragma once

#include <functional>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Shape;

class Building : public Component {
  public:
    std::vector<Ref<Shape>> shapes;
    std::function<void()> completeCallback;
    bool _foldsComplete = false;
    bool _placeComplete = false;
    Ref<Shape> draggingShape;

    void setup();
    void enable();
    void disable();
    bool isComplete() const;
    void checkforComplete();

    // Whether the net is still at or below the building's node (nets can be moved away).
    bool Holds(const Shape* shape) const;

  protected:
    void Start() override;
    void Update() override;
};

}  // namespace nf
