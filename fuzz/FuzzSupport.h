// What every fuzz target shares: a quiet log (a hostile file makes many lines, and writing them would
// be most of the work) and a scratch folder of its own for targets that need files.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/core/Log.h"

namespace nf::fuzz {

inline void QuietLog() {
    static bool done = [] {
        log::SetEchoToStderr(false);
        log::SetMinimumLevel(log::Level::Error);
        // Every line is still formatted and passed on, so faults in building messages are found too.
        log::SetSink([](log::Level, std::string_view line, void*) { (void)line.size(); }, nullptr);
        return true;
    }();
    (void)done;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An empty folder for this process, emptied again on every call.
inline std::filesystem::path ScratchFolder(const char* target) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("netfold-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace nf::fuzz
