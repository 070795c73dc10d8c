/*
 * Plays a voice clip on the object's audio source and picks the mouth frame from how far that clip
 * has played. PlayAndAnimate loads the line's timing row through LoadRow and ParseRow, then starts
 * the source. From then on Update works from the source's state on each frame, so stopping the
 * source is enough to close the mouth. FrameAt and ParseRow are static and can be used without an
 * instance.
 */
#include "voice/VoiceoverAnimation.h"

#include <charconv>
#include <string_view>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/sprite/Sprite.h"
#include "voice/VoiceoverSettings.h"

namespace nf {

static const ComponentRegistration<VoiceoverAnimation> kVoiceoverAnimation(
    "VoiceoverAnimation", [](TypeBuilder<VoiceoverAnimation>& t) {
        t.Field("animatedSprite", &VoiceoverAnimation::animatedSprite);
    });

namespace {

// Whole numbers and decimals with a point, whatever the device's language settings say.
bool ReadInt(std::string_view s, int& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole trimmed text must be consumed: "8x" yields 8 but fails here. The output may
    // already be written by then, so ParseRow overwrites it on failure.
    return ec == std::errc() && end == s.data() + s.size();
}
bool ReadFloat(std::string_view s, float& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // The fixed format takes no exponent, so "1e-2" stops after the 1 and is refused.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

AudioSource* VoiceoverAnimation::audioSource() const { return GetComponent<AudioSource>(); }

void VoiceoverAnimation::Start() {
    if (!animatedSprite)
        animatedSprite = Ref<AnimatedSprite>(gameObject().GetComponentInChildren<AnimatedSprite>());
}

void VoiceoverAnimation::LoadRow(VoiceoverLine line) {
    // Set before the range check, so that after an unknown line Update still closes the mouth.
    loaded = true;
    times.clear();
    keys.clear();
    int row = static_cast<int>(line);
    if (row < 0 || row >= kVoiceoverLineCount) {
        log::Warning("VoiceoverAnimation on " + gameObject().name() + ": no timing row " +
                     std::to_string(row) + "; the mouth stays closed");
        return;
    }
    const std::string& text = VoiceoverSettings::pairsStrings()[std::size_t(row)];
    if (!ParseRow(text, times, keys))
        log::Warning("VoiceoverAnimation: the timing row of " + Name(line) +
                     " has parts that are not numbers");
}

bool VoiceoverAnimation::ParseRow(std::string_view row, std::vector<float>& times, std::vector<int>& keys) {
    times.clear();
    keys.clear();
    if (row.empty()) return true;
    std::vector<std::string_view> parts;
    std::string_view rest(row);
    for (;;) {
        std::size_t comma = rest.find(',');
        // For the last part comma is npos, and substr then takes all that is left.
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    std::size_t n = parts.size() / 2;  // a trailing odd part is ignored
    times.resize(n);
    keys.resize(n);
    bool bad = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!ReadInt(parts[2 * i], keys[i])) keys[i] = 0, bad = true;
        // Repeating the time before keeps the list from stepping back: "0,0.1,8,x,3,0.5" gives
        // times 0.1, 0.1, 0.5, so key 8 shows from just past 0.1 through 0.5.
        if (!ReadFloat(parts[2 * i + 1], times[i])) times[i] = i ? times[i - 1] : 0.0f, bad = true;
    }
    return !bad;
}

void VoiceoverAnimation::PlayAndAnimate(std::shared_ptr<AudioClip> clip, VoiceoverLine line) {
    LoadRow(line);
    AudioSource* source = audioSource();
    if (!source) {
        log::Warning("VoiceoverAnimation on " + gameObject().name() + ": no AudioSource to play " +
                     (clip ? clip->name : std::string("a clip")) + " on");
        return;
    }
    source->clip = std::move(clip);
    // Undoes the mute that an earlier MuteAndAnimate may have left on this source.
    source->setMute(false);
    source->Play();
}

void VoiceoverAnimation::MuteAndAnimate(std::shared_ptr<AudioClip> clip, VoiceoverLine line) {
    PlayAndAnimate(std::move(clip), line);
    // Has to follow PlayAndAnimate, which unmutes the source.
    if (AudioSource* source = audioSource()) source->setMute(true);
}

void VoiceoverAnimation::StopAnimation() {
    if (AudioSource* source = audioSource()) source->Stop();
}

int VoiceoverAnimation::FrameAt(const std::vector<float>& times, const std::vector<int>& keys, float p) {
    std::size_t n = std::min(times.size(), keys.size());
    if (n == 0) return 0;
    std::size_t j = 0;
    while (j + 1 < n && p > times[j + 1]) ++j;
    // With times 0.05, 0.1, 0.25 and keys 0, 8, 5, p = 0.2 is past 0.1 but not 0.25, so j = 1
    // gives key 8. The first time is never compared.
    return keys[j];
}

void VoiceoverAnimation::Update() {
    if (!loaded) return;
    // Frame 0 stands unless a clip with a length is playing and the row has pairs.
    int f = 0;
    AudioSource* source = audioSource();
    if (source && source->isPlaying() && source->clip && !keys.empty()) {
        float length = source->clip->length();
        // A clip without length has no "how far"; its mouth stays closed.
        if (length > 0) f = FrameAt(times, keys, source->time() / length);
    }
    if (AnimatedSprite* mouth = animatedSprite.get()) mouth->SetFrame(f);
}

}  // namespace nf
