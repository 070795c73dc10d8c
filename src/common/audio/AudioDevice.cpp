#include "common/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/audio/OpenAlOutput.h"
#include "common/audio/SoftwareMix.h"
#include "common/audio/StreamFeed.h"
#include "common/core/Log.h"

namespace nf {

using audio_detail::OpenAlOutput;
using audio_detail::StreamFeed;
using audio_detail::WavWriter;

namespace {

// Two contexts on one process would fight over AL's current context.
bool gSoundCardInUse = false;

float SaneVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }

struct Voice {
    VoiceId id;
    std::shared_ptr<AudioClip> clip;
    double length = 0;    // seconds
    double position = 0;  // game seconds played, for the null device and the capture
    float volume = 1;
    bool loop = false;
    bool paused = false;
    // The sound card's source, or -1. A voice with a source ends when the card finishes it; one without
    // ends when its game-time position reaches the end.
    int slot = -1;
    // A streamed clip's frames as they are decoded, and how far the card has got with them.
    std::unique_ptr<StreamFeed> feed;
    double elapsed = 0;          // game seconds played in all, loops included: where the capture reads
    std::uint64_t queuedTo = 0;  // frames handed to the card
    std::uint64_t playedTo = 0;  // frames the card has finished with

    bool streamed() const { return feed != nullptr; }
};

}  // namespace

struct AudioDevice::Impl {
    std::unique_ptr<OpenAlOutput> al;
    std::string name = "null";
    std::vector<Voice> voices;  // oldest first
    std::uint32_t nextId = 1;
    bool muted = false;

    WavWriter capture;
    int captureChannels = 2;
    double captureSeconds = 0;
    std::uint64_t captureFrames = 0;
    std::vector<float> mix;
    std::vector<int16_t> pcm;

    ~Impl() {
        EndCapture();
        for (Voice& v : voices) {
            if (al) al->Release(v.slot);
        }
        voices.clear();
        if (al) {
            al.reset();
            gSoundCardInUse = false;
        }
    }

    Voice* Find(VoiceId id) {
        if (!id) return nullptr;
        for (Voice& v : voices) {
            if (v.id == id) return &v;
        }
        return nullptr;
    }
    const Voice* Find(VoiceId id) const { return const_cast<Impl*>(this)->Find(id); }

    // Gives the source back before the clip goes, so the card never holds a buffer of a dead clip.
    void End(std::size_t index) {
        if (al) al->Release(voices[index].slot);
        voices.erase(voices.begin() + std::ptrdiff_t(index));
    }

    void LoseSoundCard() {
        log::Warning("Audio: the sound device went away; carrying on silently");
        for (Voice& v : voices) v.slot = -1;
        al.reset();
        gSoundCardInUse = false;
        name = "null";
    }

    void ExtendCapture(float dt) {
        captureSeconds += dt;
        const auto target = std::uint64_t(std::llround(captureSeconds * kCaptureRate));
        constexpr std::uint64_t kChunk = 8192;
        while (captureFrames < target) {
            const std::uint64_t n = std::min(kChunk, target - captureFrames);
            // Where this chunk starts, in seconds after the frame began.
            const double offset = double(captureFrames) / kCaptureRate - (captureSeconds - dt);
            mix.assign(std::size_t(n) * captureChannels, 0.0f);
            if (!muted) {
                for (Voice& v : voices) {
                    if (v.paused) continue;
                    if (v.streamed()) {
                        MixStream(v, v.elapsed + std::max(0.0, offset), mix);
                        continue;
                    }
                    audio_detail::MixClip(*v.clip, v.position + std::max(0.0, offset), v.loop, v.volume,
                                          captureChannels, mix);
                }
            }
            pcm.resize(mix.size());
            audio_detail::ToInt16(mix, pcm);
            capture.Write(pcm);
            captureFrames += n;
        }
    }

    // A streamed voice in the capture: the frames from `seconds` on, out of what its feed has decoded.
    void MixStream(Voice& v, double seconds, std::span<float> out) {
        const AudioClip& c = *v.clip;
        const double at = seconds * c.sampleRate;
        const auto from = std::uint64_t(at);
        const std::size_t outFrames = out.size() / std::size_t(captureChannels);
        const auto count = std::size_t(double(outFrames) * c.sampleRate / kCaptureRate) + 2;
        std::span<const int16_t> got = v.feed->Get(from, count);
        if (got.empty()) return;
        const std::uint64_t first = std::max(from, v.feed->first());
        audio_detail::MixSamples(got.data(), got.size() / std::size_t(c.channels), c.channels, c.sampleRate,
                                 at - double(first), false, v.volume, captureChannels, out);
    }

