// Scene components over the audio device: an audio source (play, one-shot, pause, stop, mute, loop,
// volume, clip, playback position) and the world service that owns the device and advances it with game
// time. With no sound card the null device plays silently and positions still advance, so voice lines
// and lip-sync run the same everywhere.
#pragma once

#include <memory>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/audio/AudioDevice.h"
#include "common/core/Component.h"
#include "common/core/VolumeControl.h"
#include "common/core/World.h"

namespace nf {

class AudioSystem : public WorldService {
  public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;
    // The app hands over the device it opened; tests and tools get a null device of their own.
    void UseDevice(AudioDevice* device);
    AudioDevice& device();
    void Advance(World& world) override;
    int order() const override { return 10; }

  private:
    AudioDevice* device_ = nullptr;
    std::unique_ptr<AudioDevice> own_;
};

class AudioSource : public Component, public VolumeControl {
  public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    float volume() const override { return volume_; }
    void setVolume(float v) override;
    void setMute(bool on);
    void setLoop(bool on);

    // From the start of the clip; a clip already playing on this source starts over.
    void Play();
    // Overlapping sounds (effects): each plays to its end, whatever the source does next.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    // Seconds into the clip of the main sound (0 when stopped).
    float time() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    AudioDevice* Device() const;
    float volume_ = 1.0f;
    VoiceId voice_;
    std::vector<VoiceId> oneShots_;
};

}  // namespace nf
