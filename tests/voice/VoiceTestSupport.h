// Hosts, clips and frame stepping for the voice tests: everything runs on the null audio device, whose
// playback positions follow game time, with a fixed step of 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/audio/AudioClip.h"
#include "common/audio/AudioSource.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "common/sprite/Sprite.h"
#include "voice/VoiceoverAnimation.h"
#include "voice/VoiceoverSequence.h"

namespace nf::test {

inline constexpr float kStep = 1.0f / 60.0f;

// A quiet tone of the given length, named so a test can tell which clip plays.
inline std::shared_ptr<AudioClip> Clip(const std::string& name, double seconds, int rate = 8000) {
    std::size_t frames = std::size_t(std::llround(seconds * rate));
    std::vector<int16_t> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = int16_t(3000 * std::sin(2 * M_PI * 220 * double(i) / rate));
    if (frames == 0) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->sampleRate = rate;
        c->channels = 1;
        return c;
    }
    auto c = AudioClip::FromSamples(name, rate, 1, std::move(s));
    return c;
}

// A host: its head object with an audio source and a VoiceoverAnimation, and a mouth of ten frames.
struct Host {
    GameObject* object = nullptr;
    AudioSource* source = nullptr;
    VoiceoverAnimation* animation = nullptr;
    AnimatedSprite* mouth = nullptr;
    int frame() const { return mouth->frame(); }
    bool heard() const { return source->isPlaying() && !source->mute; }
};

inline Host MakeHost(World& w, const std::string& name) {
    Host h;
    h.object = w.CreateObject(name);
    h.source = h.object->AddComponent<AudioSource>();
    h.animation = h.object->AddComponent<VoiceoverAnimation>();
    GameObject* mouthObject = w.CreateObject("Mouth", h.object);
    h.mouth = mouthObject->AddComponent<AnimatedSprite>();
    std::string error;
    auto hosts = LoadAsset<SpriteCollection>("hosts", &error);
    EXPECT_TRUE(hosts) << error;
    for (int i = 0; i < 10; ++i) h.mouth->frames.push_back("mouth-" + std::to_string(i));
    h.mouth->SetSprite(hosts, "mouth-0");
    return h;
}

// Steps frames until `done` holds or `seconds` have passed; returns the game time it took (or -1).
template <class F>
double RunUntil(World& w, F done, double seconds) {
    double start = w.time().time;
    while (w.time().time - start < seconds + 1e-6) {
        w.Frame(kStep);
        if (done()) return w.time().time - start;
    }
    return -1;
}

inline void RunSeconds(World& w, double seconds) {
    int frames = int(std::lround(seconds / kStep));
    for (int i = 0; i < frames; ++i) w.Frame(kStep);
}

}  // namespace nf::test
