// The debug log: one line per call, to stderr and (once opened) to a file.
#pragma once

#include <string>
#include <string_view>

namespace nf::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void Write(Level level, std::string_view line);
inline void Debug(std::string_view line) { Write(Level::Debug, line); }
inline void Info(std::string_view line) { Write(Level::Info, line); }
inline void Warning(std::string_view line) { Write(Level::Warning, line); }
inline void Error(std::string_view line) { Write(Level::Error, line); }

// Lines below this level are dropped; Info by default.
void SetMinimumLevel(Level level);
// Also append every line to this file (created if needed). An empty path closes it.
bool OpenFile(const std::string& path);
// Whether stderr receives lines (tests turn it off to keep their output quiet).
void SetEchoToStderr(bool on);

// Tests listen to the log through a sink; only one at a time.
using Sink = void (*)(Level level, std::string_view line, void* user);
void SetSink(Sink sink, void* user);

}  // namespace nf::log
