#include "demo/SandboxLevelManager.h"

#include "common/audio/AudioSource.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "folding/Building.h"
#include "folding/LevelMessages.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/Celebration.h"

namespace nf {

static const ComponentRegistration<SandboxLevelManager> kSandbox(
    "SandboxLevelManager", [](TypeBuilder<SandboxLevelManager>& t) {
        t.Field("foldedSound", &SandboxLevelManager::foldedSound);
        t.Field("unfoldedSound", &SandboxLevelManager::unfoldedSound);
        t.Field("doubleTapSound", &SandboxLevelManager::doubleTapSound);
        t.Field("completeSound", &SandboxLevelManager::completeSound);
        t.Field("buildingSound", &SandboxLevelManager::buildingSound);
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
            Celebration::PlayJingle(m->GetComponent<AudioSource>(), m->buildingSound);
            if (bench) Celebration::Of(m->world()).CelebrateBuilding(&bench->gameObject());
        };
    }
}

void SandboxLevelManager::Update() {
    const Input& in = world().input();
    if (Pointer::Down(in)) baseTriedThisPress_ = false;
    if (in.GetKeyDown(Key::R)) world().scenes().LoadScene(gameObject().scene()->name());
    // A net that has just closed hops (giving way as soon as a finger picks it up); one sound a frame
    // however many close together.
    std::vector<Ref<Shape>> now;
    bool newOne = false;
    for (Shape* s : world().FindObjectsOfType<Shape>()) {
        if (!s->isComplete()) continue;
        now.emplace_back(s);
        bool before = false;
        for (auto& f : finished_) before = before || f.get() == s;
        if (before) continue;
        newOne = true;
        Celebration::Of(world()).CelebrateShape(&s->gameObject(), true);
    }
    if (newOne) Play(completeSound);
    finished_ = std::move(now);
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
