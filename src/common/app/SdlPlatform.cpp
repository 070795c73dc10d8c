// The SDL backend: a window (or SDL's off-screen driver, for frames without a display) with a GL ES 3.0
// context, input events, the per-user data folder and screenshots.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/app/Platform.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/gl/GlRenderer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace nf {
namespace {

// Multisampling of the frame: smooths the silhouettes of the card shapes.

// SDL's video system serves one window of one driver at a time.
bool gSdlPlatformAlive = false;

// Returns false for a key the game does not use and leaves `key` unset, so callers must check the
// result before reading it.
bool KeyFromSdl(SDL_Keycode code, Key& key) {
    switch (code) {
        case SDLK_LSHIFT:
            key = Key::LeftShift;
            return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            key = Key::Escape;
            return true;  // the phone's back key
        case SDLK_SPACE:
            key = Key::Space;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            key = Key::Return;
            return true;
        case SDLK_F11:
            key = Key::F11;
            return true;
        case SDLK_r:
            key = Key::R;
            return true;
        case SDLK_m:
            key = Key::M;
            return true;
        default:
            return false;
    }
}

// Gives the same 0, 1 and 2 that input scripts use; -1 marks a button that PollEvents drops.
int MouseButtonFromSdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Expects w * h * 4 bytes with the bottom row first, as ReadPixels delivers them. With h = 720,
// output row 0 is copied from source row 719.
bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h) {
    // PNG rows run top first and a screenshot is opaque, whatever alpha the cameras cleared to.
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = &rgba[std::size_t(h - 1 - y) * std::size_t(w) * 4];
        std::uint8_t* dst = &rgb[std::size_t(y) * std::size_t(w) * 3];
        // Copies three of each pixel's four bytes, which leaves the alpha out.
        for (int x = 0; x < w; ++x) std::copy(src + 4 * x, src + 4 * x + 3, dst + 3 * x);
    }
    return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

// The constructor only stores the options. Open acquires SDL video, window, context and renderer
// in that order, and the destructor releases whatever part of that was reached, so a failed Open
// needs no clean-up of its own.
class SdlPlatform final : public Platform {
  public:
    static std::unique_ptr<Platform> Create(const PlatformOptions& options);
    ~SdlPlatform() override;

    PlatformMode mode() const override { return options_.mode; }
    bool PollEvents(InputBuilder& input) override;
    Vec2 drawableSize() const override;
    void Render(World& world) override;
    bool SaveScreenshot(const std::string& path) override;
    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override;
    // renderer_ can be used unchecked here because Create hands out a platform only after Open has
    // succeeded.
    RenderReport lastRenderReport() const override { return renderer_->lastFrame(); }
    double Now() const override;
    void Sleep(double seconds) override;
    bool vsyncPaced() const override { return vsync_; }
    void ToggleFullscreen() override;
    bool ResizeOffscreen(int width, int height) override;
    std::string UserDataFolder() const override;
    AudioDevice* audio() override { return nullptr; }

  private:
    explicit SdlPlatform(const PlatformOptions& options) : options_(options) {}
    bool Open(std::string& error);
    Vec2 MouseToPixels(int x, int y) const;
    Vec2 FingerToPixels(float x, float y) const;
    int FingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool create);
    void ReleaseFinger(SDL_TouchID touch, SDL_FingerID finger);

    PlatformOptions options_;
    // True once this object has started SDL's video; tells the destructor whether there is
    // anything to shut down and whether gSdlPlatformAlive is its to clear.
    bool videoStarted_ = false;
    // Stays false off-screen, where no swap interval is requested.
    bool vsync_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<gl::GlRenderer> renderer_;
    // Performance counter reading taken in Open, in counter ticks rather than seconds; Now
    // measures from it.
    Uint64 startTicks_ = 0;
    // SDL numbers fingers as it likes; the game sees small numbers, the lowest free one per new finger.
    struct Finger {
        SDL_TouchID touch;
        SDL_FingerID finger;
        int slot;
    };
    // Fingers currently down. It must be emptied whenever ReleaseAll is called, or the slots of
    // forgotten fingers would stay taken.
    std::vector<Finger> fingers_;
    // Filled by the first UserDataFolder call, which is const, hence mutable.
    mutable std::string userDataFolder_;
};

