/*
 * Runs the game from its command line to its exit code. The options decide which platform is made,
 * whether a sound card is opened and whether a script adds to the input; a World is then built on
 * these and the first scene loaded into it. Each pass of the loop gathers input, advances the
 * World, renders it and, in a window, waits until the next frame is due. The start scene and the
 * start hook are kept in globals, so the game has to set them before it calls RunApp.
 */
#include "common/app/App.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "common/app/CommandLine.h"
#include "common/app/FrameStats.h"
#include "common/app/InputScript.h"
#include "common/app/Platform.h"
#include "common/audio/AudioDevice.h"
#include "common/audio/AudioSource.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/Memory.h"
#include "common/core/World.h"
#include "common/render/RenderWarmUp.h"
#include "common/store/KeyValueStore.h"

namespace nf {
namespace {
// Named by the game (SetStartScene); the platform layer knows no scene of its own.
std::string gStartScene;
std::function<void(const CommandLine&)> gStartHook;

std::string JoinPath(const std::string& folder, const std::string& file) {
    return (std::filesystem::path(folder) / file).string();
}
}  // namespace

// A null name is stored as an empty one, which RunApp takes to mean that no scene was named; a
// std::string must not be assigned a null pointer.
void SetStartScene(const char* name) { gStartScene = name ? name : ""; }
void SetStartHook(std::function<void(const CommandLine&)> hook) { gStartHook = std::move(hook); }

int RunApp(int argc, char** argv) {
    TuneMemoryForScenes();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto parsed = ParseCommandLine(args, error);
    if (!parsed) {
        std::fprintf(stderr, "netfold: %s\n%s", error.c_str(), CommandLineHelp());
        return 2;
    }
    CommandLine cl = *parsed;
    if (cl.showHelp) {
        std::fputs(CommandLineHelp(), stdout);
        return 0;
    }
    if (cl.verbose) log::SetMinimumLevel(log::Level::Debug);
    if (!cl.logFile.empty() && !log::OpenFile(cl.logFile)) log::Warning("Cannot open log file " + cl.logFile);

    InputScript script;
    // A log file that cannot be opened only earns a warning, but a script that cannot be read ends
    // the run with 2, as a bad option does. Failures to start further down return 1.
    if (!cl.script.empty() && !InputScript::Load(cl.script, script, error)) {
        std::fprintf(stderr, "netfold: %s\n", error.c_str());
        return 2;
    }

    // The sound card opens while the window and its GL context are made: both take a while on a device,
    // and neither needs the other. Headless runs are silent; positions still advance with game time.
    const bool soundCard = cl.platform.audio && cl.platform.mode == PlatformMode::Windowed;
    // A future from std::async waits for its task when it is destroyed, so the early return below,
    // taken when no platform can be made, still lets the opening finish first.
    std::future<std::unique_ptr<AudioDevice>> opening =
        std::async(std::launch::async, [soundCard] { return AudioDevice::Open(soundCard); });

    std::unique_ptr<Platform> platform;
    if (cl.platform.mode != PlatformMode::Headless) {
        platform = CreateSdlPlatform(cl.platform);
        if (!platform) {
            log::Error("No display or GL ES context available; use --headless, or --offscreen on Mesa");
            return 1;
        }
    } else {
        platform = CreateHeadlessPlatform(cl.platform);
    }

    std::string dataFolder = cl.dataFolder.empty() ? platform->UserDataFolder() : cl.dataFolder;
    KeyValueStore::OpenDefault(JoinPath(dataFolder, "progress.store"));

    if (!cl.screenshotFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cl.screenshotFolder, ec);
    }
    std::unique_ptr<AudioDevice> audio = opening.get();
    if (!cl.captureAudio.empty() && !audio->StartCapture(cl.captureAudio, &error))
        log::Warning("Cannot capture audio: " + error);

