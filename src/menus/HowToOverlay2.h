// The second how-to-play page: stacking the folded shapes into the building in the picture.
#pragma once

#include "menus/TitleOverlay.h"

namespace nf {

class HowToOverlay2 : public TitleOverlay {};

}  // namespace nf