std::unique_ptr<Platform> SdlPlatform::Create(const PlatformOptions& options) {
    if (options.mode == PlatformMode::Headless) return CreateHeadlessPlatform(options);
    // Checked before anything is built, so a refused second platform does not touch the hints or
    // the video system of the first.
    if (gSdlPlatformAlive) {
        log::Error("An SDL window is already open; only one at a time");
        return nullptr;
    }
    std::unique_ptr<SdlPlatform> p(new SdlPlatform(options));
    std::string error;
    // On failure p goes out of scope here, and its destructor undoes the steps that Open had
    // completed.
    if (!p->Open(error)) {
        log::Error(std::string(options.mode == PlatformMode::Offscreen ? "Off-screen renderer" : "Window") +
                   " unavailable: " + error);
        return nullptr;
    }
    return p;
}

// The order matters: hints are set before SDL video starts, GL attributes before the window is
// created, and the context is current before the renderer initialises. Each failure fills `error`
// and returns at once.
bool SdlPlatform::Open(std::string& error) {
    const bool offscreen = options_.mode == PlatformMode::Offscreen;
    if (offscreen) {
        // Override priority is needed because an SDL_VIDEODRIVER environment variable would win
        // over a hint of normal priority.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // Tools and tests run off-screen: Ctrl-C should stop them, not become a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    } else {
        // Hints last for the whole process, so those left by an earlier off-screen platform are
        // put back before a window is opened.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    }
    // Touches stay touches and the mouse stays the mouse; the game merges them into one pointer itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Delivers Android's back button as a key event, which KeyFromSdl maps to Escape, instead of
    // letting the system leave the game.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    // Set only after a successful start, so that the destructor balances exactly one
    // SDL_InitSubSystem call.
    videoStarted_ = true;
    gSdlPlatformAlive = true;
    // With no display SDL quietly picks its off-screen driver: the game would run with nothing shown.
    if (!offscreen) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string name = driver ? driver : "";
        if (name == "offscreen" || name == "dummy")
            log::Warning(
                "No display found: the window falls back to drawing off-screen (nothing is shown). "
                "Run with a display, or say --offscreen (screenshots) or --headless (no drawing).");
    }
    // Time zero for Now, taken before the window and context are created, so their set-up time is
    // included.
    startTicks_ = SDL_GetPerformanceCounter();

    // Clears attributes that an earlier window in this process may have set; the ones below apply
    // to the window and context created next.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The frame is drawn in the renderer's own buffers; the window only receives the finished picture.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    // Desktop full screen covers the screen without changing the display's mode. Off-screen frames
    // ignore the fullscreen option.
    if (!offscreen) flags |= SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A zero or negative size from the options becomes 1, as SDL needs a positive window size.
    const int w = std::max(1, options_.width), h = std::max(1, options_.height);
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        error = std::string("cannot open a ") + std::to_string(w) + "x" + std::to_string(h) + " " +
                SDL_GetCurrentVideoDriver() + " window: " + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("no GL ES 3.0 context from the ") + SDL_GetCurrentVideoDriver() +
                " video driver: " + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (!offscreen) {
        // Paced by the display only when it takes the swap interval and says how often it refreshes.
        SDL_DisplayMode mode{};
        // The chain stops at the first refusal. SDL reports a refresh rate of 0 when it does not
        // know it, and then vsyncPaced answers false.
        vsync_ = options_.vsync && SDL_GL_SetSwapInterval(1) == 0 &&
                 SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0;
        // Asked for explicitly, since a driver may wait for the refresh by default.
        if (!options_.vsync) SDL_GL_SetSwapInterval(0);
    }

    // Created only now because its Init needs a current GL context.
    renderer_ = std::make_unique<gl::GlRenderer>();
    if (!renderer_->Init(options_.frameSamples, error)) return false;
    renderer_->SetReuseStillFrames(options_.reuseStillFrames);
    // Logs the drawable size, which can differ from the requested one on a high-density display.
    Vec2 size = drawableSize();
    const FrameSmoothing smoothing = renderer_->smoothing();
    log::Info(std::string("Video: ") + SDL_GetCurrentVideoDriver() + ", " + std::to_string(int(size.x)) +
              "x" + std::to_string(int(size.y)) + " pixels, " +
              (smoothing.samples > 0 ? std::to_string(smoothing.samples) + "x multisampling"
               : smoothing.edgePass  ? std::string("edges smoothed by a pass")
                                     : std::string("no smoothing of edges")));
    return true;
}

