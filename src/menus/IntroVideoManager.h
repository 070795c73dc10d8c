// The scene "introVideo", opened from the title on the first play of a run: the music fades away, the
// story movie plays full screen (a touch skips it), and a quarter of a second after it ends the level
// select opens. A movie that is missing or cannot be played is logged and the game goes on the same way.
#pragma once

#include <string>

#include "common/core/Component.h"

namespace nf {

class IntroVideoManager : public Component {
  public:
    static constexpr const char* kMovieFile = "intro_large.mp4";

    float elapsedTime = 0;
    bool checkForContinue = false;

    void GotoLevelSelect();

  protected:
    void Start() override;
    void Update() override;

  private:
    Routine PlayIntro();
    Routine FadeMusicAway();
    bool leaving_ = false;
};

}  // namespace nf