    // Keeps a streamed voice's queue on the sound card full, and drops the frames nobody needs any more.
    void FeedStream(Voice& v, int maxBuffers) {
        const AudioClip& c = *v.clip;
        if (v.slot >= 0) {
            v.playedTo += al->Reclaim(v.slot);
            for (int i = 0; i < maxBuffers && al->QueuedBuffers(v.slot) < OpenAlOutput::kStreamBuffers; ++i) {
                std::span<const int16_t> got = v.feed->Get(v.queuedTo, OpenAlOutput::kStreamBufferFrames);
                if (got.empty() || !al->Queue(v.slot, got, c.channels, c.sampleRate)) break;
                v.queuedTo += got.size() / std::size_t(c.channels);
            }
            if (!v.paused) al->KeepPlaying(v.slot);
        }
        // The capture reads from the game-time position, a frame early for the interpolation.
        std::uint64_t keep = v.slot >= 0 ? v.queuedTo : std::uint64_t(-1);
        if (capture.isOpen())
            keep = std::min(keep, std::uint64_t(std::max(0.0, v.elapsed * c.sampleRate - 1)));
        if (keep != std::uint64_t(-1)) v.feed->Forget(keep);
    }

    // Whether a streamed voice has played to its end: its sound is over and the card's queue has run out.
    bool StreamOver(const Voice& v) const {
        if (v.slot >= 0)
            return v.feed->ended() && v.queuedTo >= v.feed->end() && al->QueuedBuffers(v.slot) == 0;
        return !v.loop && v.position >= v.length;
    }

    bool EndCapture() {
        if (!capture.isOpen()) return true;
        std::string error;
        if (capture.Close(&error)) return true;
        log::Error("Audio: " + error);
        return false;
    }
};

AudioDevice::AudioDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioDevice> AudioDevice::Open(bool allowHardware) {
    auto impl = std::make_unique<Impl>();
    const char* env = std::getenv("NETFOLD_AUDIO");
    std::string reason;
    if (!allowHardware) {
        reason = "no sound card wanted";
    } else if (env && std::strcmp(env, "null") == 0) {
        reason = "NETFOLD_AUDIO=null";
    } else if (gSoundCardInUse) {
        reason = "the sound device is already in use by this game";
    } else {
        impl->al = OpenAlOutput::Open(kMaxVoices, &reason);
    }
    if (impl->al) {
        gSoundCardInUse = true;
        impl->name = impl->al->deviceName();
        log::Info("Audio: playing on \"" + impl->name + "\"");
    } else if (allowHardware) {
        log::Warning("Audio: silent (" + reason + ")");
    } else {
        log::Info("Audio: silent (" + reason + ")");
    }
    return std::unique_ptr<AudioDevice>(new AudioDevice(std::move(impl)));
}

bool AudioDevice::isNull() const { return impl_->al == nullptr; }

const std::string& AudioDevice::name() const { return impl_->name; }

VoiceId AudioDevice::Play(std::shared_ptr<AudioClip> clip, float volume, bool loop) {
    Impl& d = *impl_;
    if (!clip || clip->sampleRate <= 0 || (clip->channels != 1 && clip->channels != 2) ||
        clip->frameCount() == 0)
        return {};
    if (int(d.voices.size()) >= kMaxVoices) {
        auto oldest = std::find_if(d.voices.begin(), d.voices.end(), [](const Voice& v) { return !v.loop; });
        if (oldest == d.voices.end()) {
            log::Warning("Audio: too many looping sounds; \"" + clip->name + "\" is not played");
            return {};
        }
        d.End(std::size_t(oldest - d.voices.begin()));
    }
    Voice v;
    v.id = VoiceId{d.nextId++};
    v.length = double(clip->frameCount()) / clip->sampleRate;
    v.volume = SaneVolume(volume);
    v.loop = loop;
    if (clip->isStreamed()) {
        std::string error;
        std::unique_ptr<AudioStream> reader = clip->stream->Open(&error);
        if (!reader) {
            log::Error("Audio: \"" + clip->name + "\" cannot be played: " + error);
            return {};
        }
        v.feed = std::make_unique<StreamFeed>(std::move(reader), clip->channels, loop);
    }
    if (d.al) {
        std::string error;
        v.slot =
            v.streamed() ? d.al->StartStream(v.volume, &error) : d.al->Start(clip, v.volume, loop, &error);
        // Without a source the voice still runs on game time, so whatever follows it keeps its timing.
        if (v.slot < 0) log::Warning("Audio: " + error);
    }
    v.clip = std::move(clip);
    d.voices.push_back(std::move(v));
    Voice& added = d.voices.back();
    // A fifth of a second queued at once, so the sound starts now; the rest of the queue fills over the
    // next frames.
    if (added.streamed()) d.FeedStream(added, 1);
    return added.id;
}

void AudioDevice::Stop(VoiceId id) {
    Impl& d = *impl_;
    for (std::size_t i = 0; i < d.voices.size(); ++i) {
        if (d.voices[i].id == id) {
            d.End(i);
            return;
        }
    }
}

