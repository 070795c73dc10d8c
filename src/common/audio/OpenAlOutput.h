// The sound card through OpenAL Soft: a pool of AL sources and one AL buffer per clip. Sources are
// named by their slot in the pool; AL's own types stay inside OpenAlOutput.cpp.
#pragma once

#include <memory>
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
    std::vector<unsigned> sources_;
    std::vector<bool> busy_;
    std::vector<Buffer> buffers_;
};

}  // namespace nf::audio_detail
