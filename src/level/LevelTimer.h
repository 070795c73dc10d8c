// The clock of a puzzle, shown in the HUD: it counts from the child's first touch, stops for pause, help
// and completion, and reads 1 s as soon as half a second has passed so the first second never shows 0:00.
#pragma once

#include <string>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class TextMesh;

// Whole seconds as minutes and two-digit seconds: 7 -> "0:07", 61 -> "1:01", 600 -> "10:00".
std::string FormatLevelTime(int seconds);

class LevelTimer : public Component {
  public:
    Ref<TextMesh> textMesh;  // found at start-up on this object or below it
    float elapsedTime = 0;
    bool counting = false;

    void ResetTimer() { elapsedTime = 0; }
    void PauseTimer() { counting = false; }
    void UnPauseTimer() { counting = true; }
    float GetTime() const { return elapsedTime; }

  protected:
    void Awake() override;
    void Update() override;
};

}  // namespace nf
