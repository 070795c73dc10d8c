// How big the things a child touches are on a real screen: every collider the folding camera picks (net
// faces, a finished shape, shapes on the stack) and every button and library slot, projected to the
// screen of a given size and measured across their narrowest way, in pixels and in millimetres. In a
// building puzzle every net is also measured where it is folded, and no net may lie under a library slot
// or a button, where a tap meant for the net would press the slot.
#pragma once

#include <string>
#include <vector>

#include "common/core/Types.h"

namespace nf {

class World;

struct Screen {
    std::string name;  // "6.5-inch phone"
    Vec2 pixels;
    float inches;           // the diagonal; 0 when the screen's size is not known
    float needMillimetres;  // how big every target must be; 0 to check only what lies under a button
    float PixelsPerMillimetre() const;  // 0 when the size is not known
};

struct Target {
    std::string what;  // "net face", "face to fold", "net to pick", "button", "library slot"
    std::string path;  // the scene object
    float pixels = 0;  // across its narrowest way: for a face, of where a press picks it (see below)
    float millimetres = 0;
    // Where it lies on the screen (pixels): one convex outline per face for things in the 3D world, one
    // rectangle for a button or a slot.
    std::vector<std::vector<Vec2>> outlines;
    bool flat = false;      // a button or a library slot, drawn by a 2D camera over the table
    float drawnPixels = 0;  // across its narrowest way as drawn
};

// A thing in the 3D world lying under a button or a slot at the same time, or a net waiting to be picked
// lying across another (a press there could pick either).
struct Overlap {
    std::string under;  // "face to fold Level 7-1/Cube View/Cube/Base"
    std::string over;   // "library slot Library/Slot2"
    bool betweenNets = false;
};

struct Measurement {
    std::vector<Target> targets;  // smallest first
    std::vector<Overlap> overlaps;
};

// Everything that can be touched in the world as it stands, measured on that screen (the world's screen
// size must already be the screen's). Smallest first. A net's face is picked by a press on it and by a
// press on bare table within a finger's reach of it when nothing else is nearer, so a face is measured
// across that whole patch of screen.
std::vector<Target> MeasureTargets(World& world, const Screen& screen);

// The world targets that lie under a flat one, and the nets to pick that lie across each other.
std::vector<Overlap> FindOverlaps(const std::vector<Target>& targets);

// Loads a scene into a fresh headless world at the screen's size and lets it settle. A puzzle
// ("Level 2-3") is opened inside the scene "level" as the game opens it, when that scene is in the
// folders; a puzzle with no level manager to start it is started as the level would. A building puzzle
// then has each of its nets picked in turn and measured again at the folding position. `error` says why
// a scene could not be measured.
Measurement MeasureScene(const std::string& scene, const std::vector<std::string>& searchFolders,
                         const Screen& screen, std::string& error);

// The phone and the tablet every scene must suit, and a 16:9 window where no net may lie under a button.
const std::vector<Screen>& ReferenceScreens();

}  // namespace nf
