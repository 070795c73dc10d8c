// A player for tests: it looks at the nets through the folding camera and folds them with the mouse or a
// finger, through the same input path a child's touches take. Like a finger it never leaves the window:
// a point outside the screen is held at its edge and counted in outsideWindow().
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/core/World.h"
#include "common/input/Input.h"

namespace nf {

class Fold;
class Shape;

class PlayerBot {
  public:
    explicit PlayerBot(World& world, bool useTouch = false) : world_(world), touch_(useTouch) {}

    // One frame with whatever the bot is doing with the pointer.
    void Frame();
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Folds every open face of the net, one drag per face. False (with `failure` saying why) when a face
    // cannot be reached or does not close.
    bool FoldNet(Shape& net, std::string* failure = nullptr);
    // Drags one face from where it is up to closed and lets go.
    bool FoldFace(Fold& face, std::string* failure = nullptr);
    // A quick tap at a screen point.
    void Tap(Vec2 pixel);
    // Presses at `from`, moves to `to` over `steps` frames and lets go there; with `shift` the left Shift
    // key is held throughout (the mouse's stand-in for a second finger).
    void Drag(Vec2 from, Vec2 to, int steps = 12, bool shift = false);

    // Where a world point is on the screen of the folding camera.
    Vec2 OnScreen(Vec3 world) const;
    InputBuilder& input() { return input_; }
    // How many pointer positions the bot was asked for that lay outside the window (it used the nearest
    // point of the window instead), and the worst of them, in pixels beyond the edge.
    int outsideWindow() const { return outside_; }
    float farthestOutside() const { return farthest_; }
    // How far (pixels along its path) the finger travelled in the last FoldFace.
    float lastFoldPath() const { return path_; }

    // The pointer (mouse or the bot's one finger) goes down, moves and comes up; frames are the caller's.
    void Press(Vec2 p);
    void MoveTo(Vec2 p);
    void Release(Vec2 p);

    // While `lines` is set, every event the bot makes is also written to it as a line of an input script
    // (`netfold --script`), numbered by the frame that reads it, so a run can be played again by the game.
    void Record(std::vector<std::string>* lines) { record_ = lines; }
    long framesPlayed() const { return frames_; }
    // Runs after every frame the bot plays: a benchmark draws the frame there.
    void AfterEachFrame(std::function<void()> f) { afterFrame_ = std::move(f); }

  private:
    bool PickPoint(Fold& face, Vec2& pixel) const;
    Vec2 InWindow(Vec2 p);
    void Note(const char* event, Vec2 p);

    World& world_;
    bool touch_;
    InputBuilder input_;
    int outside_ = 0;
    float farthest_ = 0;
    float path_ = 0;
    std::vector<std::string>* record_ = nullptr;
    long frames_ = 0;
    std::function<void()> afterFrame_;
};

}  // namespace nf
