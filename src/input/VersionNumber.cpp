/*
 * Matches swipes against a fixed sequence and, once it is complete, sets the shared
 * GameData::allowCheats, shows the label and switches the swipe area off. Down, Left, Right and Up
 * arrive as messages and all end in Swiped, which keeps its progress in cheatCounter. Start hides
 * the label; a Show message reveals it only if cheats are already allowed.
 */
#include "input/VersionNumber.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/render/MeshRenderer.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<VersionNumber> kVersionNumber(
    "VersionNumber", [](TypeBuilder<VersionNumber>& t) {
        t.Field("text", &VersionNumber::text);
        t.Field("enableCheatArea", &VersionNumber::enableCheatArea);
        t.Message("Show", &VersionNumber::Show);
        t.Message("Down", &VersionNumber::Down);
        t.Message("Left", &VersionNumber::Left);
        t.Message("Right", &VersionNumber::Right);
        t.Message("Up", &VersionNumber::Up);
    });

void VersionNumber::Start() {
    if (!text) text = Ref<Renderer>(GetComponent<Renderer>());
    if (GameObject* area = enableCheatArea.get())
        area->SetActive(true);
    else
        log::Warning("VersionNumber on " + gameObject().path() + ": no enableCheatArea; the gesture is off");
    SetTextShown(false);
}

void VersionNumber::SetTextShown(bool shown) {
    // The label is hidden by switching its renderer off, so this object keeps answering the swipes.
    if (Renderer* r = text.get()) r->setEnabled(shown);
}

void VersionNumber::Show() {
    if (GameData::allowCheats) SetTextShown(true);
}

void VersionNumber::Swiped(SwipeDirection direction) {
    // A completed run leaves the counter at 8, one past the last index, so a further swipe starts
    // over from 0.
    if (cheatCounter < 0 || cheatCounter >= int(kCheatSequence.size())) cheatCounter = 0;
    if (direction != kCheatSequence[std::size_t(cheatCounter)]) {
        // The wrong swipe is not counted as a new first one: after Up, Up, Up the counter is 0 and
        // the whole sequence is due again.
        cheatCounter = 0;
        return;
    }
    if (++cheatCounter < int(kCheatSequence.size())) return;
    GameData::allowCheats = true;
    log::Info("Debug mode on for the rest of this run");
    SetTextShown(true);
    if (GameObject* area = enableCheatArea.get()) area->SetActive(false);
}

}  // namespace nf
