/*
 * Runs the screen where a level is chosen. Start greys the locked buttons, spreads the buttons
 * over the screen's width and may reveal the reset button; after that the buttons drive everything
 * through the messages registered below. The choice travels to the next scene in
 * GameData::levelIndex, counted from 0. The ways out of the screen end in Leave, which prefers the
 * fader and otherwise loads the scene directly.
 */
#include "menus/LevelSelectManager.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/sprite/Camera2D.h"
#include "menus/Carousel.h"
#include "menus/LevelSelectButton.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "voice/BGMusic.h"

namespace nf {

static const ComponentRegistration<LevelSelectManager> kLevelSelectManager(
    "LevelSelectManager", [](TypeBuilder<LevelSelectManager>& t) {
        t.Field("cam", &LevelSelectManager::cam);
        t.Field("fader", &LevelSelectManager::fader);
        t.Field("levelSelectButtons", &LevelSelectManager::levelSelectButtons);
        t.Field("resetArea", &LevelSelectManager::resetArea);
        t.Field("resetButton", &LevelSelectManager::resetButton);
        t.Field("clickClip", &LevelSelectManager::clickClip);
        t.Message("GotoLevel", &LevelSelectManager::GotoLevel);
        t.Message("GotoLevel1", &LevelSelectManager::GotoLevel1);
        t.Message("GotoLevel2", &LevelSelectManager::GotoLevel2);
        t.Message("GotoLevel3", &LevelSelectManager::GotoLevel3);
        t.Message("GotoLevel4", &LevelSelectManager::GotoLevel4);
        t.Message("GotoLevel5", &LevelSelectManager::GotoLevel5);
        t.Message("GotoLevel6", &LevelSelectManager::GotoLevel6);
        t.Message("GotoLevel7", &LevelSelectManager::GotoLevel7);
        t.Message("GotoLevel8", &LevelSelectManager::GotoLevel8);
        t.Message("GoBack", &LevelSelectManager::GoBack);
        t.Message("ResetGame", &LevelSelectManager::ResetGame);
        t.Message("ShowResetButton1", &LevelSelectManager::ShowResetButton1);
        t.Message("ShowResetButton2", &LevelSelectManager::ShowResetButton2);
        t.Message("ShowResetButton3", &LevelSelectManager::ShowResetButton3);
        t.Message("ShowResetButton4", &LevelSelectManager::ShowResetButton4);
    });

// The fallback is looked up at each call and not stored, so callers must still check for null.
Fader* LevelSelectManager::TheFader() const { return fader ? fader.get() : Fader::Find(world()); }

void LevelSelectManager::Start() {
    if (BGMusic* music = BGMusic::Find(world())) music->PlayLevelSelect();
    // Button i stands for level index i, so the order of the list matters. The loop stops at the
    // shorter of the list and kLevelCount, and empty slots are skipped without shifting the
    // others.
    for (int i = 0; i < int(levelSelectButtons.size()) && i < GameData::kLevelCount; ++i)
        if (LevelSelectButton* b = levelSelectButtons[std::size_t(i)].get())
            b->SetLocked(!IsLevelUnlocked(i));
    PlaceButtons();
    if (GameData::gameComplete) ShowResetButton();
}

void LevelSelectManager::PlaceButtons() {
    Camera2D* c2 = cam.get();
    // Without a camera set in the scene, takes the first one that any button's layer yields; a
    // button whose layer has none is passed over.
    if (!c2)
        for (auto& b : levelSelectButtons)
            if (b && (c2 = Camera2D::ForLayer(world(), b->gameObject().layer()))) break;
    // With no camera there is no width to divide, so the buttons keep the places the scene gave
    // them.
    if (!c2) return;
    const float width = c2->ScaledResolution().x;
    // Two rows of four at one to four fifths of the width; the rows' heights come from the scene.
    for (int i = 0; i < int(levelSelectButtons.size()); ++i) {
        LevelSelectButton* b = levelSelectButtons[std::size_t(i)].get();
        if (!b) continue;
        // Index 5 gives column 5 % 4 + 1 = 2, the second place of the second row; at a width of
        // 1000 its x becomes 2 / 5 * 1000 = 400.
        const int column = i % 4 + 1;
        Vec3 p = b->transform().localPosition();
        p.x = float(column) / 5.0f * width;
        b->transform().setLocalPosition(p);
    }
}

void LevelSelectManager::GotoLevel(int levelIndex) {
    // Only the first tap counts: a second one during the fade would otherwise replace the chosen
    // level. Nothing in this class clears the flag again, so a call to GotoLevel is final for this
    // screen.
    if (goingToLevel) return;
    goingToLevel = true;
    DisableButtons();
    Click();
    // Must be set before leaving, as the sub-level select builds its scene and object names from
    // it.
    GameData::levelIndex = levelIndex;
    Leave("subLevelSelect");
}

void LevelSelectManager::DisableButtons() {
    for (auto& b : levelSelectButtons)
        if (LevelSelectButton* button = b.get()) button->Disable();
}

void LevelSelectManager::GoBack() {
    Click();
    Leave("title");
}

void LevelSelectManager::ResetGame() {
    Click();
    // A failed reset is only logged; the player is taken to the title either way.
    if (!GameData::ClearLevelData())
        log::Error("levelSelect: the reset did not go through; every best time is kept");
    Leave("title");
}

// The button takes the place of the reset area, which is switched off at the same moment.
void LevelSelectManager::ShowResetButton() {
    if (GameObject* b = resetButton.get()) b->SetActive(true);
    if (GameObject* a = resetArea.get()) a->SetActive(false);
}

// resetCount holds how many of the hidden spots were tapped in order. The first spot starts the
// count anew whatever came before, so a failed try can be repeated at once.
void LevelSelectManager::ShowResetButton1() {
    if (GameData::allowCheats) resetCount = 1;
}

void LevelSelectManager::ShowResetButton2() {
    // Moves on only from the count just before. Tapping 1, 2, 3 counts 1, 2, 3, while 1 followed
    // by 3 falls back to 0 and has to begin again at the first spot.
    if (GameData::allowCheats) resetCount = resetCount == 1 ? 2 : 0;
}

void LevelSelectManager::ShowResetButton3() {
    if (GameData::allowCheats) resetCount = resetCount == 2 ? 3 : 0;
}

void LevelSelectManager::ShowResetButton4() {
    // The fourth spot only reads the count; at any other count it leaves it as it stands.
    if (GameData::allowCheats && resetCount == 3) ShowResetButton();
}

void LevelSelectManager::Update() { HandleDeviceBackButton(); }

void LevelSelectManager::HandleDeviceBackButton() {
    if (!world().input().GetKeyDown(Key::Escape)) return;
    Fader* f = TheFader();
    // The fader can refuse the back key; without a fader nothing stands in its way.
    if (!f || f->ShouldAllowBackButton()) GoBack();
}

void LevelSelectManager::Click() {
    if (!clickClip) return;
    // The sound needs an AudioSource on this same object; without one, or without a clip, the
    // press is silent but still works.
    if (AudioSource* source = GetComponent<AudioSource>()) source->PlayOneShot(clickClip);
}

void LevelSelectManager::Leave(const std::string& scene) {
    if (Fader* f = TheFader()) {
        // FadeOut is given the scene's name, so opening the scene is left to the fader in this
        // branch.
        f->FadeOut(scene);
    } else {
        log::Warning("levelSelect: no fader; opening " + scene + " at once");
        world().scenes().LoadScene(scene);
    }
}

}  // namespace nf
