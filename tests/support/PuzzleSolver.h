// Plays a whole puzzle the way a child would, through the player bot's touches: a single net is folded;
// a building's needed nets are picked, fetched from the library and folded one by one, then the finished
// shapes are carried onto the stack in building order and each is turned until it snaps.
#pragma once

#include <functional>
#include <string>

#include "support/PlayerBot.h"

namespace nf {

class LevelView;
class MultiShapeLevelView;

class PuzzleSolver {
  public:
    explicit PuzzleSolver(World& world, PlayerBot& bot) : world_(world), bot_(bot) {}

    bool SolveSingle(LevelView& view, std::string* failure);
    bool SolveBuilding(MultiShapeLevelView& view, std::string* failure);
    // Whichever view the loaded scenes hold.
    bool Solve(std::string* failure);
    // Game time of the solver's first touch (the level timer starts there), or negative before it.
    double firstTouchTime = -1;

  private:
    void Seconds(float s) { bot_.Frames(int(s * 60 + 0.5f)); }
    bool WaitFor(const std::function<bool()>& done, float seconds);
    Vec2 SlotCentre(const MultiShapeLevelView& view, int shape) const;
    Vec3 StackAim(const MultiShapeLevelView& view, int shape) const;

    World& world_;
    PlayerBot& bot_;
};

}  // namespace nf
