// The title's credits page: who made the game, in a text that scrolls.
#pragma once

#include "menus/TitleOverlay.h"

namespace nf {

class CreditsOverlay : public TitleOverlay {};

}  // namespace nf
