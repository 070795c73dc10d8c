// A host's moving mouth: plays a voice clip on the host's own audio source and, every frame, shows the
// mouth frame that the line's timing row gives for how far the clip has played. A second host can mouth
// the same clip silently (MuteAndAnimate) so two hosts say a line together.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "voice/VoiceoverLine.h"

namespace nf {

class AnimatedSprite;
class AudioSource;

class VoiceoverAnimation : public Component {
  public:
    // The mouth; left empty in the scene, the first animated sprite on this object or below it.
    Ref<AnimatedSprite> animatedSprite;
    std::vector<float> times;  // start fraction of each pair of the current row
    std::vector<int> keys;     // mouth frame of each pair
    bool loaded = false;       // a row has been loaded (never false again)

    // Loads the row of `line` and plays `clip` aloud from its start on this object's audio source.
    void PlayAndAnimate(std::shared_ptr<AudioClip> clip, VoiceoverLine line);
    // The same with the audio source muted: the mouth moves, the clip is heard from someone else.
    void MuteAndAnimate(std::shared_ptr<AudioClip> clip, VoiceoverLine line);
    // Stops the audio source; the mouth closes on the next frame.
    void StopAnimation();

    // The mouth frame at fraction p of a clip: the first pair's key holds from the start, each later pair
    // takes over once p is strictly past its time. 0 without pairs.
    static int FrameAt(const std::vector<float>& times, const std::vector<int>& keys, float p);
    // Reads a timing row "k0,t0,k1,t1,..." into its pairs (a trailing odd part is ignored). A part that is
    // not a number becomes a closed mouth at the time before it; false when there was one.
    static bool ParseRow(std::string_view row, std::vector<float>& times, std::vector<int>& keys);

    AudioSource* audioSource() const;

  protected:
    void Start() override;
    void Update() override;

  private:
    void LoadRow(VoiceoverLine line);
};

}  // namespace nf
