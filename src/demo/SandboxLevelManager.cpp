#include "demo/SandboxLevelManager.h"

#include "common/audio/AudioSource.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/particles/ParticleEmitter.h"
#include "folding/Building.h"
#include "folding/LevelMessages.h"
#include "folding/Shape.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<SandboxLevelManager> kSandbox(
    "SandboxLevelManager", [](TypeBuilder<SandboxLevelManager>& t) {
        t.Field("foldedSound", &SandboxLevelManager::foldedSound);
        t.Field("unfoldedSound", &SandboxLevelManager::unfoldedSound);
        t.Field("doubleTapSound", &SandboxLevelManager::doubleTapSound);
        t.Field("completeSound", &SandboxLevelManager::completeSound);
        t.Field("buildingSound", &SandboxLevelManager::buildingSound);
        t.Field("confetti", &SandboxLevelManager::confetti);
        t.Message(LevelMessage::FoldFolded, &SandboxLevelManager::FoldFolded);
        t.Message(LevelMessage::FoldUnfolded, &SandboxLevelManager::FoldUnfolded);
        t.Message(LevelMessage::NetDoubleTap, &SandboxLevelManager::NetDoubleTap);
        t.Message(LevelMessage::TryToFoldBase, &SandboxLevelManager::TryToFoldBase);
        t.Message(LevelMessage::NoFoldForAwhile, &SandboxLevelManager::NoFoldForAwhile);
        t.Message(LevelMessage::NoFoldForLongTime, &SandboxLevelManager::NoFoldForLongTime);
    });

void SandboxLevelManager::Start() {
    // Nothing else lifts the input gate here: the sandbox is always in play.
    GameData::paused = false;
    for (Building* b : world().FindObjectsOfType<Building>()) {
        Ref<Building> bench(b);
        // The manager may go before the benches (a scene change removes objects in any order).
        b->completeCallback = [self = Ref<SandboxLevelManager>(this), bench] {
            SandboxLevelManager* m = self.get();
            if (!m) return;
            m->Play(m->buildingSound);
            ParticleEmitter* burst = m->confetti.get();
            if (!burst || !bench) return;
            burst->transform().setPosition(bench->transform().position() + Vec3(0, 1.5f, 0));
            burst->Emit(80);
        };
    }
}

void SandboxLevelManager::Update() {
    const Input& in = world().input();
    if (Pointer::Down(in)) baseTriedThisPress_ = false;
    if (in.GetKeyDown(Key::R)) world().scenes().LoadScene(gameObject().scene()->name());
    int complete = 0;
    for (Shape* s : world().FindObjectsOfType<Shape>()) complete += s->isComplete();
    if (complete > completedNets_) Play(completeSound);
    completedNets_ = complete;
}

void SandboxLevelManager::Play(const std::shared_ptr<AudioClip>& clip) {
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clip);
}

void SandboxLevelManager::Note(std::string_view what) { log::Debug("Sandbox: " + std::string(what)); }

void SandboxLevelManager::FoldFolded() {
    Note(LevelMessage::FoldFolded);
    Play(foldedSound);
}

void SandboxLevelManager::FoldUnfolded() {
    Note(LevelMessage::FoldUnfolded);
    Play(unfoldedSound);
}

void SandboxLevelManager::NetDoubleTap() {
    Note(LevelMessage::NetDoubleTap);
    Play(doubleTapSound);
}

void SandboxLevelManager::TryToFoldBase() {
    // The nets say this for every probe ray of every frame of a press on the base: note it once a press.
    if (baseTriedThisPress_) return;
    baseTriedThisPress_ = true;
    Note(LevelMessage::TryToFoldBase);
}

void SandboxLevelManager::NoFoldForAwhile() { Note(LevelMessage::NoFoldForAwhile); }
void SandboxLevelManager::NoFoldForLongTime() { Note(LevelMessage::NoFoldForLongTime); }

}  // namespace nf
