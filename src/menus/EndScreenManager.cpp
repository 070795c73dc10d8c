#include "menus/EndScreenManager.h"

#include <algorithm>
#include <functional>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/particles/ParticleEmitter.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "common/tween/Tween.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "voice/BGMusic.h"

namespace nf {

static const ComponentRegistration<EndScreenManager> kEndScreenManager(
    "EndScreenManager", [](TypeBuilder<EndScreenManager>& t) {
        using M = EndScreenManager;
        t.Field("callToAction", &M::callToAction);
        t.Field("fireworks", &M::fireworks);
        t.Field("rivet", &M::rivet);
        t.Field("sprocket", &M::sprocket);
        t.Field("explodeClip", &M::explodeClip);
        t.Field("clickSound", &M::clickSound);
        t.Field("blueFirework", &M::blueFirework);
        t.Field("greenFirework", &M::greenFirework);
        t.Field("pinkFirework", &M::pinkFirework);
        t.Field("redFirework", &M::redFirework);
        t.Message("ContinuePlaying", &M::ContinuePlaying);
        t.Message("ResetGame", &M::ResetGame);
        t.Message("GotoGame", &M::GotoGame);
    });

namespace {
void ActivateAll(GameObject& g) {
    g.SetActive(true);
    for (Transform* child : g.transform().children()) ActivateAll(child->gameObject());
}

// A sprite's rectangle in world units (its node unrotated).
Rect2 WorldRect(const SpriteBase& sprite) {
    Rect2 b = sprite.bounds();
    Vec3 a = sprite.transform().TransformPoint({b.min.x, b.min.y, 0});
    Vec3 c = sprite.transform().TransformPoint({b.max.x, b.max.y, 0});
    return {glm::min(Vec2(a), Vec2(c)), glm::max(Vec2(a), Vec2(c))};
}

constexpr float kBesideThePanel = 24;  // units between a host and the panel
constexpr float kFromTheEdge = 16;     // units between a host and the side of the screen
}  // namespace

void EndScreenManager::StepAside(GameObject* host, bool left) {
    if (!host) return;
    const SpriteBase* head = host->GetComponent<SpriteBase>();
    const SpriteBase* panel =
        callToAction ? callToAction->GetComponentInChildren<SpriteBase>(/*includeInactive=*/true) : nullptr;
    Camera2D* cam = Camera2D::ForLayer(world(), host->layer());
    if (!head || !panel || !cam) {
        // Nothing to measure by: off the stage sideways.
        Tween::MoveBy(host, {left ? -700.0f : 600.0f, 0, 0}, 1.0f).Easing("easeInOutQuad");
        return;
    }
    const Rect2 view = cam->VisibleRect();
    const Rect2 card = WorldRect(*panel);
    const Rect2 now = WorldRect(*head);
    const Vec3 at = host->transform().position();
    const float width = now.size().x;
    // The room between the panel and the screen's side; a narrow screen makes the host a little smaller.
    const float room = left ? (card.min.x - kBesideThePanel) - (view.min.x + kFromTheEdge)
                            : (view.max.x - kFromTheEdge) - (card.max.x + kBesideThePanel);
    const float shrink = width > 0 ? std::clamp(room / width, 0.5f, 1.0f) : 1.0f;
    const float half = 0.5f * width * shrink;
    // The head's centre may sit off its node (the pivot is at the chin, in the middle).
    const float offset = 0.5f * (now.min.x + now.max.x) - at.x;
    const float x =
        (left ? card.min.x - kBesideThePanel - half : card.max.x + kBesideThePanel + half) - offset * shrink;
    Tween::MoveTo(host, {x, at.y, at.z}, 1.0f).Easing("easeInOutQuad");
    if (shrink < 1.0f) Tween::ScaleTo(host, host->transform().localScale() * Vec3(shrink, shrink, 1), 1.0f);
}

void EndScreenManager::Start() { StartRoutine("Start", Show()); }

Routine EndScreenManager::Show() {
    if (BGMusic* music = BGMusic::Find(world())) music->PlayTitle();
    fader = Ref<Fader>(world().FindObjectOfType<Fader>());
    if (GameObject* f = fireworks.get()) ActivateAll(*f);

    co_await Wait(22.0f);
    // The hosts step aside to either side of the panel, and stay in view to present it.
    StepAside(rivet.get(), /*left=*/true);
    StepAside(sprocket.get(), /*left=*/false);
    co_await Wait(0.25f);

    GameObject* panel = callToAction.get();
    if (!panel) {
        log::Warning("EndScreenManager: no callToAction panel to show; the back key still goes on");
        co_return;
    }
    panel->SetActive(true);
    Vec3 p = panel->transform().position();
    const float restY = p.y;
    p.y = -700;
    panel->transform().setPosition(p);
    p.y = restY;
    Tween::MoveTo(panel, p, 1.0f).Easing("easeInOutQuad");
}

void EndScreenManager::Bang(const Ref<ParticleEmitter>& firework, int& previous) {
    const ParticleEmitter* system = firework.get();
    const int now = system ? system->liveCount() : 0;
    // Sparks go out together at the end of a burst; each drop is one bang.
    if (now < previous && explodeClip)
        if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(explodeClip);
    previous = now;
}

void EndScreenManager::Update() {
    Bang(blueFirework, blueParticles);
    Bang(greenFirework, greenParticles);
    Bang(pinkFirework, pinkParticles);
    Bang(redFirework, redParticles);

    if (!world().input().GetKeyDown(Key::Escape)) return;
    if (const Fader* f = fader.get(); f && !f->ShouldAllowBackButton()) return;
    ContinuePlaying();
}

void EndScreenManager::Leave(const char* scene) {
    if (leaving_) return;
    leaving_ = true;
    if (clickSound)
        if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clickSound);
    if (Fader* f = fader.get()) {
        f->FadeOut(scene);
    } else if (!world().scenes().LoadScene(scene)) {
        log::Error(std::string("EndScreenManager: there is no scene \"") + scene + "\" to open");
        leaving_ = false;
    }
}

void EndScreenManager::ContinuePlaying() { Leave("levelSelect"); }

void EndScreenManager::ResetGame() {
    if (leaving_) return;
    GameData::ClearLevelData();
    Leave("title");
}

}  // namespace nf
