// The shipped sub-level select, played headless through real pointer events: where the screen settles,
// which swipes turn the carousel which way, taps against swipes, a locked level, the back key, and a
// level whose carousel scene is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "menus/Carousel.h"
#include "menus/LevelSelectHUD.h"
#include "menus/MenuFixture.h"
#include "menus/SubLevelSelectManager.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "transitions/Fader.h"
#include "voice/PeekingHost.h"

namespace nf {
namespace {

// Holds the screen and the bot that plays it. The world is declared before the bot because the bot
// is built on it, and fresh progress is in place before the constructor body picks a level.
struct SubLevelSelect {
    World world;
    menutest::FreshProgress progress;
    test::LogCapture log;
    PlayerBot bot{world};
    SubLevelSelectManager* manager = nullptr;

    // The level counts from 0, so 3 is the fourth. It is set here, ahead of Open, and a test that
    // needs earlier results records them between the two.
    explicit SubLevelSelect(int level = 0,
                            std::string sceneFolder = std::string(NETFOLD_ASSET_DIR) + "/scenes") {
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
        world.scenes().AddSearchFolder(sceneFolder);
        GameData::levelIndex = level;
    }
    // The assertion leaves only this method when it fails, not the calling test; it also requires
    // the method to return void.
    void Open() {
        EXPECT_TRUE(world.scenes().LoadSceneNow("subLevelSelect"));
        manager = world.FindObjectOfType<SubLevelSelectManager>();
        ASSERT_NE(manager, nullptr);
    }
    void Settle() { Seconds(2.0f); }
    // Adding a half rounds to the nearest frame, so 0.3 seconds are 18 frames, and 0 seconds are
    // none.
    void Seconds(float s) { bot.Frames(int(s * 60 + 0.5f)); }
    // A point of the carousel's touch layer (units from its centre line) on the screen.
    Vec2 Screen(Vec2 local) {
        GameObject* area = world.Find("Carousel Area");
        const Camera2D* cam = world.FindObjectOfType<Camera2D>();
        return cam->WorldToScreen(area->transform().TransformPoint(Vec3(local, 0)));
    }
    // Zones are numbered from the front of the ring, not by puzzle: zone 0 is whatever net is in
    // front. The two agree only while the first puzzle is there.
    Vec2 Zone(int k) {
        GameObject* z = world.Find("Carousel Area/Net Zone " + std::to_string(k));
        return world.FindObjectOfType<Camera2D>()->WorldToScreen(z->transform().position());
    }
    // Reads where the fader is headed, so a test sees the decision to leave without waiting for
    // the next scene. The cast is there because Find wants a World that is not const.
    std::string Leaving() const {
        Fader* f = Fader::Find(const_cast<World&>(world));
        return f ? f->gotoSceneID : "";
    }
    // Presses at p, moves by d in `steps` frames after waiting `hold` seconds, and lets go.
    void Gesture(Vec2 p, Vec2 d, float hold = 0) {
        // The whole move is a single jump. Press, move and release get a frame each, so the screen
        // sees them one after the other.
        bot.input().MouseMove(p);
        bot.input().MouseButton(0, true);
        bot.Frame();
        Seconds(hold);
        bot.input().MouseMove(p + d);
        bot.Frame();
        bot.input().MouseButton(0, false);
        bot.Frame();
    }
};

TEST(SubLevelSelectTest, AFreshLevelJumpsToTheLastNetThenTurnsOntoTheFirst) {
    SubLevelSelect s;
    s.Open();
    s.bot.Frames(3);
    // The ring wraps, so the net before index 0 is index 4.
    EXPECT_EQ(GameData::subLevelIndex, 4) << "the net before the first puzzle to do";
    EXPECT_TRUE(s.manager->adjusting);
    s.Seconds(0.3f);
    // The index changes early in the turn, while the carousel is still moving; the end of the turn
    // shows in adjusting.
    EXPECT_EQ(GameData::subLevelIndex, 0);
    s.Seconds(1.2f);
    EXPECT_FALSE(s.manager->adjusting);
    ASSERT_NE(s.manager->carousel.get(), nullptr) << "the level's carousel scene came in";
    EXPECT_NEAR(menutest::YawOf(&s.manager->carousel->gameObject()), 0.0f, 0.1f);
}

// A child who cannot read sees who asks them to pick a shape: Rivet comes up while he says it and goes
// back down once he is done.
TEST(SubLevelSelectTest, RivetPeeksInWhileHeAsksForAShape) {
    SubLevelSelect s;
    s.Open();
    PeekingHost* rivet = PeekingHost::Find(s.world, "Rivet");
    ASSERT_NE(rivet, nullptr);
    // Long enough for Rivet to have started his line and come up; the eight seconds further on
    // outlast it.
    s.Seconds(1.5f);
    EXPECT_TRUE(rivet->speaking());
    EXPECT_GT(rivet->peek(), 0.9f);
    s.Seconds(8);
    EXPECT_FALSE(rivet->speaking());
    EXPECT_EQ(rivet->peek(), 0.0f) << "out of sight between his lines";
}

TEST(SubLevelSelectTest, SettlesOnTheFirstPuzzleStillToDo) {
    struct Case {
        const char* name;
        int finished;  // puzzles 1..finished have best times
        int settles;
    };
    // With puzzles 0 and 1 done the next is index 2. With all five done there is none left, and
    // the screen settles on the first.
    for (const Case& c : {Case{"two done", 2, 2}, Case{"all done", 5, 0}}) {
        SubLevelSelect s;
        for (int i = 0; i < c.finished; ++i) GameData::CompleteSubLevel(0, i, 30);
        s.Open();
        s.Settle();
        EXPECT_EQ(GameData::subLevelIndex, c.settles) << c.name;
    }
}

TEST(SubLevelSelectTest, SwipesTurnTheCarouselTheWayTheRingMoves) {
    struct Case {
        const char* name;
        Vec2 start;  // units from the carousel's centre line: above it is the ring's far half
        Vec2 move;   // pixels
        float hold;  // seconds before moving
        int turn;    // nets on (+) or back (-)
    };
    // The two halves of a turning ring move in opposite directions on the screen, so the same
    // swipe means opposite turns: right on the far half and left on the near half both go on.
    const Vec2 far{0, 180}, near{-200, -260};
    for (const Case& c : {Case{"a 14 px flick is no swipe", far, {14, 0}, 0, 0},
                          Case{"16 px right on the far half goes on", far, {16, 0}, 0, +1},
                          Case{"16 px right on the near half goes back", near, {16, 0}, 0, -1},
                          Case{"16 px left on the far half goes back", far, {-16, 0}, 0, -1},
                          Case{"16 px left on the near half goes on", near, {-16, 0}, 0, +1},
                          Case{"up and down do nothing", far, {0, 40}, 0, 0},
                          Case{"a diagonal counts as up or down", far, {20, 20}, 0, 0},
                          Case{"16 px after 1.6 s is no swipe", far, {16, 0}, 1.6f, 0}}) {
        SubLevelSelect s;
        // Two finished puzzles settle the ring on index 2, which leaves a net on either side: +1
        // gives 3 and -1 gives 1, with no wrapping to confuse the result.
        GameData::CompleteSubLevel(0, 0, 30);
        GameData::CompleteSubLevel(0, 1, 30);
        s.Open();
        s.Settle();
        ASSERT_EQ(GameData::subLevelIndex, 2);
        // The distance needed lies between 14 and 16 pixels. An equal move both ways, like {20,
        // 20}, does not count as sideways, and holding for 1.6 seconds spoils a move that is
        // otherwise long enough.
        s.Gesture(s.Screen(c.start), c.move, c.hold);
        s.Seconds(1.2f);
        EXPECT_EQ(GameData::subLevelIndex, 2 + c.turn) << c.name;
        EXPECT_EQ(s.Leaving(), "") << c.name << ": a gesture off the nets never starts a puzzle";
    }
}

TEST(SubLevelSelectTest, ASecondSwipeDuringATurnIsIgnored) {
    SubLevelSelect s;
    s.Open();
    s.Settle();
    s.Gesture(s.Screen({0, 180}), {30, 0});
    // At 0.3 seconds the first turn is still running. Had the second swipe counted, the index
    // would end at 2.
    s.Seconds(0.3f);
    s.Gesture(s.Screen({0, 180}), {30, 0});
    s.Seconds(1.2f);
    EXPECT_EQ(GameData::subLevelIndex, 1);
}

TEST(SubLevelSelectTest, TappingANetPlaysItAndASideNetTurnsToTheFrontFirst) {
    struct Case {
        const char* name;
        int zone;
        Vec2 wobble;  // a small move before letting go
        int plays;
    };
    // The screen settles on puzzle 0, so zone k holds puzzle k, and zone 4 is one place back
    // around the ring. A wobble of 14 pixels stays short of a swipe and still counts as a tap.
    for (const Case& c : {Case{"front net", 0, {0, 0}, 0}, Case{"two places on", 2, {0, 0}, 2},
                          Case{"one place back, with a 14 px wobble", 4, {14, 0}, 4}}) {
        SubLevelSelect s;
        s.Open();
        s.Settle();
        s.Gesture(s.Zone(c.zone), c.wobble);
        s.Seconds(0.5f);
        EXPECT_EQ(GameData::subLevelIndex, c.plays) << c.name;
        // The front net needs no turn and may already be fading out by now, so it is left out of
        // this check.
        if (c.zone != 0) {
            EXPECT_EQ(s.Leaving(), "") << c.name << ": the turn comes first";
        }
        bool started = false;
        // Polls for up to 60 frames, because the fade starts at different times for a front net
        // and for one that must turn first.
        for (int f = 0; f < 60 && !started; ++f, s.bot.Frame()) started = s.Leaving() == "level";
        EXPECT_TRUE(started) << c.name << ": fades out to the puzzle";
    }
}

TEST(SubLevelSelectTest, ALockedLevelRefusesEverythingButTheBackKey) {
    SubLevelSelect s(3);
    s.Open();
    s.Settle();
    // Where a locked level comes to rest does not matter here, only that nothing below moves it.
    const int settled = GameData::subLevelIndex;
    s.Gesture(s.Screen({0, 180}), {30, 0});
    s.Gesture(s.Zone(0), {0, 0});
    s.Gesture(s.Zone(1), {0, 0});
    // Calls the play action directly, so the refusal is shown to hold there too and not just in
    // the handling of touches.
    s.manager->PlayLevel();
    s.Seconds(1.5f);
    EXPECT_EQ(GameData::subLevelIndex, settled);
    EXPECT_EQ(s.Leaving(), "");
    auto* hud = s.world.FindObjectOfType<LevelSelectHUD>();
    EXPECT_GT(hud->blocker->color().a, 0.99f) << "the panel stays covered";
    // The back key is pressed last, after all the refused input, so it also shows that the screen
    // still responds.
    s.bot.input().KeyEvent(Key::Escape, true);
    s.bot.Frame();
    s.bot.input().KeyEvent(Key::Escape, false);
    s.bot.Frame();
    EXPECT_EQ(s.Leaving(), "levelSelect");
}

TEST(SubLevelSelectTest, TheBackKeyWaitsForTheFadeIn) {
    SubLevelSelect s;
    s.Open();
    // After three frames the screen has not faded in yet.
    s.bot.Frames(3);
    s.bot.input().KeyEvent(Key::Escape, true);
    s.bot.Frame();
    s.bot.input().KeyEvent(Key::Escape, false);
    s.bot.Frame();
    EXPECT_EQ(s.Leaving(), "") << "ignored while the screen is still black";
    s.Settle();
    // The key was released above, so this is a new press, the same as the ignored one; only the
    // fade has finished in between.
    s.bot.input().KeyEvent(Key::Escape, true);
    s.bot.Frame();
    EXPECT_EQ(s.Leaving(), "levelSelect");
}

TEST(SubLevelSelectTest, AMissingCarouselSceneIsLoggedAndThePlayButtonStillWorks) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("netfold-no-carousel-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Only the select screen itself is copied, so this folder has no "Level 1 Select" to offer.
    fs::copy_file(fs::path(NETFOLD_ASSET_DIR) / "scenes" / "subLevelSelect.json",
                  folder / "subLevelSelect.json", fs::copy_options::overwrite_existing);
    {
        // The inner block ends the World before the folder it reads scenes from is deleted.
        SubLevelSelect s(0, folder.string());
        s.Open();
        s.Settle();
        EXPECT_TRUE(s.log.Contains("Level 1 Select")) << "the log names the missing scene";
        EXPECT_EQ(s.manager->carousel.get(), nullptr);
        EXPECT_EQ(GameData::subLevelIndex, 0);
        // With no carousel there is no turn to wait for, so the fade to the puzzle is set at once.
        s.manager->PlayLevel();
        EXPECT_EQ(s.Leaving(), "level");
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace nf
