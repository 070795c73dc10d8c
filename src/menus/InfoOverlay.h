// The title's info page: links to the credits and to how to play.
#pragma once

#include "menus/TitleOverlay.h"

namespace nf {

class InfoOverlay : public TitleOverlay {
  public:
    // Links the page may carry that lead nowhere yet.
    void GotoAbout() {}
    void GotoLearnMore() {}
};

}  // namespace nf
