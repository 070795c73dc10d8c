// The sub-level select ("subLevelSelect"): the five puzzles of the chosen level on a turning carousel
// (loaded from the level's own scene "Level N Select" on top of this one), a side panel with the chosen
// puzzle's stars and best time or a picture of its building, and a spoken instruction. Swipes turn the
// carousel, a tap on the front net (or the play button) starts the puzzle in "level", a tap on a side
// net turns it to the front and starts it; the back key returns to "levelSelect".
// A missing carousel scene is logged; the panel, the play button and the back key still work.
// Uses: common, progress, transitions (Fader), voice (music, voice lines), menus.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

struct AudioClip;
class AudioSource;
class Carousel;
class CarouselFrame;
class Fader;
class GameObject;
class LevelSelectHUD;
class VoiceoverSequence;

class SubLevelSelectManager : public Component {
  public:
    Ref<GameObject> cheatButtons;
    Ref<Fader> fader;             // null: the scene's fader
    Ref<GameObject> levelHeader;  // told "SetLevel" with the level index (it shows "level-N")
    Ref<LevelSelectHUD> hud;
    Ref<CarouselFrame> frame;  // keeps the carousel's view beside the panel
    std::shared_ptr<AudioClip> swipeClip;
    std::shared_ptr<AudioClip> tapClip;
    Ref<VoiceoverSequence> voDefaultInstruction;
    std::vector<Ref<VoiceoverSequence>> instructionVO;
    Ref<VoiceoverSequence> voCompleteLoop, voIncompleteLoop, voBackFromLevel;  // kept for designers
    bool adjusting = false;
    std::string levelName;
    Ref<Carousel> carousel;

    void PlayLevel();
    void GotoNextSubLevel();
    void GotoPrevSubLevel();
    Routine CarouselTap(int tapIndex);
    Routine AdjustUI(bool animated, bool spin);
    Routine SetDefaultSubLevel();
    void AutoCompleteLevel();
    void AutoCompleteAlmost();
    void GoBack();

    // The start-up routine has finished (the level's scene is in, or known to be missing).
    bool ready() const { return ready_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    Routine StartUp();
    void Play(const std::shared_ptr<AudioClip>& clip);
    bool CurrentLevelUnlocked() const;
    void Turn(int by);
    Fader* TheFader() const;
    void Leave(const std::string& scene);
    bool ready_ = false;
};

}  // namespace nf
