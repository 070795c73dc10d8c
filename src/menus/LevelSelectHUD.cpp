/*
 * Swaps the panel's content while a white sprite hides it. SetLevel fades the blocker in, and the
 * end of that tween sends UpdateLevel, which picks stats or live picture from GameData, turns the
 * preview ring, hands its camera to the picture and fades the blocker out again. The tweens reach
 * UpdateBlocker and UpdateLevel by message name, so the names registered below must match the
 * strings they are given.
 */
#include "menus/LevelSelectHUD.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/render/Camera.h"
#include "common/sprite/Sprite.h"
#include "common/tween/Tween.h"
#include "menus/Carousel.h"
#include "menus/PreviewCarousel.h"
#include "menus/PreviewRender.h"
#include "menus/StatsDisplay.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<LevelSelectHUD> kLevelSelectHUD(
    "LevelSelectHUD", [](TypeBuilder<LevelSelectHUD>& t) {
        t.Field("blocker", &LevelSelectHUD::blocker);
        t.Field("stats", &LevelSelectHUD::stats);
        t.Message("UpdateBlocker", &LevelSelectHUD::UpdateBlocker);
        t.Message("UpdateLevel", &LevelSelectHUD::UpdateLevel);
    });

void LevelSelectHUD::Start() {
    previewRender = gameObject().GetComponentInChildren<PreviewRender>(true);
    UpdateBlocker(0);
}

void LevelSelectHUD::UpdateBlocker(float alphaValue) {
    if (SpriteBase* b = blocker.get()) b->setColor(Color(1, 1, 1, alphaValue));
}

void LevelSelectHUD::SetLevel(int level, int subLevel) {
    // A new level goes on even when the sub-level stays the same; only an exact repeat returns
    // early, with no fade. levelIndex starts at -1, so the first call with a real level gets
    // through even for sub-level 0.
    if (level != levelIndex)
        levelIndex = level;
    else if (subLevel == subLevelIndex)
        return;
    subLevelIndex = subLevel;
    Tween::Value(&gameObject(), 0, 1, 0.25f)
        .Easing("easeInOutQuad")
        .OnUpdate("UpdateBlocker")
        .OnComplete("UpdateLevel");
}

void LevelSelectHUD::UpdateLevel() {
    const bool done = IsSubLevelCompleted(GameData::levelIndex, GameData::subLevelIndex);
    StatsDisplay* s = stats.get();
    PreviewRender* picture = previewRender.get();
    if (done && s) s->AdjustDisplay();
    if (s) s->gameObject().SetActive(done);
    if (picture) picture->gameObject().SetActive(!done);
    if (PreviewCarousel* preview = previewCarousel.get()) {
        preview->SetSubLevel(subLevelIndex);
        // Handed over on each update, because the ring arrives with a scene loaded later than this
        // panel's Start.
        if (picture) picture->SetCamera(preview->GetCamera());
    }
    if (IsLevelUnlocked(GameData::levelIndex))
        Tween::Value(&gameObject(), 1, 0, 0.25f).Easing("easeInOutQuad").OnUpdate("UpdateBlocker");
}

}  // namespace nf
