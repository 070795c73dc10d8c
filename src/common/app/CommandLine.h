// The game's command line: which window, which scene, how many frames, scripted input, screenshots.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/app/Platform.h"

namespace nf {

struct CommandLine {
    PlatformOptions platform;
    std::string scene;  // first scene; empty = the game's own start
    int level = 0;      // 1-based level and sub-level of the puzzle to open; 0 = not given
    int subLevel = 0;
    long frames = -1;              // exit after this many frames; -1 = run until closed
    std::string script;            // a file of input events at given frames
    float fixedStep = -1;          // seconds per frame; -1 = real time (1/60 s when headless or scripted)
    std::string screenshotFolder;  // where "screenshot" events and the final frame are written
    std::string dataFolder;        // where progress is kept; empty = the per-user data folder
    std::string logFile;
    std::string captureAudio;  // a WAV file of everything the game plays
    bool verbose = false;
    bool stats = false;  // print frame-time figures and peak memory at exit
    bool showHelp = false;
};

// Parses argv; on a bad argument returns nothing and fills `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* CommandLineHelp();

}  // namespace nf
