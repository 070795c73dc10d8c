// The game's main loop, shared by the window, the off-screen renderer and the headless runner.
#pragma once

#include <functional>

namespace nf {

class World;

// Runs the game with the given command line; returns the process exit code.
int RunApp(int argc, char** argv);

// The scene the game starts with when the command line names none.
void SetStartScene(const char* name);

struct CommandLine;
// Called once the command line is read, before the first scene loads: the game takes its own options
// (the puzzle to open) from it.
void SetStartHook(std::function<void(const CommandLine&)> hook);

}  // namespace nf
