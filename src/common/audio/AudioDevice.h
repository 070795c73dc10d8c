// The game's sound output: voices (one playing clip each) on the sound card, or on a null device that
// plays silently but keeps every voice's position moving with game time, so headless runs behave the
// same as real ones and repeat exactly. One device per process; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/audio/AudioClip.h"

namespace nf {

// A playing sound. Handles are never reused, so one kept after its voice ended is simply ignored.
struct VoiceId {
    std::uint32_t value = 0;  // 0: no voice
    explicit operator bool() const { return value != 0; }
    bool operator==(const VoiceId&) const = default;
};

class AudioDevice {
  public:
    static constexpr int kMaxVoices = 32;  // the oldest one-shot makes room for a new sound
    static constexpr int kCaptureRate = 44100;

    // The sound card through OpenAL Soft when `allowHardware` is set, it can be opened and NETFOLD_AUDIO is
    // not "null"; otherwise the null device. Never null; a line in the log says which it is.
    static std::unique_ptr<AudioDevice> Open(bool allowHardware);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool isNull() const;
    // "null" or the sound card's name.
    const std::string& name() const;

    // Plays `clip` from its start; volume 0..1. Every call is its own voice, so one-shots overlap.
    // No voice (and nothing happens) without a clip.
    VoiceId Play(std::shared_ptr<AudioClip> clip, float volume, bool loop);
    void Stop(VoiceId voice);
    // A paused voice keeps its place (and its handle) until resumed or stopped.
    void Pause(VoiceId voice);
    void Resume(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    // A voice that stops looping ends at the end of the clip pass it is in.
    void SetLoop(VoiceId voice, bool loop);
    // Sounding now: false once it is paused, stopped or has reached the end of its clip.
    bool IsPlaying(VoiceId voice) const;
    bool IsPaused(VoiceId voice) const;
    // How many voices (playing or paused) play the clip of that name.
    int VoicesOf(const std::string& clipName) const;
    // Seconds into the clip (wrapping when looping); 0 for a voice that is gone. On the sound card this
    // is where playback really is; on the null device it is the game time the voice has played.
    float Position(VoiceId voice) const;

    // Silences everything while voices carry on.
    void SetMasterMute(bool muted);
    bool masterMute() const;

    // Once per frame with the frame's duration: moves null voices on, ends finished ones and extends the
    // capture.
    void Update(float dt);

    // Records what plays, mixed in software at kCaptureRate (1 or 2 channels, 16-bit) and advancing with
    // the game time given to Update, into a WAV file; on the null device as on the sound card. A capture
    // already running is finished first. False (with the reason) when the file cannot be made.
    bool StartCapture(const std::string& wavPath, std::string* error = nullptr, int channels = 2);
    // Finishes the file; false (and a log line) when it could not be written completely. The destructor
    // finishes a running capture too.
    bool StopCapture();
    bool isCapturing() const;

  private:
    struct Impl;
    explicit AudioDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace nf
