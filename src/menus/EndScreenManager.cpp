#include "menus/EndScreenManager.h"

#include <functional>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/particles/ParticleEmitter.h"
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
}  // namespace

void EndScreenManager::Start() { StartRoutine("Start", Show()); }

Routine EndScreenManager::Show() {
    if (BGMusic* music = BGMusic::Find(world())) music->PlayTitle();
    fader = Ref<Fader>(world().FindObjectOfType<Fader>());
    if (GameObject* f = fireworks.get()) ActivateAll(*f);

    co_await Wait(22.0f);
    if (GameObject* r = rivet.get()) Tween::MoveBy(r, {-700, 0, 0}, 1.0f).Easing("easeInOutQuad");
    if (GameObject* s = sprocket.get()) Tween::MoveBy(s, {600, 0, 0}, 1.0f).Easing("easeInOutQuad");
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
