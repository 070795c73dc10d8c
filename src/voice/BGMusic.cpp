/*
 * Keeps a single music player alive across scenes and switches its one AudioSource between tracks.
 * Each Play method compares the wanted clip with the current one and either starts the playClip
 * routine, which fades, swaps and plays, or calls KeepPlaying to bring the volume back. Muting
 * pauses the source rather than touching its volume, and playClip and Toggle share pausedByMute_
 * to decide whether unmuting resumes a track or starts one.
 */
#include "voice/BGMusic.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/tween/Tween.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<BGMusic> kBGMusic("BGMusic", [](TypeBuilder<BGMusic>& t) {
    t.Field("titleMusic", &BGMusic::titleMusic);
    t.Field("levelSelectMusic", &BGMusic::levelSelectMusic);
    t.Field("levelMusic", &BGMusic::levelMusic);
    t.Field("levelTrackIndex", &BGMusic::levelTrackIndex);
    t.Message("PlayTitle", &BGMusic::PlayTitle);
    t.Message("PlayLevelSelect", &BGMusic::PlayLevelSelect);
    t.Message("PlayLevel", &BGMusic::PlayLevel);
    t.Message("StopMusic", &BGMusic::StopMusic);
    t.Message("Toggle", &BGMusic::Toggle);
});

BGMusic* BGMusic::Find(World& world) {
    GameObject* g = world.Find("BGMusic");
    return g ? g->GetComponent<BGMusic>() : nullptr;
}

AudioSource* BGMusic::audioSource() const { return GetComponent<AudioSource>(); }

void BGMusic::Awake() {
    if (created) {
        // A later visit to the title scene: the player of the run carries on alone.
        world().Destroy(&gameObject());
        // Leaving before owner_ is set matters: OnDestroy of this duplicate then leaves `created`
        // alone, and the surviving player stays the only one.
        return;
    }
    world().DontDestroyOnLoad(&gameObject());
    created = true;
    owner_ = true;
    if (AudioSource* source = audioSource()) {
        originalVolume = source->volume();
        source->setLoop(true);
    } else {
        log::Warning("BGMusic: the object " + gameObject().name() + " has no AudioSource; no music plays");
    }
    PlayTitle();
}

void BGMusic::OnDestroy() {
    // Once the run's player is gone (a test's world ends), a new one may take its place.
    if (owner_) created = false;
}

void BGMusic::KeepPlaying() {
    // The fader took the volume down for the scene change; the track carries on, so it only comes back up.
    AudioSource* source = audioSource();
    if (source && source->volume() < originalVolume) Tween::VolumeTo(&gameObject(), originalVolume, 1);
}

void BGMusic::PlayTitle() {
    AudioSource* source = audioSource();
    if (!source) return;
    // A paused source does not count as playing, so a request made while muted goes through
    // playClip, which loads the track stopped.
    if (source->clip != titleMusic || !source->isPlaying())
        StartRoutine("playClip", playClip(titleMusic));
    else
        KeepPlaying();
}

void BGMusic::PlayLevelSelect() {
    AudioSource* source = audioSource();
    if (!source) return;
    if (source->clip != levelSelectMusic || !source->isPlaying())
        StartRoutine("playClip", playClip(levelSelectMusic));
    else
        KeepPlaying();
}

void BGMusic::PlayLevel() {
    AudioSource* source = audioSource();
    if (!source) return;
    if (levelMusic.empty()) {
        log::Warning("BGMusic: no levelMusic tracks; the puzzle plays without music");
        return;
    }
    if (levelTrackIndex < 0 || levelTrackIndex >= int(levelMusic.size())) levelTrackIndex = 0;
    std::shared_ptr<AudioClip> c = levelMusic[std::size_t(levelTrackIndex)];
    // levelTrackIndex already points past the track started last, so this compares the upcoming
    // track with the current one. With several different tracks a repeated call moves on; with a
    // single track the index wraps to 0 and the music just carries on.
    if (source->clip == c && source->isPlaying()) return KeepPlaying();
    StartRoutine("playClip", playClip(c));
    levelTrackIndex = (levelTrackIndex + 1) % int(levelMusic.size());
}

Routine BGMusic::playClip(std::shared_ptr<AudioClip> clip) {
    AudioSource* source = audioSource();
    if (!source) co_return;
    if (source->isPlaying()) {
        Tween::VolumeTo(&gameObject(), 0, 1);
        // The fade takes one second and the wait two, which leaves about a second of silence
        // before the next track.
        co_await Wait(2);
    }
    // A volume tween still running, such as the one from KeepPlaying, would overwrite the volume
    // set on the next line.
    world().Service<TweenManager>().Stop(&gameObject(), TweenKind::Volume);
    source->setVolume(originalVolume);
    // A track started while muted waits, stopped, until the music is switched on again.
    source->Stop();
    pausedByMute_ = false;
    source->clip = std::move(clip);
    if (!GameData::muteMusic) source->Play();
}

void BGMusic::StopMusic() { StartRoutine("StopMusic", StopMusicRoutine()); }

Routine BGMusic::StopMusicRoutine() {
    // The volume is left at 0 afterwards; playClip restores it when the next track starts.
    Tween::VolumeTo(&gameObject(), 0, 1);
    co_await Wait(1);
    if (AudioSource* source = audioSource()) source->Stop();
    pausedByMute_ = false;
}

void BGMusic::Toggle() {
    AudioSource* source = audioSource();
    if (GameData::muteMusic) {
        // The flag changes before the source is checked, so the choice holds even without an
        // AudioSource.
        GameData::muteMusic = false;
        if (!source) return;
        if (pausedByMute_)
            source->UnPause();
        else
            source->Play();
        pausedByMute_ = false;
    } else {
        GameData::muteMusic = true;
        if (!source) return;
        // Must be read before Pause, after which the source no longer reports that it is playing.
        pausedByMute_ = source->isPlaying();
        source->Pause();
    }
}

bool BGMusic::GetState() const {
    AudioSource* source = audioSource();
    return source && source->isPlaying();
}

}  // namespace nf
