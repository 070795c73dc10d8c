/*
 * Shows one star slot by switching between two child objects and scaling the whole slot up from
 * nothing. Awake finds the children and starts with the outline; ShowStar then picks one of them.
 */
#include "level/LevelCompleteStar.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/tween/Tween.h"

namespace nf {

static const ComponentRegistration<LevelCompleteStar> kLevelCompleteStar("LevelCompleteStar", nullptr);

namespace {
GameObject* Child(GameObject& parent, std::string_view name) {
    Transform* t = parent.transform().Find(name);
    return t ? &t->gameObject() : nullptr;
}
}  // namespace

void LevelCompleteStar::Awake() {
    star = Child(gameObject(), "star");
    empty = Child(gameObject(), "empty");
    if (!star || !empty)
        log::Error("LevelCompleteStar " + gameObject().path() +
                   ": needs the children \"star\" and \"empty\"");
    if (GameObject* s = star.get()) s->SetActive(false);
    if (GameObject* e = empty.get()) e->SetActive(true);
}

void LevelCompleteStar::ShowStar(bool filled, float delay) {
    // Exactly one of the two is active afterwards, so a slot can be reused for a later result.
    if (GameObject* s = star.get()) s->SetActive(filled);
    if (GameObject* e = empty.get()) e->SetActive(!filled);
    // Zeroed at once rather than when the tween starts, so the slot stays invisible throughout the
    // delay.
    transform().setLocalScale({0, 0, 0});
    Tween::ScaleTo(&gameObject(), {1, 1, 1}, 0.33f).Delay(delay).Easing("easeOutBack");
}

}  // namespace nf
