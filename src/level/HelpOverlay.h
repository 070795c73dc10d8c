// A level's illustrated help: slides that cross-fade one into the next, each read aloud by a host. It
// arrives with the level's help scene ("Help 1" ...), which the level manager loads on top of the level
// scene and places under its help holder. The slides move on by themselves every 4.5 s; the arrows step
// back and forth; the close button asks the level manager to hide the help. The spoken lines are handed
// to the "Scaffolding" coach so that they play, and are stopped, like every other coaching line.
#pragma once

#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "level/ScaffoldingLine.h"

namespace nf {

class GameObject;
class SpriteBase;
struct Texture;
class VoiceoverSequence;

class HelpOverlay : public Component {
  public:
    static constexpr float kAutoAdvanceSeconds = 4.5f;
    static constexpr float kFadeSeconds = 0.5f;

    std::vector<Ref<SpriteBase>> slides;
    std::vector<Ref<VoiceoverSequence>> vo;  // each on an object named after its line (Help1_1 ...)
    Ref<GameObject> levelManager;
    int slideIndex = 0;
    Ref<SpriteBase> currentSlide;
    Ref<SpriteBase> previousSlide;

    // The preparation the level manager runs as soon as the help scene has loaded; safe to run again.
    void Setup();
    // Slides the help in, once its pages' pictures have been read (see SlidePicturesRead).
    void Show();
    void Hide();
    // The close button: the level manager hides the help and gives the puzzle back.
    void HideHelp();
    void GotoPrev();
    void GotoNext();
    void UpdateCurrentSlide(float fadeValue);
    void UpdatePreviousSlide(float fadeValue);

    void ResetSlides();
    void ShowSlide(int index);
    void PlayVO();
    Routine AutoAdvance();

    // The spoken line of slide `slide` in level `levelIndex` (0-based), or NONE.
    static ScaffoldingLine LineFor(int levelIndex, int slide);

    // Whether the slides' pictures have been read, starting their reads ahead; with `wait`, reads them
    // before it returns.
    bool SlidePicturesRead(bool wait);

  protected:
    void Start() override { Setup(); }

  private:
    static constexpr int kMaxUploadFrames = 60;
    std::vector<std::shared_ptr<Texture>> SlidePictures() const;
    Routine RevealOnceRead();
    void Reveal();
};

}  // namespace nf
