// The panel that comes up when a puzzle is finished: the three goal times, the time just achieved, a
// new-best tag, one to three stars popping in one after another, and a spoken congratulation from the
// host whose turn it is (or, when this finished a whole level for the first time, a level-complete line).
// Its buttons (next, again, home) are wired in the level scene.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class GameObject;
class LevelCompleteStar;
class TextMesh;
class VoiceoverSequence;

class CompleteOverlay : public Component {
  public:
    std::vector<Ref<LevelCompleteStar>> stars;  // left to right
    std::vector<Ref<TextMesh>> goals;           // goals[i] shows goal time i
    Ref<TextMesh> time;
    Ref<GameObject> newBestTag;
    std::shared_ptr<AudioClip> newBestClip;
    Ref<TextMesh> header;
    std::vector<Ref<VoiceoverSequence>> rivetStars;     // one, two, three stars
    std::vector<Ref<VoiceoverSequence>> sprocketStars;  // the same for the other host
    std::vector<Ref<VoiceoverSequence>> allCompleteVO;  // a whole level finished, in rotation
    Ref<VoiceoverSequence> lastLevelCompleteVO;         // the last level finished
    bool wasComplete = false;                           // the sub-level had been finished before this run
    Ref<VoiceoverSequence> completeSequence;
    int starClipIndex = 0;
    std::string levelName;

    // Fills in the panel for a run of `levelTime` whole seconds, before the run is recorded.
    void Adjust(int levelTime);
    Routine Show();
    void Hide();

    // The stars a run of that many seconds earns on the current sub-level (1 to 3).
    static int StarsFor(int levelTime, const std::array<int, 3>& goalTimes);

  protected:
    void Awake() override;
};

}  // namespace nf
