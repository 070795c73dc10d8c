// The sound card through OpenAL Soft: a pool of AL sources and one AL buffer per clip, or for a streamed
// clip a short queue of buffers refilled as they play. Sources are named by their slot in the pool; AL's
// own types stay inside OpenAlOutput.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"

namespace nf::audio_detail {

class OpenAlOutput {
  public:
    // Null (with the reason) when there is no device or no context. At most `maxSources` play at once.
    static std::unique_ptr<OpenAlOutput> Open(int maxSources, std::string* error);
    ~OpenAlOutput();
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    const std::string& deviceName() const { return deviceName_; }
    // Starts `clip` from its beginning on a free source and returns the slot; -1 (with the reason) when no
    // source is free or the clip cannot be uploaded.
    int Start(const std::shared_ptr<AudioClip>& clip, float gain, bool loop, std::string* error);
    // A source that plays what Queue gives it (a streamed clip), not started until KeepPlaying; -1 (with
    // the reason) when none is free.
    int StartStream(float gain, std::string* error);
    // Appends frames (interleaved, 1 or 2 channels) to a stream source's queue; false when all of its
    // kStreamBuffers are queued already or the card refused them.
    bool Queue(int slot, std::span<const int16_t> samples, int channels, int rate);
    // The frames of the stream's buffers the card has finished with since the last call.
    std::size_t Reclaim(int slot);
    // Buffers of the stream still to play (the one playing included).
    int QueuedBuffers(int slot) const;
    // Plays a stream source that has run dry, or has not started yet, when it has something queued.
    void KeepPlaying(int slot);
    // Frames into the stream's queue that have played since the last Reclaim.
    std::size_t QueueOffset(int slot) const;
    static constexpr int kStreamBuffers = 6;
    static constexpr std::size_t kStreamBufferFrames = 8192;  // 0.19 s at 44.1 kHz: 1.1 s queued ahead

    // Stops the source and gives it back to the pool.
    void Release(int slot);
    void Pause(int slot);
    void Resume(int slot);
    void SetGain(int slot, float gain);
    void SetLoop(int slot, bool loop);
    bool IsPlaying(int slot) const;
    // Neither playing nor paused: a one-shot that reached its end (or a source AL gave up on).
    bool HasFinished(int slot) const;
    float Offset(int slot) const;
    void SetListenerGain(float gain);
    // False once the device has gone away (headphones pulled, sound server died).
    bool IsConnected() const;
    // Frees the buffers of clips that no longer exist.
    void CollectBuffers();

  private:
    OpenAlOutput() = default;
    unsigned BufferFor(const std::shared_ptr<AudioClip>& clip, std::string* error);
    int FreeSlot(std::string* error);

    struct Buffer {
        const AudioClip* key = nullptr;
        std::weak_ptr<AudioClip> clip;
        unsigned id = 0;
    };
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    bool canTellDisconnect_ = false;
    int maxSources_ = 0;
    std::string deviceName_;
    struct Stream {
        bool on = false;
        std::vector<unsigned> spare;                          // buffers not queued
        std::deque<std::pair<unsigned, std::size_t>> queued;  // buffer and its frames, oldest first
    };
    std::vector<unsigned> sources_;
    std::vector<bool> busy_;
    std::vector<Stream> streams_;  // by slot
    std::vector<Buffer> buffers_;
};

}  // namespace nf::audio_detail
