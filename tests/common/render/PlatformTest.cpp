// The two backends' side of the platform contract: SDL events turned into the game's input (pixels, origin
// bottom left), and the headless backend's refusals and folders.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/core/World.h"
#include "common/input/Input.h"

namespace nf {
namespace {

// SDL events are made by hand and pushed into SDL's own queue; Poll then has the platform read
// them into the builder and the builder fill the input that the checks read. The builder lives as
// long as its test, so a finger, button or key held in one poll is still held in the next, and
// later steps lean on that. The headless tests push no events: they question a platform directly,
// and the folder test borrows the process's environment while it runs.
constexpr int kWidth = 160, kHeight = 120;

class SdlInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlatformOptions o;
        o.mode = PlatformMode::Offscreen;
        o.width = kWidth;
        o.height = kHeight;
        test::LogCapture quiet;
        platform = CreateSdlPlatform(o);
        // Skipping in SetUp keeps googletest from running the test body, so the tests use the
        // platform without a null check.
        if (!platform) GTEST_SKIP() << "no off-screen SDL video here";
        Poll();  // whatever the new window reported
        input = {};
    }
    bool Poll() {
        // The events must be in the builder before the frame is built from it. The frame is built
        // even when the answer is false, which is how a quit event shows.
        bool running = platform->PollEvents(builder);
        builder.BuildFrame(input);
        return running;
    }
    // x and y are fractions of the window, 0 to 1 from its top left corner, as SDL reports
    // fingers.
    static void PushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // One touch device for all fingers, so only the finger's own number tells them apart.
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void PushMouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.repeat = repeat ? 1 : 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }

    std::unique_ptr<Platform> platform;
    InputBuilder builder;
    Input input;
};

TEST_F(SdlInputTest, FingersBecomeTouchesInPixelsFromTheBottomLeft) {
    // SDL's large finger numbers become small ones, the lowest free number for each new finger.
    PushFinger(SDL_FINGERDOWN, 900001, 0.25f, 0.25f);
    PushFinger(SDL_FINGERDOWN, 42, 0.5f, 1.0f);
    ASSERT_TRUE(Poll());
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 40);
    // SDL measures down from the top: 120 - 0.25 * 120 = 90.
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 90);
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_FLOAT_EQ(input.GetTouch(1).position.y, 0) << "the bottom edge of the window";

    // Moved and lifted within one poll: the touch is still listed, as Ended and at its last place
    // (0.5 * 160 = 80). Finger 42 sent nothing but is still down, hence a count of two.
    PushFinger(SDL_FINGERMOTION, 900001, 0.5f, 0.5f);
    PushFinger(SDL_FINGERUP, 900001, 0.5f, 0.5f);
    PushFinger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f);  // never went down: ignored
    Poll();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 80);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 60);

    // Finger 42 still holds number 1, so the lowest free number is 0.
    PushFinger(SDL_FINGERDOWN, 77, 0, 0);
    Poll();
    bool reused = false;
    for (const Touch& t : input.touches) reused |= t.phase == TouchPhase::Began && t.fingerId == 0;
    EXPECT_TRUE(reused) << "a lifted finger's number is free again";
}

TEST_F(SdlInputTest, MouseIsFlippedAndTouchMiceAreIgnored) {
    PushMouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    Poll();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_FLOAT_EQ(input.mousePosition.x, 10);
    // Mouse positions are whole pixel rows, so the flip runs from the last row: 120 - 1 - 20 = 99,
    // and row 119 would give 0.
    EXPECT_FLOAT_EQ(input.mousePosition.y, kHeight - 1 - 20);

    // Were this release taken, the button pressed above would come up and the position would jump
    // to 100.
    PushMouseButton(SDL_MOUSEBUTTONUP, 100, 100, SDL_TOUCH_MOUSEID);  // a touch pretending to be a mouse
    Poll();
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_FLOAT_EQ(input.mousePosition.x, 10);
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(SdlInputTest, KeysBackKeyAndQuit) {
    PushKey(SDL_KEYDOWN, SDLK_AC_BACK);
    PushKey(SDL_KEYDOWN, SDLK_LSHIFT);
    PushKey(SDL_KEYDOWN, SDLK_q);  // not a game key
    ASSERT_TRUE(Poll());
    EXPECT_TRUE(input.GetKeyDown(Key::Escape)) << "the phone's back key is Escape";
    EXPECT_TRUE(input.GetKeyDown(Key::LeftShift));

    // Shift is still held from the poll before, so a repeat must not count as a new press.
    PushKey(SDL_KEYDOWN, SDLK_LSHIFT, true);  // auto-repeat
    PushKey(SDL_KEYUP, SDLK_AC_BACK);
    Poll();
    EXPECT_FALSE(input.GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(input.GetKey(Key::LeftShift));
    EXPECT_TRUE(input.GetKeyUp(Key::Escape));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(Poll());
}

TEST(HeadlessPlatformTest, DrawsNothingAndSaysSo) {
    PlatformOptions o;
    o.mode = PlatformMode::Headless;
    o.width = 320;
    o.height = 200;
    auto platform = CreateHeadlessPlatform(o);
    EXPECT_EQ(platform->mode(), PlatformMode::Headless);
    EXPECT_EQ(platform->drawableSize(), Vec2(320, 200));
    World world;
    InputBuilder input;
    EXPECT_TRUE(platform->PollEvents(input));
    platform->Render(world);
    test::LogCapture log;
    EXPECT_FALSE(platform->SaveScreenshot("shot.png"));
    EXPECT_TRUE(log.Contains("shot.png"));
    EXPECT_FALSE(std::filesystem::exists("shot.png"));
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(platform->ReadPixels(rgba, w, h));
    EXPECT_EQ(platform->audio(), nullptr);
    double a = platform->Now();
    platform->Sleep(0.002);
    // Half the time asked for allows for a coarse clock, and there is no upper limit because a
    // busy machine may sleep longer.
    EXPECT_GE(platform->Now() - a, 0.001);
}

// The data folder follows XDG_DATA_HOME, then HOME, and is made if missing.
TEST(HeadlessPlatformTest, UserDataFolder) {
    namespace fs = std::filesystem;
    // The process number keeps test runs going on side by side out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("netfold-data-test-" + std::to_string(::getpid()));
    // Copies the value, since the pointer from getenv may not outlive a later setenv; nullopt
    // marks a variable that was not set, as opposed to an empty one.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    struct Case {
        const char* name;
        std::optional<std::string> xdg, home;
        fs::path expected;
    } cases[] = {
        {"XDG_DATA_HOME", (root / "xdg").string(), (root / "home").string(), root / "xdg" / "netfold"},
        {"relative XDG_DATA_HOME", std::string("relative"), (root / "home").string(),
         root / "home" / ".local" / "share" / "netfold"},
        {"HOME only", std::nullopt, (root / "home").string(), root / "home" / ".local" / "share" / "netfold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home->c_str(), 1) : ::unsetenv("HOME");
        // The platform is made after the variables are set, a new one for each case, so no answer
        // can carry over from the case before.
        std::string folder = CreateHeadlessPlatform({})->UserDataFolder();
        EXPECT_EQ(folder, c.expected.string() + "/");
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    // The checks in the loop are EXPECTs, which carry on after a failure, so a failed case still
    // gets here and later tests in this process find the old values.
    xdg ? ::setenv("XDG_DATA_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
    fs::remove_all(root);
}

}  // namespace
}  // namespace nf