void AudioDevice::Pause(VoiceId id) {
    Impl& d = *impl_;
    Voice* v = d.Find(id);
    if (!v || v->paused) return;
    if (v->slot >= 0 && (v->streamed() ? d.StreamOver(*v) : d.al->HasFinished(v->slot))) {
        Stop(id);  // it ended since the last frame; there is nothing left to hold
        return;
    }
    v->paused = true;
    if (v->slot >= 0) d.al->Pause(v->slot);
}

void AudioDevice::Resume(VoiceId id) {
    Impl& d = *impl_;
    Voice* v = d.Find(id);
    if (!v || !v->paused) return;
    v->paused = false;
    if (v->slot >= 0) d.al->Resume(v->slot);
    if (v->slot >= 0 && v->streamed()) d.al->KeepPlaying(v->slot);
}

void AudioDevice::SetVolume(VoiceId id, float volume) {
    Impl& d = *impl_;
    if (Voice* v = d.Find(id)) {
        v->volume = SaneVolume(volume);
        if (v->slot >= 0) d.al->SetGain(v->slot, v->volume);
    }
}

void AudioDevice::SetLoop(VoiceId id, bool loop) {
    Impl& d = *impl_;
    if (Voice* v = d.Find(id)) {
        v->loop = loop;
        if (v->streamed())
            v->feed->setLoop(loop);
        else if (v->slot >= 0)
            d.al->SetLoop(v->slot, loop);
    }
}

bool AudioDevice::IsPlaying(VoiceId id) const {
    const Impl& d = *impl_;
    const Voice* v = d.Find(id);
    if (!v || v->paused) return false;
    // A stream the card ran dry of (a long frame) is still playing: its next buffers restart it.
    if (v->streamed()) return !d.StreamOver(*v);
    return v->slot < 0 || d.al->IsPlaying(v->slot);
}

int AudioDevice::VoicesOf(const std::string& clipName) const {
    int n = 0;
    for (const Voice& v : impl_->voices) n += v.clip && v.clip->name == clipName;
    return n;
}

bool AudioDevice::IsPaused(VoiceId id) const {
    const Voice* v = impl_->Find(id);
    return v && v->paused;
}

float AudioDevice::Position(VoiceId id) const {
    const Impl& d = *impl_;
    const Voice* v = d.Find(id);
    if (!v) return 0;
    if (v->slot >= 0 && v->streamed()) {
        const double played = double(v->playedTo + d.al->QueueOffset(v->slot)) / v->clip->sampleRate;
        return float(v->loop ? std::fmod(played, v->length) : std::min(played, v->length));
    }
    if (v->slot >= 0) return d.al->Offset(v->slot);
    return float(std::min(v->position, v->length));
}

void AudioDevice::SetMasterMute(bool muted) {
    impl_->muted = muted;
    if (impl_->al) impl_->al->SetListenerGain(muted ? 0.0f : 1.0f);
}

bool AudioDevice::masterMute() const { return impl_->muted; }

void AudioDevice::Update(float dt) {
    Impl& d = *impl_;
    if (!(dt > 0)) dt = 0;  // also refuses NaN
    if (d.al && !d.al->IsConnected()) d.LoseSoundCard();
    // The capture hears the frame that has just been played, from where each voice stood at its start.
    if (d.capture.isOpen()) d.ExtendCapture(dt);
    for (std::size_t i = 0; i < d.voices.size();) {
        Voice& v = d.voices[i];
        if (!v.paused) {
            v.position += dt;
            v.elapsed += dt;
            if (v.position >= v.length) {
                if (v.loop) {
                    v.position = std::fmod(v.position, v.length);
                } else if (v.slot < 0) {
                    d.End(i);
                    continue;
                } else {
                    v.position = v.length;
                }
            }
        }
        if (v.streamed()) {
            d.FeedStream(v, 2);
            if (!v.paused && d.StreamOver(v)) {
                d.End(i);
                continue;
            }
        } else if (!v.paused && v.slot >= 0 && d.al->HasFinished(v.slot)) {
            d.End(i);
            continue;
        }
        ++i;
    }
    if (d.al) d.al->CollectBuffers();
}

bool AudioDevice::StartCapture(const std::string& wavPath, std::string* error, int channels) {
    Impl& d = *impl_;
    if (channels != 1 && channels != 2) {
        if (error) *error = wavPath + ": a capture has 1 or 2 channels, not " + std::to_string(channels);
        return false;
    }
    d.EndCapture();
    if (!d.capture.Open(wavPath, channels, kCaptureRate, error)) return false;
    d.captureChannels = channels;
    d.captureSeconds = 0;
    d.captureFrames = 0;
    return true;
}

bool AudioDevice::StopCapture() { return impl_->EndCapture(); }

bool AudioDevice::isCapturing() const { return impl_->capture.isOpen(); }

}  // namespace nf
