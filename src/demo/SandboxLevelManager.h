// Stands in for the level manager in the folding sandbox: answers the nets' messages with sounds, logs
// every one, and starts the table again when R is pressed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class ParticleEmitter;

class SandboxLevelManager : public Component {
  public:
    // A workbench whose shapes are all home gets a fanfare and a burst of confetti.
    std::shared_ptr<AudioClip> buildingSound;
    Ref<ParticleEmitter> confetti;
    std::shared_ptr<AudioClip> foldedSound;
    std::shared_ptr<AudioClip> unfoldedSound;
    std::shared_ptr<AudioClip> doubleTapSound;
    std::shared_ptr<AudioClip> completeSound;

    void FoldFolded();
    void FoldUnfolded();
    void NetDoubleTap();
    void TryToFoldBase();
    void NoFoldForAwhile();
    void NoFoldForLongTime();

  protected:
    void Start() override;
    void Update() override;

  private:
    void Play(const std::shared_ptr<AudioClip>& clip);
    void Note(std::string_view what);
    int completedNets_ = 0;
    bool baseTriedThisPress_ = false;
};

}  // namespace nf
