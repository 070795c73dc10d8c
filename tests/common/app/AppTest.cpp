/*
 * These tests pin down how command-line options become run settings and how a text script becomes
 * per-frame input. The script tests parse a whole script first, then feed it frame by frame into
 * an InputBuilder and read the resulting Input. Parsing failures are checked through the returned
 * result and the error text together.
 */
#include <gtest/gtest.h>

#include "common/app/CommandLine.h"
#include "common/app/InputScript.h"
#include "common/input/Input.h"

namespace nf {
namespace {

TEST(CommandLineTest, ReadsEveryOption) {
    std::string error;
    auto cl = ParseCommandLine({"--headless", "--scene", "Fold Sandbox", "--frames", "120", "--script",
                                "s.txt", "--fixed-step", "0.02", "--screenshots", "shots", "--size",
                                "640x360", "--data-dir", "/tmp/x", "--no-audio", "--msaa", "0", "--no-reuse"},
                               error);
    // This must be an ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->platform.mode, PlatformMode::Headless);
    EXPECT_EQ(cl->scene, "Fold Sandbox");
    EXPECT_EQ(cl->frames, 120);
    EXPECT_EQ(cl->script, "s.txt");
    EXPECT_FLOAT_EQ(cl->fixedStep, 0.02f);
    EXPECT_EQ(cl->platform.width, 640);
    EXPECT_EQ(cl->platform.height, 360);
    EXPECT_FALSE(cl->platform.audio);
    EXPECT_EQ(cl->platform.frameSamples, 0);
    EXPECT_FALSE(cl->platform.reuseStillFrames);
    // A negative sample count means no --msaa was given, which keeps it distinct from the explicit
    // 0 checked above.
    EXPECT_LT(ParseCommandLine({}, error)->platform.frameSamples, 0) << "the game's default";
    EXPECT_TRUE(ParseCommandLine({}, error)->platform.reuseStillFrames) << "the game's default";
    auto headless = ParseCommandLine({"--headless"}, error);
    EXPECT_FLOAT_EQ(headless->fixedStep, 1.0f / 60.0f) << "headless runs repeat exactly";
}

// A script names frames by number, so without a fixed step the same script would meet different
// game times from run to run. The cases show that the script, not the window mode, brings in the
// 1/60 step, and that an explicit --fixed-step wins over it.
TEST(CommandLineTest, AScriptedRunHasAFixedStepUnlessOneIsGiven) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        float step;  // <= 0: the wall clock
    };
    const Case cases[] = {
        {"scripted off-screen run", {"--offscreen", "--script", "s.txt"}, 1.0f / 60.0f},
        {"scripted window", {"--script", "s.txt"}, 1.0f / 60.0f},
        {"scripted with its own step", {"--offscreen", "--script", "s.txt", "--fixed-step", "0.05"}, 0.05f},
        {"off-screen without a script", {"--offscreen"}, -1},
        {"plain window", {}, -1},
    };
    for (const Case& c : cases) {
        std::string error;
        auto cl = ParseCommandLine(c.args, error);
        ASSERT_TRUE(cl) << c.name << ": " << error;
        // The wall clock is accepted as any step of zero or less, so the -1 in the table is only a
        // marker and not the exact value expected.
        if (c.step > 0)
            EXPECT_FLOAT_EQ(cl->fixedStep, c.step) << c.name;
        else
            EXPECT_LE(cl->fixedStep, 0.0f) << c.name << " follows the wall clock";
    }
}

