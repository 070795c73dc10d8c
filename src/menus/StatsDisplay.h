// A finished puzzle's stats on the sub-level select: one star per star earned (of three) and the best
// time as minutes and two-digit seconds ("1:15").
// Uses: common (core, 2D toolkit), progress, menus/StatsStar.
#pragma once

#include <string>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class StatsStar;
class TextMesh;

class StatsDisplay : public Component {
  public:
    std::vector<Ref<StatsStar>> stars;
    Ref<TextMesh> time;

    // Shows the stats of the current puzzle (GameData's level and sub-level).
    void AdjustDisplay();

    // "{0:0}:{1:00}": 75 s gives "1:15", 7 s "0:07". A time below 0 (never finished) gives "".
    static std::string FormatTime(int seconds);

  protected:
    void Start() override;
};

}  // namespace nf