// Releases in the reverse order of Open. After a partial Open the later handles are still null and
// their steps are skipped; without a context there was never a renderer.
SdlPlatform::~SdlPlatform() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        renderer_.reset();  // its GL objects go while the context is still there
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        gSdlPlatformAlive = false;
    }
}

// Real pixels, not window points: a 640x360 window on a display with two pixels per point gives
// 1280x720.
Vec2 SdlPlatform::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {float(w), float(h)};
}

// Window points (top left origin) to drawable pixels (bottom left origin), at the centre of the point.
Vec2 SdlPlatform::MouseToPixels(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    Vec2 d = drawableSize();
    // Pixels per window point on each axis; a window reported with no size falls back to 1 instead
    // of dividing by zero.
    float sx = ww > 0 ? d.x / float(ww) : 1.0f, sy = wh > 0 ? d.y / float(wh) : 1.0f;
    // The half steps go from a point's corner to its centre and back to pixel numbering. At scale
    // 1 in a 720 pixel high window, point (10, 0) becomes (10, 719); at scale 2, with 720 drawable
    // rows, (0, 0) becomes (0.5, 718.5).
    return {(float(x) + 0.5f) * sx - 0.5f, d.y - 0.5f - (float(y) + 0.5f) * sy};
}

// Fingers come normalized to the window, from the top left.
Vec2 SdlPlatform::FingerToPixels(float x, float y) const {
    Vec2 d = drawableSize();
    // On 1280x720, a finger at (0.5, 0.25) lands at (640, 540).
    return {x * d.x, (1.0f - y) * d.y};
}

// Finds a finger by touch device and finger id together, since ids are only told apart within one
// device. An unknown finger gets a new slot when `create` is set, otherwise -1.
int SdlPlatform::FingerSlot(SDL_TouchID touch, SDL_FingerID finger, bool create) {
    for (const Finger& f : fingers_)
        if (f.touch == touch && f.finger == finger) return f.slot;
    if (!create) return -1;
    int slot = 0;
    // With slots 0 and 2 taken, the next finger gets 1.
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.slot == slot; }))
        ++slot;
    fingers_.push_back({touch, finger, slot});
    return slot;
}

void SdlPlatform::ReleaseFinger(SDL_TouchID touch, SDL_FingerID finger) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                  [&](const Finger& f) { return f.touch == touch && f.finger == finger; }),
                   fingers_.end());
}

// Drains the whole SDL queue even after a quit event, so input queued behind it still reaches the
// builder before false is returned.
bool SdlPlatform::PollEvents(InputBuilder& input) {
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                keepRunning = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                // The matching key and finger releases may never arrive once the game is in the
                // background. With the list cleared, a late move or lift of an old finger finds no
                // slot and is ignored.
                input.ReleaseAll();
                fingers_.clear();
                break;
            case SDL_WINDOWEVENT:
                // Losing the focus has the same effect: a key let go in another window would
                // otherwise stay held here.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    input.ReleaseAll();
                    fingers_.clear();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key key;
                // Auto-repeat is dropped, so holding a key gives a single press. `key` is read
                // only when KeyFromSdl has set it.
                if (!e.key.repeat && KeyFromSdl(e.key.keysym.sym, key))
                    input.KeyEvent(key, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_MOUSEMOTION:
                // Skips mouse events that SDL makes from touches; the finger events below already
                // carry those.
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.MouseMove(MouseToPixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID) {
                    // Moves first, so the press or release happens where this event says even if
                    // no motion event came before it.
                    input.MouseMove(MouseToPixels(e.button.x, e.button.y));
                    // The button must be known, while the move above is passed on for any button.
                    if (int b = MouseButtonFromSdl(e.button.button); b >= 0)
                        input.MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The reverse case: a touch that SDL made from the mouse is left to the mouse
                // events.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                Vec2 p = FingerToPixels(e.tfinger.x, e.tfinger.y);
                // Only a finger going down may claim a slot; a move or lift just looks its slot
                // up.
                int slot = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (slot < 0) break;  // a finger that went down before we looked
                if (e.type == SDL_FINGERDOWN) {
                    input.TouchDown(slot, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    input.TouchMove(slot, p);
                } else {
                    input.TouchUp(slot, p);
                    // From here on the slot is free for the next finger that goes down.
                    ReleaseFinger(e.tfinger.touchId, e.tfinger.fingerId);
                }
                break;
            }
            default:
                break;
        }
    }
    return keepRunning;
}