TEST(CommandLineTest, RejectsBadArguments) {
    // The cases cover a missing value, a number out of range, a malformed size, a zero step and an
    // unknown option. "--msaa -1" must fail even though a negative count is the internal default,
    // so a user can't pass the marker by hand.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},         {"--frames", "-3"}, {"--size", "big"}, {"--fixed-step", "0"},
        {"--launch-rockets"}, {"--msaa", "3"},    {"--msaa", "-1"},  {"--msaa"}};
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(InputScriptTest, FeedsEventsAtTheirFrames) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(
        InputScript::Parse("# a drag\n"
                           "2 mouse_down 10 20\n"
                           "3 mouse_move 30 20\n"
                           "4 mouse_up 30 20\n"
                           "4 screenshot drag.png\n"
                           "5 touch_down 1 5 5\n"
                           "6 key_down leftshift\n"
                           "9 quit\n",
                           "drag.txt", s, error))
        << error;
    InputBuilder b;
    Input in;
    std::vector<std::string> shots;
    bool quit = false;
    // Each frame's events must be fed before BuildFrame, or the checks for frame f would look at
    // the input of the frame before. Frame 9 is the last the loop allows, so quit has to arrive
    // exactly there or earlier for the check after the loop to hold.
    for (long f = 0; f < 10 && !quit; ++f) {
        auto r = s.Feed(f, b);
        b.BuildFrame(in);
        shots.insert(shots.end(), r.screenshots.begin(), r.screenshots.end());
        quit = r.quit;
        switch (f) {
            case 2:
                EXPECT_TRUE(in.GetMouseButtonDown(0));
                break;
            case 3:
                EXPECT_EQ(in.mousePosition, Vec2(30, 20));
                break;
            case 4:
                EXPECT_TRUE(in.GetMouseButtonUp(0));
                break;
            case 5:
                EXPECT_EQ(in.touchCount(), 1);
                break;
            case 6:
                EXPECT_TRUE(in.GetKeyDown(Key::LeftShift));
                break;
            default:
                break;
        }
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(shots, std::vector<std::string>{"drag.png"});
}

// Finger id -1 must work like any other id and not be taken for "no finger".
TEST(InputScriptTest, AFingerNumberedMinusOneIsHeldUntilItLifts) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(
        InputScript::Parse("1 touch_down -1 100 100\n"
                           "4 touch_move -1 140 100\n"
                           "6 touch_up -1 140 100\n",
                           "fingers.txt", s, error))
        << error;
    InputBuilder b;
    Input in;
    std::vector<TouchPhase> phases;
    for (long f = 0; f < 9; ++f) {
        s.Feed(f, b);
        b.BuildFrame(in);
        // Frames without a touch add nothing, so frames 0, 7 and 8 leave no entry and six phases
        // remain for frames 1 to 6.
        if (in.touchCount() > 0) phases.push_back(in.GetTouch(0).phase);
    }
    // The script is silent on frames 2, 3 and 5, yet the finger stays down and reports Stationary
    // there. Frame 4 gives Moved, and frame 6 still reports the touch once, as Ended.
    const std::vector<TouchPhase> expected = {TouchPhase::Began,      TouchPhase::Stationary,
                                              TouchPhase::Stationary, TouchPhase::Moved,
                                              TouchPhase::Stationary, TouchPhase::Ended};
    EXPECT_EQ(phases, expected);
}

TEST(InputScriptTest, ErrorsNameTheFileAndLine) {
    // Several of these would slip through a loose number parser: 4294967296 is 2^32 and would wrap
    // to finger 0 in 32 bits, 1e39 exceeds the largest float, about 3.4e38, and "nan" is a
    // spelling that the standard conversions accept. The screenshot case must fail because its
    // path climbs out of the output folder.
    const char* bad[] = {"1 mouse_down 10\n",
                         "x mouse_up 1 2\n",
                         "1 jump\n",
                         "1 key_down hyperspace\n",
                         "1 screenshot ../../etc/passwd\n",
                         "99999999999999999999 quit\n",
                         "1 touch_down 4294967296 10 10\n",
                         "1 mouse_move 1e39 10\n",
                         "1 mouse_move nan 10\n"};
    for (const char* text : bad) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(InputScript::Parse(std::string("# ok\n") + text, "play.txt", s, error)) << text;
        EXPECT_NE(error.find("play.txt:2"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace nf
