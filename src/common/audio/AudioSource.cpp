#include "common/audio/AudioSource.h"

#include <algorithm>

#include "common/core/Assets.h"
#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<AudioSource> kAudioSource("AudioSource", [](TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("mute", &AudioSource::mute);
    t.Custom("volume", [](Component& c, const nlohmann::json& j, FieldReader&) {
        static_cast<AudioSource&>(c).setVolume(ReadNumber(j));
    });
});

namespace {
// Clips by name: "sfx/fold" is the first of sfx/fold.ogg and sfx/fold.wav in the content folders. The
// music ("music/...") and the hosts' lines ("voice/...") are streamed from their Ogg files: a level names
// some sixty lines and speaks a few, so they stay compressed (~25 KB a line instead of ~130 KB of PCM)
// and each is decoded as it plays. Effects are decoded whole: short, and wanted at once, many at a time.
const bool kClipLoader = [] {
    RegisterAssetLoader<AudioClip>(
        [](const std::string& name, std::string& error) -> std::shared_ptr<AudioClip> {
            const bool streamed = name.starts_with("music/") || name.starts_with("voice/");
            for (const char* ext : {".ogg", ".wav", ""}) {
                std::string file = FindContentFile(name + ext);
                if (file.empty()) continue;
                if (streamed && std::string_view(ext) == ".ogg") return AudioClip::LoadStreamed(file, &error);
                return AudioClip::LoadFile(file, &error);
            }
            error = "no sound " + name + ".ogg or .wav in the content folders";
            return nullptr;
        });
    AllowLoadingAhead(typeid(AudioClip));
    return true;
}();
}  // namespace

AudioSystem::AudioSystem(World&) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::UseDevice(AudioDevice* device) { device_ = device; }

AudioDevice& AudioSystem::device() {
    if (device_) return *device_;
    if (!own_) own_ = AudioDevice::Open(false);
    return *own_;
}

void AudioSystem::Advance(World& world) {
    // The app's device is advanced by whoever owns it only through here, once per frame.
    device().Update(world.time().deltaTime);
}

AudioDevice* AudioSource::Device() const { return &world().Service<AudioSystem>().device(); }

void AudioSource::Awake() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDestroy() {
    if (AudioDevice* d = Device()) d->Stop(voice_);
    voice_ = {};
}

void AudioSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (voice_) Device()->SetVolume(voice_, mute ? 0.0f : volume_);
}

void AudioSource::setMute(bool on) {
    mute = on;
    if (voice_) Device()->SetVolume(voice_, mute ? 0.0f : volume_);
}

void AudioSource::setLoop(bool on) {
    loop = on;
    if (voice_) Device()->SetLoop(voice_, on);
}

void AudioSource::Play() {
    AudioDevice* d = Device();
    d->Stop(voice_);
    voice_ = clip ? d->Play(clip, mute ? 0.0f : volume_, loop) : VoiceId{};
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    AudioDevice* d = Device();
    oneShots_.erase(
        std::remove_if(oneShots_.begin(), oneShots_.end(), [d](VoiceId v) { return !d->IsPlaying(v); }),
        oneShots_.end());
    oneShots_.push_back(d->Play(oneShot, mute ? 0.0f : std::clamp(volume_ * volumeScale, 0.0f, 1.0f), false));
}

void AudioSource::Pause() { Device()->Pause(voice_); }
void AudioSource::UnPause() { Device()->Resume(voice_); }

void AudioSource::Stop() {
    Device()->Stop(voice_);
    voice_ = {};
}

bool AudioSource::isPlaying() const { return voice_ && Device()->IsPlaying(voice_); }

float AudioSource::time() const { return voice_ ? Device()->Position(voice_) : 0.0f; }

}  // namespace nf
