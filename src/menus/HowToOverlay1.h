// The first how-to-play page: folding a net by dragging its faces up.
#pragma once

#include "menus/TitleOverlay.h"

namespace nf {

class HowToOverlay1 : public TitleOverlay {};

}  // namespace nf
