// The first, self-contained mouth: swaps the screen texture of its object by a built-in table of times in
// seconds while the audio source it was handed plays. Kept for screens that show a host as one flat
// picture per mouth shape.
#pragma once

#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class AudioSource;
struct Texture;

class TimedAnimation : public Component {
  public:
    static constexpr int kPairCount = 22;

    std::vector<std::shared_ptr<Texture>> keyFrames;  // one texture per mouth shape
    std::vector<float> times;                         // seconds
    std::vector<int> keys;                            // indices into keyFrames
    int index = 0;
    Ref<AudioSource> _audioSource;

    void PlayWithAudio(AudioSource* audioSource);

  protected:
    void Start() override;
    void Update() override;
};

}  // namespace nf
