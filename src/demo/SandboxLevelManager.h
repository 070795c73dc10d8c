// Stands in for the level manager in the folding sandbox: answers the nets' messages with sounds, logs
// every one, and starts the table again when R is pressed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Shape;

class SandboxLevelManager : public Component {
  public:
    // Every finished net hops with a happy sound and a pop of confetti; a workbench whose shapes are
    // all home hops under a shower of confetti with a fanfare.
    std::shared_ptr<AudioClip> buildingSound;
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
    std::vector<Ref<Shape>> finished_;
    bool baseTriedThisPress_ = false;
};

}  // namespace nf
