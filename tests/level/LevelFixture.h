// The shipped scene "level" with a chosen puzzle, run headless with a fixed step: its own progress file,
// a short stand-in clip for every spoken line, and a player bot. Sounds and coaching lines are read from
// the level manager's and the coach's debug lines ("LevelManager plays sfx/dock", "Scaffolding plays
// DragUpTheSides").
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "common/core/World.h"
#include "support/PlayerBot.h"

namespace nf {

class Button;
class CompleteOverlay;
class HelpOverlay;
class LevelManager;
class LevelTimer;
class PausedOverlay;
class Scaffolding;

namespace leveltest {

inline constexpr float kStep = 1.0f / 60.0f;

// Registers a stand-in clip of `seconds` for every "voice/<line>" the scenes name (once per process).
void ProvideVoiceClips(float seconds = 1.0f);

// One progress file per test; a fresh process's static state.
class FreshProgress {
  public:
    FreshProgress();
    ~FreshProgress();
    // The game starting again with what was stored.
    void Reopen();
    std::string file;
};

class LevelRun {
  public:
    // level and subLevel are 0-based; the scene loads at once, its first frame has not run yet. With
    // `onlyScenes`, the game has those scenes (besides "level") and no others.
    LevelRun(int level, int subLevel, Vec2 screen = {1280, 720}, std::vector<std::string> onlyScenes = {});
    ~LevelRun();
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    World world;
    PlayerBot bot{world};
    test::LogCapture log;
    bool loaded = false;
    LevelManager* manager = nullptr;
    Scaffolding* scaffolding = nullptr;
    LevelTimer* timer = nullptr;

    void Seconds(float s);
    // Frames until the puzzle is in and play has begun (false after `limit` seconds).
    bool StartPlay(float limit = 5);
    // Coaching lines started and sounds played, in order, since the run began (or since Mark()).
    std::vector<std::string> Lines() const;
    std::vector<std::string> Sounds() const;
    int CountLines(const std::string& line) const;
    int CountSounds(const std::string& clip) const;
    bool Logged(const std::string& part) const { return log.Contains(part); }
    void Mark() { mark_ = log.lines.size(); }
    // Log lines since Mark() that start with `prefix`, without it.
    std::vector<std::string> After(const std::string& prefix) const;

    // Presses and releases a button through the pointer, where the 2D camera shows it.
    void Press(const std::string& objectPath);
    Vec2 ScreenPointOf(const std::string& objectPath) const;
    void BackKey();
    // The scene the fader is taking the game to ("" while none).
    std::string LeavingFor() const;

  private:
    std::size_t mark_ = 0;
    std::string ownScenes_;
};

}  // namespace leveltest
}  // namespace nf
