/*
 * Sends each log line to an optional sink, to stderr and to an optional file, all configured
 * through one shared State. Write holds the lock for the whole line, so output from different
 * threads does not interleave.
 */
#include "common/core/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

namespace nf::log {
namespace {
struct State {
    // Lines may come from more than one thread (the sound card opens beside the window at start-up).
    std::recursive_mutex mutex;
    Level minimum = Level::Info;
    bool echo = true;
    std::ofstream file;
    Sink sink = nullptr;
    void* sinkUser = nullptr;
};
State& state() {
    // Built on first use, so logging works even during the start-up of other static objects.
    static State s;
    return s;
}
const char* Prefix(Level level) {
    switch (level) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "?";
}
}  // namespace

void Write(Level level, std::string_view line) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The sink comes before the level test and so receives lines below the minimum too. The
    // recursive mutex lets it log from the same thread without deadlocking.
    if (s.sink) s.sink(level, line, s.sinkUser);
    if (level < s.minimum) return;
    if (s.echo) {
        std::cerr << '[' << Prefix(level) << "] " << line << '\n';
    }
    if (s.file.is_open()) {
        s.file << '[' << Prefix(level) << "] " << line << '\n';
        s.file.flush();
    }
}

void SetMinimumLevel(Level level) { state().minimum = level; }

bool OpenFile(const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    // An empty path just closes the current file and counts as success.
    if (path.empty()) return true;
    s.file.open(path, std::ios::app);
    return s.file.is_open();
}

void SetEchoToStderr(bool on) { state().echo = on; }

void SetSink(Sink sink, void* user) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = sink;
    s.sinkUser = user;
}

}  // namespace nf::log
