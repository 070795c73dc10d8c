// The background music: one player for the whole run, on the scene object "BGMusic" that the title scene
// holds and that survives every scene change. It plays the title track, the level-select track or the
// puzzle tracks in rotation, always looping, and changes tracks with a short fade. A request for the track
// already playing keeps it going; if a screen change faded it down, it comes back up over a second
// (moving between the level select and a level's puzzle list would otherwise leave the music silent). The
// mute choice (GameData::muteMusic) lasts for the run, not stored.
#pragma once

#include <memory>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"

namespace nf {

class AudioSource;

class BGMusic : public Component {
  public:
    std::shared_ptr<AudioClip> titleMusic;
    std::shared_ptr<AudioClip> levelSelectMusic;
    std::vector<std::shared_ptr<AudioClip>> levelMusic;  // puzzle tracks, in rotation
    int levelTrackIndex = 0;                             // the next puzzle track
    static inline bool created = false;                  // a music player exists in this process
    float originalVolume = 1;                            // restored when a track starts

    // The player of the running world, found by the object name "BGMusic"; null without one.
    static BGMusic* Find(World& world);

    void PlayTitle();
    void PlayLevelSelect();
    void PlayLevel();
    // Fades out over 1 s and stops (before the intro movie).
    void StopMusic();
    Routine StopMusicRoutine();
    // Mute or unmute, for the rest of the run.
    void Toggle();
    // True while the music is heard (playing, not paused or stopped).
    bool GetState() const;
    Routine playClip(std::shared_ptr<AudioClip> clip);

    AudioSource* audioSource() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void KeepPlaying();
    bool owner_ = false;         // this is the player `created` speaks of
    bool pausedByMute_ = false;  // Toggle paused the track (rather than a track starting while muted)
};

}  // namespace nf
