/*
 * Switches between two child objects, one for an earned star and one for a missing one, and
 * remembers which was asked for. Awake finds both by name and ends in the empty state.
 */
#include "menus/StatsStar.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<StatsStar> kStatsStar("StatsStar", nullptr);

void StatsStar::Awake() {
    if (Transform* s = transform().Find("Star")) star = &s->gameObject();
    if (Transform* e = transform().Find("Empty")) empty = &e->gameObject();
    if (!star || !empty)
        log::Warning("StatsStar " + gameObject().path() + ": needs the children Star and Empty");
    HideStar();
}

void StatsStar::ShowStar() {
    // Follows the request even if a child is missing, so shown() tells what was asked for.
    shown_ = true;
    if (GameObject* s = star.get()) s->SetActive(true);
    if (GameObject* e = empty.get()) e->SetActive(false);
}

void StatsStar::HideStar() {
    shown_ = false;
    if (GameObject* s = star.get()) s->SetActive(false);
    if (GameObject* e = empty.get()) e->SetActive(true);
}

}  // namespace nf
