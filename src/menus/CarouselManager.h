// Holds the eight level carousels on one larger ring and turns it to face the chosen level's carousel,
// which in turn faces the chosen puzzle.
// Uses: common (core, tweens), progress, menus/Carousel.
#pragma once

#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Carousel;
class GameObject;

class CarouselManager : public Component {
  public:
    Ref<GameObject> carouselsHolder;
    std::vector<Ref<Carousel>> carousels;  // index = level index; entries may be empty
    int levelIndex = -1;
    int subLevelIndex = 0;

    void ToggleNets();
    void SetLevel(int level, int subLevel, bool animated);
    void AdjustCarousel(bool animated);
    void Spin();

  protected:
    void Start() override { ToggleNets(); }

  private:
    Carousel* At(int level) const;
};

}  // namespace nf
