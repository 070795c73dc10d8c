// One spoken line of the game: an ordered list of voice clips with a delay before the first and a gap
// after each, optionally looping. With animations, each clip is spoken by a host whose mouth moves with
// it; one animation more than there are clips lets a second host mouth the last clip silently, so two
// hosts say it together.
//
// Bad scene content never stops the game: a missing clip ends the line there, a clip without length is
// skipped, a clip without its animation is still heard (from the sequence's own audio source), an
// animation without its timing row keeps its mouth closed. Each is logged once.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "voice/VoiceoverAnimation.h"
#include "voice/VoiceoverLine.h"

namespace nf {

class AudioSource;

class VoiceoverSequence : public Component {
  public:
    bool playAutomatically = true;  // start when the component starts
    float startDelay = 2;           // seconds before the first clip
    float delay = 0.25f;            // seconds after each clip
    bool loop = false;              // after the last clip, the first again (without the start delay)
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<Ref<VoiceoverAnimation>> animations;  // entry i speaks clip i; one extra: a second speaker
    std::vector<VoiceoverLine> lines;                 // the timing row of each animation
    int clipIndex = 0;
    bool shouldPlay = true;
    bool animated = false;
    Ref<VoiceoverAnimation> playingAnimation;

    void PlayVO();
    void StopVO();
    Routine PlayRoutine();

  protected:
    void Start() override;

  private:
    AudioSource* audioSource() const;
    VoiceoverLine LineOf(std::size_t animation);
    void Report(const std::string& what);
    std::set<std::string> reported_;
};

}  // namespace nf
