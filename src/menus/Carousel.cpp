/*
 * Turns a ring of stations to the chosen puzzle and shows progress on it. SetLevel swaps nets and
 * models only; SetSubLevel goes through AdjustCarousel, which turns the ring and sets the nets'
 * opacity from the current levelIndex, so the level has to be set first. Spin runs a full turn
 * whose completion message leads back to AdjustCarousel.
 */
#include "menus/Carousel.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/tween/Tween.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<Carousel> kCarousel("Carousel", [](TypeBuilder<Carousel>& t) {
    t.Field("folded", &Carousel::folded);
    t.Field("unfolded", &Carousel::unfolded);
    t.Field("levelIndex", &Carousel::levelIndex);
    // Spin names this message as a string when its turn completes, so the two spellings must
    // match.
    t.Message("SpinComplete", &Carousel::SpinComplete);
});

namespace {
constexpr float kTurnSeconds = 1.0f;
constexpr const char* kTurnEase = "easeinOutQuad";

// Gives null for an index past the list as well as for an empty entry, so a ring with missing
// stations is skipped over.
GameObject* At(const std::vector<Ref<GameObject>>& list, int i) {
    return i >= 0 && i < int(list.size()) ? list[std::size_t(i)].get() : nullptr;
}
}  // namespace

bool IsLevelUnlocked(int levelIndex) {
    return levelIndex >= 0 && levelIndex < int(GameData::levels.size()) &&
           GameData::levels[std::size_t(levelIndex)].unlocked;
}

bool IsSubLevelCompleted(int levelIndex, int subLevelIndex) {
    return levelIndex >= 0 && levelIndex < int(GameData::levels.size()) && subLevelIndex >= 0 &&
           subLevelIndex < GameData::kSubLevelCount &&
           GameData::levels[std::size_t(levelIndex)].sublevels[std::size_t(subLevelIndex)].completed;
}

void Carousel::Start() {
    log::Debug("Carousel Start");
    // Right from the first frame, before the screen names the level: nets or models as progress says.
    ToggleNets();
    SetSubLevel(0, false);
    log::Debug("Carousel Start Done");
}

void Carousel::SetLevel(int level) {
    levelIndex = level;
    ToggleNets();
}

void Carousel::ToggleNets() {
    for (int i = 0; i < kStations; ++i) {
        const bool done = IsSubLevelCompleted(levelIndex, i);
        if (GameObject* f = At(folded, i)) f->SetActive(done);
        if (GameObject* u = At(unfolded, i)) u->SetActive(!done);
    }
}

void Carousel::SetSubLevel(int subLevel, bool animated) {
    subLevelIndex = subLevel;
    AdjustCarousel(animated);
}

void Carousel::AdjustCarousel(bool animated) {
    Vec3 euler = transform().localEulerAngles();
    euler.y = StationAngle(subLevelIndex);
    const float seconds = animated ? kTurnSeconds : 0.0f;
    if (animated) {
        // Rotations tween the shortest way round, so stepping from the last station to the first turns
        // one step forward, not four back.
        Tween::RotateToEuler(&gameObject(), euler, seconds, Space::Self).Easing(kTurnEase);
    } else {
        // A turn still running would go on writing the rotation and override the angle set on the
        // next line.
        world().Service<TweenManager>().Stop(&gameObject(), TweenKind::Rotate);
        transform().setLocalEulerAngles(euler);
    }
    const bool unlocked = IsLevelUnlocked(levelIndex);
    // Only the chosen net is opaque, and only in an unlocked level; in a locked one all five go to
    // half opacity. Without animation the tween's duration is 0.
    for (int i = 0; i < kStations; ++i)
        if (GameObject* net = At(unfolded, i))
            Tween::AlphaTo(net, i == subLevelIndex && unlocked ? 1.0f : 0.5f, seconds).Easing(kTurnEase);
}

void Carousel::Spin() {
    // Every net goes to full opacity for the show; SpinComplete then dims all but the chosen one
    // again.
    for (int i = 0; i < kStations; ++i)
        if (GameObject* net = At(unfolded, i)) Tween::AlphaTo(net, 1.0f, 0.25f);
    Tween::RotateAdd(&gameObject(), Vec3(0, 1, 0), 360.0f, 3.0f, Space::Self)
        .Easing(kTurnEase)
        .OnComplete("SpinComplete");
}

}  // namespace nf
