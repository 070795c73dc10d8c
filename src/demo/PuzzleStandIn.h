// Stands in for the level manager in the test puzzles: starts the puzzle's view, logs every gameplay
// message it hears, answers them with simple sounds, and celebrates when the building is done.
// R restarts the puzzle, Escape goes back to the demo.
#pragma once

#include <memory>
#include <string>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "views/LevelManagerHooks.h"

namespace nf {

class PuzzleStandIn : public Component, public LevelManagerHooks {
  public:
    std::shared_ptr<AudioClip> foldedSound, unfoldedSound, dockSound, snapSound, dropSound, wrongSound,
        shapeCompleteSound, buildingCompleteSound;
    std::string backScene = "Demo";
    int completions = 0;

    // Every gameplay message arrives here by name.
    void Heard(const std::string& message);
    Routine ShapeCompleted(bool base, bool secondShape, bool levelComplete) override;

  protected:
    void Start() override;
    void Update() override;

  private:
    void Play(const std::shared_ptr<AudioClip>& clip);
    void Completed();
    void CelebrateBuilding();
};

}  // namespace nf