void SdlPlatform::Render(World& world) {
    Vec2 size = drawableSize();
    // Cameras place their viewports on what is actually drawn.
    world.setScreenSize(size);
    // The world has already been told the size, but there is nothing to draw into.
    if (size.x < 1 || size.y < 1) return;  // minimized
    // GL calls act on the thread's current context, which other code may have changed since the
    // last frame.
    SDL_GL_MakeCurrent(window_, context_);
    renderer_->RenderWorld(world, int(size.x), int(size.y));
    // Off-screen there is no one to show the frame to; it stays in the renderer, where ReadPixels
    // can fetch it.
    if (options_.mode == PlatformMode::Windowed) {
        renderer_->PresentToScreen();
        SDL_GL_SwapWindow(window_);
    }
    renderer_->FinishFrame();
}

// True only when the drawable ends up at exactly the requested size.
bool SdlPlatform::ResizeOffscreen(int width, int height) {
    if (options_.mode != PlatformMode::Offscreen || width < 1 || height < 1) return false;
    SDL_SetWindowSize(window_, width, height);
    // SDL_SetWindowSize returns no result, so success is judged by asking for the size again.
    const Vec2 size = drawableSize();
    return int(size.x) == width && int(size.y) == height;
}

bool SdlPlatform::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    SDL_GL_MakeCurrent(window_, context_);
    return renderer_->ReadFrame(rgba, width, height);
}

bool SdlPlatform::SaveScreenshot(const std::string& path) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        log::Warning("No frame drawn yet; screenshot " + path + " not written");
        return false;
    }
    // Selects the create_directories overload that reports through ec instead of throwing. A
    // folder that could not be made then shows up as a failed write below.
    std::error_code ec;
    // A bare file name has no parent path, so there is no folder to create.
    if (auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (!WritePng(path, rgba, w, h)) {
        log::Error("Cannot write screenshot " + path);
        return false;
    }
    return true;
}

double SdlPlatform::Now() const {
    // Subtracts as integers before converting, so a large counter value loses no precision.
    return double(SDL_GetPerformanceCounter() - startTicks_) / double(SDL_GetPerformanceFrequency());
}

void SdlPlatform::Sleep(double seconds) {
    // Written as a negation so that NaN returns here too, along with zero and negative times.
    if (!(seconds > 0)) return;
    // Fixed before sleeping, so that an inexact sleep is made up for by the wait. For 10 ms the
    // thread sleeps about 8.5 ms and yields for the rest; at 2 ms or less it only yields.
    const double until = Now() + seconds;
    // The system may oversleep by a millisecond or more: sleep short of the mark, then wait out the rest.
    if (seconds > 0.002) std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 0.0015));
    while (Now() < until) std::this_thread::yield();
}

void SdlPlatform::ToggleFullscreen() {
    if (options_.mode != PlatformMode::Windowed) return;
    // Asks the window itself rather than options_, which holds only the state wanted at start-up.
    // The mask contains the plain full-screen bit, so either kind counts as full.
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::Warning(std::string("Cannot switch full screen: ") + SDL_GetError());
}

std::string SdlPlatform::UserDataFolder() const {
    if (!userDataFolder_.empty()) return userDataFolder_;
    // SDL creates the folder if needed and returns a string that the caller must release with
    // SDL_free.
    if (char* path = SDL_GetPrefPath("netfold", "netfold")) {
        userDataFolder_ = path;
        SDL_free(path);
    } else {
        log::Error(std::string("No per-user data folder: ") + SDL_GetError() + "; keeping progress in ./");
        // The fallback is kept like a real folder, so later calls return it without logging again.
        userDataFolder_ = "./";
    }
    // Callers append file names directly, so the path must end in a separator; a trailing
    // backslash counts as one.
    if (userDataFolder_.back() != '/' && userDataFolder_.back() != '\\') userDataFolder_ += '/';
    return userDataFolder_;
}

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform(const PlatformOptions& options) {
    return SdlPlatform::Create(options);
}

}  // namespace nf