    int exitCode = 0;
    {
        // The World uses the audio device through a bare pointer. The device and the platform are
        // declared outside this block so that they outlive it, and the capture is stopped only
        // once the World is gone.
        World world;
        world.Service<AudioSystem>().UseDevice(audio.get());
        world.time().fixedStep = cl.fixedStep > 0 ? cl.fixedStep : 0;
        world.setScreenSize(platform->drawableSize());
        if (platform->mode() != PlatformMode::Headless) world.Service<RenderWarmUp>().SetDrawing();
        for (const std::string& f : ContentFolders()) world.scenes().AddSearchFolder(JoinPath(f, "scenes"));
        if (gStartHook) gStartHook(cl);
        std::string first = cl.scene.empty() ? gStartScene : cl.scene;
        if (first.empty()) {
            log::Error(
                "Cannot start: no first scene (the game names it with SetStartScene, or --scene NAME)");
            return 1;
        }
        // A scene with faults still plays (they are logged); only a missing one stops the game.
        if (!world.scenes().LoadSceneNow(first) && !world.scenes().GetSceneByName(first)) {
            log::Error("Cannot start: scene " + first + " not found");
            return 1;
        }

        InputBuilder input;
        long frame = 0;
        double last = platform->Now();
        auto shoot = [&](const std::string& name) {
            if (cl.screenshotFolder.empty()) return;
            platform->SaveScreenshot(JoinPath(cl.screenshotFolder, name));
        };
        // Where the display's refresh paces the frames the game waits for nothing itself; a display that
        // claims to but shows frames much faster than asked (some virtual ones) is paced by the game.
        bool vsyncPaces = platform->vsyncPaced();
        // Counts frames that came too early in a row; a single one on time sets it back to 0.
        int fastFrames = 0;
        // While the display paces the frames this holds the start of the previous frame; once the
        // game paces them, it is the moment the next frame is due.
        double deadline = last;
        FrameStats work, intervals(FrameStats::kLateInterval);
        // Negative until one frame has run, so the first frame adds no interval to the figures.
        double previousStart = -1;
        for (;;) {
            if (!platform->PollEvents(input)) break;
            // Scripted events go into the same builder as the platform's, and before BuildFrame,
            // so they take effect in the very frame they are written for.
            InputScript::Requests requests = script.Feed(frame, input);
            input.BuildFrame(world.input());
            if (world.input().GetKeyDown(Key::F11)) platform->ToggleFullscreen();
            world.setScreenSize(platform->drawableSize());

            double now = platform->Now();
            // A long stall (a breakpoint, a suspended phone) must not fling everything forward at once.
            float dt = float(std::clamp(now - last, 0.0, 0.1));
            last = now;
            // Real time is not clamped as dt is: after a stall of 3 s, dt is 0.1 but realtime has
            // moved on by the full 3 s.
            world.time().realtime = now;
            world.Frame(dt);
            platform->Render(world);
            for (const std::string& s : requests.screenshots) shoot(s);
            ++frame;
            const double done = platform->Now();
            work.Add(done - now);
            if (previousStart >= 0) intervals.Add(now - previousStart);
            previousStart = now;

            if (requests.quit || world.quitRequested()) break;
            // The frame just drawn is already counted, so --frames 1 leaves after a single one. A
            // negative count sets no limit.
            if (cl.frames >= 0 && frame >= cl.frames) break;
            if (platform->mode() == PlatformMode::Windowed && world.time().targetFrameRate > 0) {
                const double budget = 1.0 / world.time().targetFrameRate;
                if (vsyncPaces && intervals.count() > 0) {
                    // At a target of 60 the budget is 16.7 ms, so a frame that starts less than
                    // about 11.7 ms after the one before counts as too fast. It takes 30 of them
                    // in a row to give up on the display.
                    fastFrames = now - deadline < budget * 0.7 ? fastFrames + 1 : 0;
                    deadline = now;
                    if (fastFrames >= 30) {
                        log::Info("The display does not pace the frames; the game paces them itself");
                        // The switch works within this same pass: deadline was just set to now, so
                        // the code below makes the next frame due one budget after this one began.
                        vsyncPaces = false;
                    }
                }
                if (!vsyncPaces) {
                    // Frames start a budget apart; one that ran late starts the count again from its end.
                    deadline += budget;
                    // With a budget of 16.7 ms, a frame done after 5 ms sleeps for about 11.7 ms.
                    // One that overran its deadline does not sleep, and lost time is not made up
                    // with a rush of short frames.
                    if (deadline < done)
                        deadline = done;
                    else
                        platform->Sleep(deadline - done);
                }
            }
        }
        if (!cl.screenshotFolder.empty()) shoot("last.png");
        log::Info("Exited after " + std::to_string(frame) + " frames");
        if (cl.stats) {
            std::printf("frames: %ld\n", frame);
            std::printf("frame work (logic and drawing): %s\n", work.Describe().c_str());
            std::printf("frame to frame: %s\n", intervals.Describe().c_str());
            std::printf("peak memory: %.1f MB\n", double(PeakMemoryBytes()) / (1024.0 * 1024.0));
            std::fflush(stdout);
        }
    }
    audio->StopCapture();
    return exitCode;
}

}  // namespace nf
