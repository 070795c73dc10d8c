/*
 * Runs the closing scene on two tracks: the Show routine steps through its timed scenery, while
 * Update listens for bangs and the back key every frame. The back key and the messages
 * ContinuePlaying and ResetGame all end in Leave, where leaving_ lets only the first request
 * through. Show also looks up the fader that Update and Leave use; without one the back key is
 * never held back and the next scene loads without a fade.
 */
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
// Walks the whole tree, parent before children, so that a child switched off by itself comes on
// too.
void ActivateAll(GameObject& g) {
    g.SetActive(true);
    for (Transform* child : g.transform().children()) ActivateAll(child->gameObject());
}

// A sprite's rectangle in world units (its node unrotated).
Rect2 WorldRect(const SpriteBase& sprite) {
    // A mirrored node swaps the two corners, so the smaller and larger values are sorted out again
    // after the transform.
    Rect2 b = sprite.bounds();
    Vec3 a = sprite.transform().TransformPoint({b.min.x, b.min.y, 0});
    Vec3 c = sprite.transform().TransformPoint({b.max.x, b.max.y, 0});
    return {glm::min(Vec2(a), Vec2(c)), glm::max(Vec2(a), Vec2(c))};
}

// How far the hosts slide off; a screen wider than the stage was drawn for needs more to clear them.
constexpr float kRivetLeaves = -700;
constexpr float kSprocketLeaves = 600;
constexpr float kPastTheEdge = 16;  // units beyond the side of the screen
}  // namespace

void EndScreenManager::LeaveTheStage(GameObject* host, bool left) {
    if (!host) return;
    float dx = left ? kRivetLeaves : kSprocketLeaves;
    const SpriteBase* head = host->GetComponent<SpriteBase>();
    if (const Camera2D* cam = Camera2D::ForLayer(world(), host->layer()); head && cam) {
        // The fixed distance is a minimum. With the view's left side at -640 and the host's right
        // edge at 100, clearing the screen takes -640 - 16 - 100 = -756, which replaces -700; with
        // that edge at 0 it would take only -656, so -700 stays.
        const Rect2 view = cam->VisibleRect();
        const Rect2 now = WorldRect(*head);
        dx = left ? std::min(dx, view.min.x - kPastTheEdge - now.max.x)
                  : std::max(dx, view.max.x + kPastTheEdge - now.min.x);
    }
    Tween::MoveBy(host, {dx, 0, 0}, 1.0f).Easing("easeInOutQuad");
}

void EndScreenManager::Start() { StartRoutine("Start", Show()); }

Routine EndScreenManager::Show() {
    if (BGMusic* music = BGMusic::Find(world())) music->PlayTitle();
    fader = Ref<Fader>(world().FindObjectOfType<Fader>());
    if (GameObject* f = fireworks.get()) ActivateAll(*f);

    co_await Wait(22.0f);
    // Both leave the stage sideways, making room for the panel.
    LeaveTheStage(rivet.get(), /*left=*/true);
    LeaveTheStage(sprocket.get(), /*left=*/false);
    // The slides last a second, so the panel starts to rise while the hosts are still moving.
    co_await Wait(0.25f);

    GameObject* panel = callToAction.get();
    if (!panel) {
        log::Warning("EndScreenManager: no callToAction panel to show; the back key still goes on");
        co_return;
    }
    panel->SetActive(true);
    // The panel's place in the scene file is its goal. It is moved down to -700 in the same step
    // that switches it on, with no wait between, so it is not seen at rest first.
    Vec3 p = panel->transform().position();
    const float restY = p.y;
    p.y = -700;
    panel->transform().setPosition(p);
    p.y = restY;
    Tween::MoveTo(panel, p, 1.0f).Easing("easeInOutQuad");
}

// Compares the live count with the last frame's, which the caller keeps separately for each
// colour. Counts of 0, 30, 30, 0 give one bang, while 30, 20, 0 give two. A missing emitter counts
// as 0.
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
    // The fader can refuse the back key; the press is then dropped, not kept for later.
    if (const Fader* f = fader.get(); f && !f->ShouldAllowBackButton()) return;
    ContinuePlaying();
}

void EndScreenManager::Leave(const char* scene) {
    if (leaving_) return;
    // Set before the sound and the load, so a second press neither clicks again nor asks for
    // another scene.
    leaving_ = true;
    if (clickSound)
        if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clickSound);
    if (Fader* f = fader.get()) {
        f->FadeOut(scene);
    } else if (!world().scenes().LoadScene(scene)) {
        log::Error(std::string("EndScreenManager: there is no scene \"") + scene + "\" to open");
        // The direct load reports failure at once, so the buttons and the back key are opened
        // again for another try.
        leaving_ = false;
    }
}

void EndScreenManager::ContinuePlaying() { Leave("levelSelect"); }

void EndScreenManager::ResetGame() {
    // Leave makes the same check, but too late for this method: a reset pressed after
    // ContinuePlaying would already have cleared the times.
    if (leaving_) return;
    GameData::ClearLevelData();
    Leave("title");
}

}  // namespace nf
