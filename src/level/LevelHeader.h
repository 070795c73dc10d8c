// The picture of a level's number ("level-1" to "level-8" in the sprite's collection).
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Sprite;

class LevelHeader : public Component {
  public:
    Ref<Sprite> sprite;  // the sprite on this object, found at start-up

    // index: 0-based level.
    void SetLevel(int index) { showLevel(index); }
    void showLevel(int levelIndex);

  protected:
    void Awake() override;
};

}  // namespace nf
