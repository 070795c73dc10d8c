/*
 * Runs the intro scene in three stages: the music is quieted beside a one-second wait, the movie
 * plays, and a short pause leads to the level select. PlayIntro hands over to Update by setting
 * checkForContinue, and only then does elapsedTime start to count. leaving_ keeps Update from
 * asking for the next scene twice.
 */
#include "menus/IntroVideoManager.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/tween/Tween.h"
#include "common/video/MoviePlayer.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<IntroVideoManager> kIntroVideoManager("IntroVideoManager", nullptr);

void IntroVideoManager::Start() { StartRoutine("Start", PlayIntro()); }

Routine IntroVideoManager::FadeMusicAway() {
    GameObject* music = world().Find("BGMusic");
    if (!music) co_return;
    for (const auto& c : music->components())
        if (c->typeName() == "BGMusic") {
            SendMessage(music, "StopMusic");  // the music object fades and stops itself
            co_return;
        }
    // A plain music source: fade it here and stop it once silent.
    if (!music->GetComponent<AudioSource>()) co_return;
    // The object may be destroyed during the second of waiting, so it is held by a Ref and looked
    // up again afterwards instead of through the plain pointer.
    Ref<GameObject> kept(music);
    Tween::VolumeTo(music, 0, 1.0f).Easing("easeInOutQuad");
    co_await Wait(1.0f);
    if (GameObject* m = kept.get())
        if (auto* source = m->GetComponent<AudioSource>()) source->Stop();
}

Routine IntroVideoManager::PlayIntro() {
    log::Info("IntroVideoManager: Start");
    // Started as its own routine, so the fade runs during the wait below, which is as long as the
    // fade of a plain source.
    StartRoutine("StopMusic", FadeMusicAway());
    co_await Wait(1.0f);
    log::Info("IntroVideoManager: Attempt to play video");
    log::Info(std::string("GameData.IsNookColor: ") + (GameData::IsNookColor() ? "True" : "False"));
    MovieOperation movie = MoviePlayer::Play(world(), kMovieFile, true, Color::Black());
    co_await movie;
    if (movie.failed()) log::Error("IntroVideoManager: the intro movie could not play: " + movie.error());
    // Reached after a failed movie too, so the scene moves on either way.
    checkForContinue = true;
}

void IntroVideoManager::Update() {
    if (!checkForContinue || leaving_) return;
    elapsedTime += world().time().deltaTime;
    if (elapsedTime > 0.25f) {
        log::Info("IntroVideoManager: Elapsed time complete, goto level select");
        leaving_ = true;
        GotoLevelSelect();
    }
}

void IntroVideoManager::GotoLevelSelect() {
    if (!world().scenes().LoadScene("levelSelect")) {
        log::Error("IntroVideoManager: there is no scene \"levelSelect\" to open");
        leaving_ = false;
        checkForContinue = false;  // stay, rather than asking again every frame
    }
}

}  // namespace nf
