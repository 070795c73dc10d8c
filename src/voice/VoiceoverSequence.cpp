/*
 * Plays a list of clips one after another in a coroutine, each through a host's VoiceoverAnimation
 * or, without one, on the sequence's own audio source. PlayVO starts the routine under a name, and
 * StopVO uses the same name to stop it after stopping the current speaker. The routine moves on by
 * waiting out each clip's length and does not ask the source whether it has finished. clipIndex,
 * shouldPlay and playingAnimation hold the progress between waits.
 */
#include "voice/VoiceoverSequence.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"

namespace nf {

static const ComponentRegistration<VoiceoverSequence> kVoiceoverSequence(
    "VoiceoverSequence", [](TypeBuilder<VoiceoverSequence>& t) {
        t.Field("playAutomatically", &VoiceoverSequence::playAutomatically);
        t.Field("startDelay", &VoiceoverSequence::startDelay);
        t.Field("delay", &VoiceoverSequence::delay);
        t.Field("loop", &VoiceoverSequence::loop);
        t.Field("clips", &VoiceoverSequence::clips);
        t.Field("animations", &VoiceoverSequence::animations);
        t.Custom("lines", [](Component& c, const nlohmann::json& j, FieldReader& r) {
            if (!j.is_array()) FieldReader::Fail("expected a list of line names, got " + j.dump());
            // Read into a local list first, so the component's lines are replaced only after the
            // last name is read.
            std::vector<VoiceoverLine> lines;
            for (const auto& e : j)
                lines.push_back(static_cast<VoiceoverLine>(ReadEnum(e, r, VoiceoverLineNames())));
            static_cast<VoiceoverSequence&>(c).lines = std::move(lines);
        });
        t.Message("PlayVO", &VoiceoverSequence::PlayVO);
        t.Message("StopVO", &VoiceoverSequence::StopVO);
    });

AudioSource* VoiceoverSequence::audioSource() const { return GetComponent<AudioSource>(); }

void VoiceoverSequence::Report(const std::string& what) {
    // insert reports true only for a text not seen before, so a looping line does not log the same
    // problem each round.
    if (reported_.insert(what).second) log::Warning("VoiceoverSequence " + gameObject().name() + ": " + what);
}

void VoiceoverSequence::Start() {
    // Decided before PlayVO because PlayRoutine reads it; animations added later do not change it.
    animated = !animations.empty();
    if (playAutomatically) PlayVO();
}

void VoiceoverSequence::PlayVO() { StartRoutine("PlayRoutine", PlayRoutine()); }

void VoiceoverSequence::StopVO() {
    if (VoiceoverAnimation* speaker = playingAnimation.get()) speaker->StopAnimation();
    if (AudioSource* source = audioSource()) source->Pause();
    shouldPlay = false;
    StopRoutine("PlayRoutine");
}

VoiceoverLine VoiceoverSequence::LineOf(std::size_t animation) {
    if (animation < lines.size()) return lines[animation];
    Report("animation " + std::to_string(animation) + " has no entry in lines; its mouth stays closed");
    return VoiceoverLine::Blank;
}

Routine VoiceoverSequence::PlayRoutine() {
    if (clips.empty()) co_return;
    shouldPlay = true;
    clipIndex = 0;
    co_await Wait(startDelay);
    for (;;) {
        // Counted again each round, since the list may have changed during a wait.
        const int count = int(clips.size());
        if (clipIndex >= count) co_return;
        std::shared_ptr<AudioClip> c = clips[std::size_t(clipIndex)];
        if (!c || !shouldPlay) {
            if (!c) Report("clip " + std::to_string(clipIndex) + " is missing; the line ends there");
            clipIndex = count;
            co_return;
        }
        if (c->length() <= 0) {
            // Nothing to hear or mouth; the next clip follows at once.
            Report("clip " + std::to_string(clipIndex) + " (" + c->name + ") has no length; skipped");
            // Without loop, an index that reaches count is caught by the check at the top, which
            // ends the routine.
            if (++clipIndex >= count && loop) {
                clipIndex = 0;
                co_await NextFrame();  // a loop of silent clips must not spin
            }
            continue;
        }
        const std::size_t i = std::size_t(clipIndex);
        VoiceoverAnimation* speaker = animated && i < animations.size() ? animations[i].get() : nullptr;
        if (speaker) {
            speaker->PlayAndAnimate(c, LineOf(i));
            // With 2 clips and 3 animations, clip 1 is spoken by animation 1 and mouthed by
            // animation 2, each with its own entry in lines.
            if (animations.size() == clips.size() + 1 && clipIndex == count - 1) {
                if (VoiceoverAnimation* second = animations[i + 1].get())
                    second->MuteAndAnimate(c, LineOf(i + 1));
                else
                    Report("the second speaker of the last clip is missing");
            }
            playingAnimation = Ref<VoiceoverAnimation>(speaker);
        } else {
            if (animated)
                Report("clip " + std::to_string(clipIndex) + " has no animation; it plays without a mouth");
            // Otherwise StopVO would stop the host of an earlier clip.
            playingAnimation.reset();
            if (AudioSource* source = audioSource()) {
                source->clip.reset();
                source->clip = c;
                source->Play();
            } else {
                Report("no AudioSource to play clip " + std::to_string(clipIndex) + " on");
            }
        }
        co_await Wait(c->length());
        // If shouldPlay was cleared during the wait, the index stays, and the check at the top
        // ends the line after the delay.
        if (shouldPlay) {
            if (AudioSource* source = audioSource()) source->Pause();
            ++clipIndex;
            if (loop && clipIndex >= count) clipIndex = 0;
        }
        // With a delay of 0.25, a clip of 1.5 s puts the next one about 1.75 s after its own
        // start.
        co_await Wait(delay);
    }
}

}  // namespace nf
