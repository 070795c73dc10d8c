// The headless backend: no window, no GPU, no events. Tests, tools and benchmarks run the game on it with
// scripted input; frames are not drawn.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/app/Platform.h"
#include "common/core/Log.h"

namespace nf {
namespace {

// Where the child's progress is kept: $XDG_DATA_HOME/netfold/, else ~/.local/share/netfold/.
std::string FindUserDataFolder() {
    namespace fs = std::filesystem;
    fs::path folder;
    // An unset, empty or relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        folder = fs::path(xdg) / "netfold";
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = fs::path(home) / ".local" / "share" / "netfold";
    else {
        std::error_code ec;
        folder = fs::temp_directory_path(ec) / "netfold";
        log::Warning("Neither XDG_DATA_HOME nor HOME is set; keeping progress in " + folder.string());
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) log::Error("Cannot create the data folder " + folder.string() + ": " + ec.message());
    std::string s = folder.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

class HeadlessPlatform final : public Platform {
  public:
    explicit HeadlessPlatform(const PlatformOptions& options)
        : size_(float(std::max(1, options.width)), float(std::max(1, options.height))),
          start_(std::chrono::steady_clock::now()) {}

    PlatformMode mode() const override { return PlatformMode::Headless; }
    bool PollEvents(InputBuilder&) override { return true; }
    Vec2 drawableSize() const override { return size_; }
    void Render(World&) override {}
    bool SaveScreenshot(const std::string& path) override {
        log::Warning("No screenshot when running headless: " + path + " not written");
        return false;
    }
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void Sleep(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    std::string UserDataFolder() const override {
        if (folder_.empty()) folder_ = FindUserDataFolder();
        return folder_;
    }
    // The null audio device is wired in by the app; the headless backend owns no hardware.
    AudioDevice* audio() override { return nullptr; }

  private:
    Vec2 size_;
    std::chrono::steady_clock::time_point start_;
    mutable std::string folder_;
};

}  // namespace

std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformOptions& options) {
    return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace nf
