/*
 * Steps a flat mouth picture through a fixed table by the playback time of an audio source. Start
 * fills the table, PlayWithAudio only names the source to follow and does not start it, and Update
 * moves index forward and puts the chosen texture on the object's GuiTexture.
 */
#include "voice/TimedAnimation.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/render/Mesh.h"
#include "common/sprite/Gui.h"

namespace nf {

static const ComponentRegistration<TimedAnimation> kTimedAnimation("TimedAnimation",
                                                                   [](TypeBuilder<TimedAnimation>& t) {
                                                                       t.Field("keyFrames",
                                                                               &TimedAnimation::keyFrames);
                                                                   });

void TimedAnimation::Start() {
    static const float kTimes[kPairCount] = {0.027f, 0.26f,  0.386f, 0.552f, 0.719f, 0.802f, 1.052f, 1.177f,
                                             1.386f, 1.465f, 1.594f, 1.673f, 1.84f,  1.927f, 2.048f, 2.215f,
                                             2.632f, 2.757f, 2.84f,  2.923f, 3.59f,  3.757f};
    static const int kKeys[kPairCount] = {0, 8, 4, 1, 5, 3, 1, 0, 1, 8, 1, 7, 5, 0, 4, 0, 8, 4, 1, 3, 1, 0};
    // Replaces whatever times and keys held before; only keyFrames is registered as a scene field.
    times.assign(std::begin(kTimes), std::end(kTimes));
    keys.assign(std::begin(kKeys), std::end(kKeys));
}

void TimedAnimation::PlayWithAudio(AudioSource* audioSource) { _audioSource = Ref<AudioSource>(audioSource); }

void TimedAnimation::Update() {
    AudioSource* source = _audioSource.get();
    if (!source) return;
    const int n = int(std::min(times.size(), keys.size()));
    if (n == 0) return;
    while (index < n && source->time() > times[std::size_t(index)]) ++index;
    if (index >= n) index = 0;
    // Each time is the end of its key: at 0.3 s the scan has passed 0.027 and 0.26, so index 2
    // gives key 4, held through 0.386.
    int key = keys[std::size_t(index)];
    // A table longer than the scene's textures shows nothing new rather than reading past them.
    if (key < 0 || key >= int(keyFrames.size())) return;
    if (auto* picture = GetComponent<GuiTexture>()) picture->texture = keyFrames[std::size_t(key)];
}

}  // namespace nf
