// How big the things a child touches are on a real screen: every collider the folding camera picks (net
// faces, a finished shape, shapes on the stack) and every button and library slot, projected to the
// screen of a given size and measured across their narrowest way, in pixels and in millimetres.
#pragma once

#include <string>
#include <vector>

#include "common/core/Types.h"

namespace nf {

class World;

struct Screen {
    std::string name;  // "6.5-inch phone"
    Vec2 pixels;
    float inches;  // the diagonal
    float PixelsPerMillimetre() const;
};

struct Target {
    std::string what;  // "face", "button", "library slot"
    std::string path;  // the scene object
    float pixels = 0;  // across its narrowest way
    float millimetres = 0;
};

// Everything that can be touched in the world as it stands, measured on that screen (the world's screen
// size must already be the screen's). Smallest first.
std::vector<Target> MeasureTargets(World& world, const Screen& screen);

// Loads a scene into a fresh headless world at the screen's size, starts a puzzle view that has no level
// manager to start it, lets it settle, and measures. `error` says why a scene could not be measured.
std::vector<Target> MeasureScene(const std::string& scene, const std::vector<std::string>& searchFolders,
                                 const Screen& screen, std::string& error);

// The phone and the tablet every scene must suit.
const std::vector<Screen>& ReferenceScreens();

}  // namespace nf
