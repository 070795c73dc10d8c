/*
 * Static registrations make two recording components available under test names, and helpers
 * supply the shipped speaker table and captured log lines. Log captures form a chain through one
 * shared pointer to the innermost: each constructor pushes itself and takes over the log sink, and
 * each destructor pops. Captures must therefore end in the reverse order of their creation.
 */
#include "TestSupport.h"

#include <fstream>
#include <sstream>

#include "common/core/Registry.h"
#include "views/LevelManagerHooks.h"

namespace nf::test {

static const ComponentRegistration<Recorder> kRecorder("TestRecorder", [](TypeBuilder<Recorder>& t) {
    t.Message("Ping", &Recorder::Ping);
    t.Message("TakeInt", &Recorder::TakeInt);
    t.Message("TakeFloat", &Recorder::TakeFloat);
    t.Message("TakeString", &Recorder::TakeString);
    t.Message("TakeBool", &Recorder::TakeBool);
});

const std::vector<std::string>& MessageLog::Names() {
    static const std::vector<std::string> names(kLevelManagerMessages.begin(), kLevelManagerMessages.end());
    return names;
}

static const ComponentRegistration<MessageLog> kMessageLog("TestMessageLog", [](TypeBuilder<MessageLog>& t) {
    // One handler is bound for each name. It captures its own copy of the name, because the
    // handler receives only the argument, which it drops.
    for (const std::string& name : MessageLog::Names())
        t.Message(name, std::function<void(MessageLog&, const MessageArg&)>(
                            [name](MessageLog& m, const MessageArg&) { m.received.push_back(name); }));
});

const std::map<std::string, std::string>& ShippedSpeakers() {
    static const std::map<std::string, std::string> speakers = [] {
        std::map<std::string, std::string> out;
        std::ifstream in(std::string(NETFOLD_ASSET_DIR) + "/voice/lines.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string name, speaker;
            // A line needs two words to count, and further words are ignored: "a b c" maps a to b.
            // A repeated name keeps its last speaker, and a file that can't be opened yields an
            // empty map.
            if (words >> name >> speaker && name[0] != '#' && name != "voice") out[name] = speaker;
        }
        return out;
    }();
    return speakers;
}

namespace {
LogCapture* gInnermostCapture = nullptr;
}  // namespace

// Every capture from the innermost outwards keeps the line.
void LogCapture::Deliver(log::Level level, std::string_view line, void* user) {
    for (auto* capture = static_cast<LogCapture*>(user); capture; capture = capture->outer_) {
        capture->lines.emplace_back(line);
        if (level == log::Level::Error) capture->errors.emplace_back(line);
    }
}

LogCapture::LogCapture() : outer_(gInnermostCapture) {
    gInnermostCapture = this;
    log::SetEchoToStderr(false);
    log::SetSink(&LogCapture::Deliver, this);
}

LogCapture::~LogCapture() {
    gInnermostCapture = outer_;
    // Stderr echo returns only when the outermost capture ends.
    if (outer_) {
        log::SetSink(&LogCapture::Deliver, outer_);
        return;
    }
    log::SetSink(nullptr, nullptr);
    log::SetEchoToStderr(true);
}

bool LogCapture::Contains(const std::string& part) const {
    for (auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace nf::test
