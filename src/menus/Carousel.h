// The sub-level select's carousel: a ring of five stations, one per puzzle of a level, 72 degrees apart,
// turned about its vertical axis so that the chosen puzzle faces the child. Each station holds the puzzle
// twice: its flat nets (shown until the puzzle is finished) and its finished model (shown after).
// The menus may use the platform layer (core, tweens, rendering, 2D toolkit, audio), progress, folding
// (to build nets) and the transitions, voice and input subsystems; nothing uses them back.
#pragma once

#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;

class Carousel : public Component {
  public:
    static constexpr int kStations = 5;
    static constexpr float kStationDegrees = 72.0f;

    std::vector<Ref<GameObject>> folded;    // station i's finished model (puzzle i + 1)
    std::vector<Ref<GameObject>> unfolded;  // station i's flat nets
    int subLevelIndex = -1;
    int levelIndex = 0;

    void SetLevel(int level);
    void SetSubLevel(int subLevel, bool animated);
    void AdjustCarousel(bool animated);
    // One full turn to show off, then back to the chosen station.
    void Spin();
    // Models for finished puzzles, nets for the others.
    void ToggleNets();
    void SpinComplete() { AdjustCarousel(true); }

    // The ring's angle for a station: the station faces the child at this turn.
    static float StationAngle(int subLevel) { return float(subLevel) * kStationDegrees; }

  protected:
    void Start() override;
};

// True when the level exists in the progress table and can be played.
bool IsLevelUnlocked(int levelIndex);
// True when the puzzle exists in the progress table and has a best time.
bool IsSubLevelCompleted(int levelIndex, int subLevelIndex);

}  // namespace nf
