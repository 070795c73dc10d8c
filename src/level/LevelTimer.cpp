/*
 * Adds up frame time while counting is set and writes it to the HUD text; pausing keeps the time,
 * and only ResetTimer clears it.
 */
#include "level/LevelTimer.h"

#include <cmath>
#include <cstdio>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/TextMesh.h"

namespace nf {

static const ComponentRegistration<LevelTimer> kLevelTimer("LevelTimer", [](TypeBuilder<LevelTimer>& t) {
    t.Field("textMesh", &LevelTimer::textMesh);
    t.Message("ResetTimer", &LevelTimer::ResetTimer);
    t.Message("PauseTimer", &LevelTimer::PauseTimer);
    t.Message("UnPauseTimer", &LevelTimer::UnPauseTimer);
});

std::string FormatLevelTime(int seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

void LevelTimer::Awake() {
    if (!textMesh) textMesh = gameObject().GetComponentInChildren<TextMesh>(true);
}

void LevelTimer::Update() {
    if (counting) elapsedTime += world().time().deltaTime;
    // This changes the time itself, not just the display: 0.6 becomes 1.0, and GetTime returns
    // that too.
    if (elapsedTime > 0.5f && elapsedTime < 1.0f) elapsedTime = 1.0f;
    if (TextMesh* t = textMesh.get()) {
        std::string shown = FormatLevelTime(int(std::floor(elapsedTime)));
        // The text is set only when it differs, not every frame.
        if (t->text != shown) t->SetText(shown);
    }
}

}  // namespace nf
