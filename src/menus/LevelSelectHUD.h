// The side panel of the sub-level select: a finished puzzle's stars and best time, or, for a puzzle
// still to do, a live picture of the building to make. A white blocker covers the panel while it
// changes (and for good on a locked level).
// Uses: common (core, tweens, 2D toolkit), progress, menus (stats, preview).
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class PreviewCarousel;
class PreviewRender;
class SpriteBase;
class StatsDisplay;

class LevelSelectHUD : public Component {
  public:
    Ref<SpriteBase> blocker;
    Ref<StatsDisplay> stats;
    Ref<PreviewCarousel> previewCarousel;  // set by the sub-level select once the level's scene is in
    Ref<PreviewRender> previewRender;      // found among the children
    int levelIndex = -1;
    int subLevelIndex = 0;

    void SetLevel(int level, int subLevel);
    void UpdateLevel();
    void UpdateBlocker(float alphaValue);

  protected:
    void Start() override;
};

}  // namespace nf
