#include "TestSupport.h"

#include "common/core/Registry.h"

namespace nf::test {

static const ComponentRegistration<Recorder> kRecorder("TestRecorder", [](TypeBuilder<Recorder>& t) {
    t.Message("Ping", &Recorder::Ping);
    t.Message("TakeInt", &Recorder::TakeInt);
    t.Message("TakeFloat", &Recorder::TakeFloat);
    t.Message("TakeString", &Recorder::TakeString);
    t.Message("TakeBool", &Recorder::TakeBool);
});

LogCapture::LogCapture() {
    log::SetEchoToStderr(false);
    log::SetSink(
        [](log::Level, std::string_view line, void* user) {
            static_cast<LogCapture*>(user)->lines.emplace_back(line);
        },
        this);
}

LogCapture::~LogCapture() {
    log::SetSink(nullptr, nullptr);
    log::SetEchoToStderr(true);
}

bool LogCapture::Contains(const std::string& part) const {
    for (auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace nf::test
