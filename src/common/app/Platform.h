// The platform contract: what the main loop needs from a backend. The SDL backend (a window or the
// off-screen driver, with GL ES and the real audio device) and the headless backend (no window, null
// audio) both implement it; game code never sees which one runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/core/Types.h"
#include "common/render/RenderReport.h"

namespace nf {

class InputBuilder;
class World;
class AudioDevice;

enum class PlatformMode { Windowed, Offscreen, Headless };

struct PlatformOptions {
    PlatformMode mode = PlatformMode::Windowed;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool audio = true;  // false: the null audio device, even when hardware exists
    // Multisampling of the frame; -1: none, and the edges of solids smoothed by a pass (FrameSamples.h).
    int frameSamples = -1;
    // false: every frame is drawn in full, nothing still is kept and copied back and nothing under the
    // fader's box is left out (for tests and for chasing a drawing fault); the pictures are the same.
    bool reuseStillFrames = true;
    std::string title = "netfold";

    // An off-screen frame of that size without sound: what tests, benchmarks and tools draw into.
    static PlatformOptions OffscreenSilent(int width, int height, int frameSamples = -1) {
        PlatformOptions o;
        o.mode = PlatformMode::Offscreen;
        o.width = width;
        o.height = height;
        o.audio = false;
        o.frameSamples = frameSamples;
        return o;
    }
};

class Platform {
  public:
    virtual ~Platform() = default;
    virtual PlatformMode mode() const = 0;
    // Moves this frame's events into the builder. Returns false when the user closed the game.
    virtual bool PollEvents(InputBuilder& input) = 0;
    // Drawable size in pixels.
    virtual Vec2 drawableSize() const = 0;
    // Draws every camera of the world and shows the frame.
    virtual void Render(World& world) = 0;
    // Writes the last rendered frame as a PNG; false (and a log line) when there is no picture.
    virtual bool SaveScreenshot(const std::string& path) = 0;
    // The last rendered frame as RGBA8, bottom row first (pixel x, y at (y * width + x) * 4, the origin
    // bottom left like pointer positions); false when there is no picture.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
        (void)rgba, (void)width, (void)height;
        return false;
    }
    // Wall-clock seconds since start-up.
    virtual double Now() const = 0;
    virtual void Sleep(double seconds) = 0;
    // What drawing the last frame cost, by phase; all zero where nothing is drawn.
    virtual RenderReport lastRenderReport() const { return {}; }
    // Showing a frame waits for the display's refresh, which paces the game by itself.
    virtual bool vsyncPaced() const { return false; }
    virtual void ToggleFullscreen() {}
    // Gives an off-screen frame a new size, as a window's user or a turned device does; false where the
    // platform cannot (a window is sized by its user, a headless run draws nothing).
    virtual bool ResizeOffscreen(int width, int height) {
        (void)width, (void)height;
        return false;
    }
    // The folder where the game keeps the child's progress (created if needed), ending in '/'.
    virtual std::string UserDataFolder() const = 0;
    virtual AudioDevice* audio() = 0;
};

// Headless: no window and no GPU; frames are not drawn, screenshots are refused.
std::unique_ptr<Platform> CreateHeadlessPlatform(const PlatformOptions& options);
// SDL: a window (or SDL's off-screen driver) with a GL ES 3.0 context. Null, after a log line, when no
// display or GL context can be had.
std::unique_ptr<Platform> CreateSdlPlatform(const PlatformOptions& options);

}  // namespace nf
