/*
 * Finds its parts once, on first need, and passes the open or locked state on to the padlock, the
 * sprite's colour and the Button. SetLocked, Enable and Disable each call FindParts first, so they
 * work before Start has run.
 */
#include "menus/LevelSelectButton.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/sprite/Button.h"
#include "common/sprite/Sprite.h"

namespace nf {

static const ComponentRegistration<LevelSelectButton> kLevelSelectButton("LevelSelectButton", nullptr);

void LevelSelectButton::FindParts() {
    if (found_) return;
    // Set before the search, so a part that is not there now is not looked for again.
    found_ = true;
    if (Transform* lock = transform().Find("Lock")) {
        lockIcon = &lock->gameObject();
        lock->gameObject().SetActive(_locked);
    }
    buttonSprite = GetComponent<SpriteBase>();
    button = gameObject().GetComponentInChildren<Button>(true);
}

void LevelSelectButton::SetLocked(bool locked) {
    FindParts();
    _locked = locked;
    if (GameObject* lock = lockIcon.get()) lock->SetActive(locked);
    if (SpriteBase* s = buttonSprite.get())
        s->setColor(locked ? Color(0.5f, 0.5f, 0.5f, 1) : Color(1, 1, 1, 1));
    if (locked)
        Disable();
    else
        Enable();
}

void LevelSelectButton::Enable() {
    FindParts();
    if (Button* b = button.get()) b->Enable();
}

void LevelSelectButton::Disable() {
    FindParts();
    if (Button* b = button.get()) b->Disable();
}

}  // namespace nf
