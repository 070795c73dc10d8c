// Shared helpers for the game's tests: a message recorder component and log capture.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/Log.h"
#include "common/core/World.h"
#include "folding/LevelMessages.h"

namespace nf::test {

// Records every named message it answers, in order, with the argument as text.
class Recorder : public Component {
  public:
    std::vector<std::string> received;

    void Note(const std::string& what) { received.push_back(what); }
    int count(const std::string& what) const {
        int n = 0;
        for (auto& r : received) n += r == what;
        return n;
    }
    // Answers any message name registered through RecorderAnswers().
    void Ping() { Note("Ping"); }
    void TakeInt(int v) { Note("TakeInt " + std::to_string(v)); }
    void TakeFloat(float v) { Note("TakeFloat " + std::to_string(v)); }
    void TakeString(std::string v) { Note("TakeString " + v); }
    void TakeBool(bool v) { Note(std::string("TakeBool ") + (v ? "true" : "false")); }
};

// Stands in for the level manager: records every gameplay message by name.
class MessageLog : public Component {
  public:
    std::vector<std::string> received;
    int count(std::string_view what) const {
        int n = 0;
        for (auto& r : received) n += r == what;
        return n;
    }
    // Messages are named by their LevelMessage constant, so a misspelt one does not compile.
    template <std::size_t N>
    int count(const char (&)[N]) const = delete;
    // The names it answers.
    static const std::vector<std::string>& Names();
};

// Collects log lines while it lives; stderr stays quiet.
// Captures nest: a capture made while another lives sees the same lines as the outer one, which goes on
// capturing once the inner one is gone.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines;
    std::vector<std::string> errors;  // the lines logged as errors, also in `lines`
    bool Contains(const std::string& part) const;

  private:
    static void Deliver(log::Level level, std::string_view line, void* user);
    LogCapture* outer_ = nullptr;
};

// Who says each shipped line (line name to host name), as written in assets/voice/lines.txt.
const std::map<std::string, std::string>& ShippedSpeakers();

// Runs n frames of the given length.
inline void RunFrames(World& w, int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) w.Frame(dt);
}

}  // namespace nf::test
