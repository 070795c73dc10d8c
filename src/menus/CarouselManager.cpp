/*
 * Passes a choice of level and puzzle down to the carousels: SetLevel stores it, and
 * AdjustCarousel turns the holder and then the chosen level's own ring.
 */
#include "menus/CarouselManager.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/tween/Tween.h"
#include "menus/Carousel.h"

namespace nf {

static const ComponentRegistration<CarouselManager> kCarouselManager(
    "CarouselManager", [](TypeBuilder<CarouselManager>& t) {
        t.Field("carouselsHolder", &CarouselManager::carouselsHolder);
        t.Field("carousels", &CarouselManager::carousels);
    });

Carousel* CarouselManager::At(int level) const {
    return level >= 0 && level < int(carousels.size()) ? carousels[std::size_t(level)].get() : nullptr;
}

void CarouselManager::ToggleNets() {
    for (int l = 0; l < int(carousels.size()); ++l)
        if (Carousel* c = At(l)) c->SetLevel(l);
}

void CarouselManager::SetLevel(int level, int subLevel, bool animated) {
    // Repeating the current choice starts no new turn; levelIndex begins at -1, so a first choice
    // of level 0 still passes.
    if (level == levelIndex && subLevel == subLevelIndex) return;
    levelIndex = level;
    subLevelIndex = subLevel;
    AdjustCarousel(animated);
}

void CarouselManager::AdjustCarousel(bool animated) {
    // Gives each carousel its level index before SetSubLevel below uses it to look up the unlocked
    // state.
    ToggleNets();
    if (carousels.empty()) return;
    const int step = 360 / int(carousels.size());
    if (GameObject* holder = carouselsHolder.get()) {
        Vec3 euler = holder->transform().eulerAngles();
        // With eight carousels the step is 45 degrees, so level index 2 turns the holder to -90.
        euler.y = -float(levelIndex * step);
        Tween::RotateToEuler(holder, euler, 1.0f, Space::World).Easing("easeOutQuad");
    }
    if (Carousel* c = At(levelIndex)) c->SetSubLevel(subLevelIndex, animated);
}

void CarouselManager::Spin() {
    if (Carousel* c = At(levelIndex)) c->Spin();
}

}  // namespace nf
