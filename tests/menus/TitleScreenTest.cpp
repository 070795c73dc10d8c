/*
 * Plays the title scene through a real World: PlayerBot turns taps and the Escape key into input,
 * frames run at a fixed step, and the tests then read overlay positions, fader alpha, button state
 * and the quit request. Title builds that world and opens the scene, and its Tap and Back wait out
 * the slide so the next check sees a settled screen. GameData is static state shared by the whole
 * process, so it is reset before and after each test. Within one test it is kept on purpose when
 * the title is opened again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteCollection.h"
#include "menus/TitleScreenManager.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "transitions/Fader.h"
#include "voice/VoiceoverSequence.h"

namespace nf {
namespace {

// The shipped title scene, played through taps and the back key, with stand-ins for where it leads.
struct Title {
    World w;
    PlayerBot bot{w};
    test::LogCapture quiet;
    TitleScreenManager* manager = nullptr;

    Title() {
        GameData::ResetForNewProcess();
        // Must agree with Seconds, which counts sixty frames to the second.
        w.time().fixedStep = 1.0f / 60.0f;
        w.setScreenSize({2400, 1080});
        w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
        for (const char* name : {"introVideo", "levelSelect"})
            w.scenes().RegisterBuilder(name, [name](World& world, Scene&) {
                world.CreateObject(std::string("Arrived in ") + name);
                return true;
            });
        Open();
    }
    ~Title() { GameData::ResetForNewProcess(); }
    void Open() {
        // Loads even while some content (a voice clip not made yet) is missing; that is logged.
        w.scenes().LoadSceneNow("title");
        // Looked up anew on each load, because the earlier pointer belongs to the scene that was
        // just replaced.
        manager = w.FindObjectOfType<TitleScreenManager>();
        EXPECT_NE(manager, nullptr);
        Seconds(1.2f);  // the fade in
    }
    // Rounds to the nearest frame, so 1.2 s is 72 frames; plain truncation could lose a frame when
    // the product lands just under a whole number.
    void Seconds(float s) { bot.Frames(int(s * 60 + 0.5f)); }
    // Reads the position at the moment of the call, so a tap hits an overlay where it has slid to.
    // A missing object fails the test but still yields a point, which lets the rest of the test
    // run.
    Vec2 ScreenPointOf(const std::string& path) {
        GameObject* g = w.Find(path);
        EXPECT_NE(g, nullptr) << path;
        return g ? w.FindObjectOfType<Camera2D>()->WorldToScreen(g->transform().position()) : Vec2(0, 0);
    }
    void Tap(const std::string& path) {
        bot.Tap(ScreenPointOf(path));
        Seconds(0.7f);  // the slide
    }
    void Back() {
        bot.input().KeyEvent(Key::Escape, true);
        bot.Frame();
        bot.input().KeyEvent(Key::Escape, false);
        Seconds(0.7f);
    }
    // Overlays stay findable while closed, so the sideways position decides: within one unit of
    // its parent's centre counts as shown. Ask only after the slide has ended.
    bool Shown(const std::string& overlay) {
        return std::abs(w.Find(overlay)->transform().localPosition().x) < 1;
    }
    bool Dimmed() { return w.FindObjectOfType<Fader>()->alpha() > 0.3f; }
    bool TitleButtonsOn() { return w.Find("Play Button")->GetComponent<Button>()->enabled(); }
    bool Arrived(const std::string& scene) { return w.Find("Arrived in " + scene) != nullptr; }
};

TEST(TitleScreenTest, PlayLeadsToTheIntroOnceARunThenToTheLevelSelect) {
    Title t;
    t.Tap("Play Button");
    // Uses the bot directly to skip the wait for a slide. ScreenPointOf also fails the test if the
    // title is already gone, so this tap really comes before the change of scene.
    t.bot.Tap(t.ScreenPointOf("Play Button"));  // a second, eager tap during the fade
    t.Seconds(1.0f);
    EXPECT_TRUE(t.Arrived("introVideo")) << "the second tap must not skip the intro";
    EXPECT_TRUE(GameData::seenIntro);

    // Same process, so seenIntro is still set and Play now takes the other way.
    t.Open();
    t.Tap("Play Button");
    t.Seconds(1.0f);
    EXPECT_TRUE(t.Arrived("levelSelect"));

    t.Open();
    t.manager->ClearData();
    t.Tap("Play Button");
    t.Seconds(1.0f);
    EXPECT_TRUE(t.Arrived("introVideo")) << "after a reset the intro plays again";
}

TEST(TitleScreenTest, TheBackKeyStepsBackThroughTheOverlaysThenLeavesTheGame) {
    Title t;
    t.Tap("Info Button");
    EXPECT_TRUE(t.Shown("Info"));
    EXPECT_TRUE(t.Dimmed());
    EXPECT_FALSE(t.TitleButtonsOn()) << "nothing behind the overlay reacts";
    t.Tap("Info/Credits Link");
    EXPECT_TRUE(t.Shown("Credits"));
    EXPECT_FALSE(t.Shown("Info"));
    EXPECT_TRUE(t.Dimmed()) << "switching pages keeps the dimming";
    t.Back();
    EXPECT_TRUE(t.Shown("Info"));
    EXPECT_FALSE(t.Shown("Credits"));
    t.Back();
    EXPECT_FALSE(t.Shown("Info"));
    EXPECT_FALSE(t.Dimmed());
    EXPECT_TRUE(t.TitleButtonsOn());
    // The press that closed the last overlay must not also count as the one that quits.
    EXPECT_FALSE(t.w.quitRequested());
    t.Back();
    EXPECT_TRUE(t.w.quitRequested()) << "the back key on the bare title leaves the game";
}

TEST(TitleScreenTest, ClosingAPageLeavesTheBareTitle) {
    Title t;
    t.Tap("Info Button");
    t.Tap("Info/Credits Link");
    t.Tap("Credits/Close");
    EXPECT_FALSE(t.Shown("Credits"));
    EXPECT_FALSE(t.Dimmed());
    // One press is enough to quit, which shows that Close dropped Info as well instead of leaving
    // it to step back to.
    t.Back();
    EXPECT_TRUE(t.w.quitRequested());
}

TEST(TitleScreenTest, TheHowToPagesGoForwardAndBack) {
    Title t;
    t.Tap("Info Button");
    t.Tap("Info/How To Link");
    EXPECT_TRUE(t.Shown("How To 1"));
    t.Tap("How To 1/Next");
    EXPECT_TRUE(t.Shown("How To 2"));
    EXPECT_FALSE(t.Shown("How To 1"));
    t.Back();
    EXPECT_TRUE(t.Shown("How To 1")) << "back on the second page turns back a page";
    EXPECT_FALSE(t.w.quitRequested());
    t.Back();
    EXPECT_TRUE(t.Shown("Info"));
    t.Tap("Info/How To Link");
    t.Tap("How To 1/Next");
    t.Tap("How To 2/Close");
    EXPECT_FALSE(t.Shown("How To 2"));
    EXPECT_FALSE(t.Dimmed());
    EXPECT_TRUE(t.TitleButtonsOn());
}

// The how-to pages' pictures cost nothing on the title until its info page opens, from where they can be
// asked for: they are read then, off the main thread, and both pages come from that one read.
TEST(TitleScreenTest, TheHowToPicturesAreReadOnlyOnceTheInfoPageOpens) {
    Title t;
    std::vector<Texture*> pages;
    for (const char* path : {"How To 1/Picture", "How To 2/Picture"}) {
        GameObject* g = t.w.Find(path);
        ASSERT_NE(g, nullptr) << path;
        auto sprites = g->GetComponentsInChildren<SpriteBase>();
        ASSERT_FALSE(sprites.empty()) << path;
        ASSERT_TRUE(sprites[0]->collection() && sprites[0]->collection()->sheet()) << path;
        // A borrowed pointer, used to compare and watch the texture; the sheet keeps ownership.
        pages.push_back(sprites[0]->collection()->sheet()->texture.get());
        ASSERT_NE(pages.back(), nullptr) << path;
    }
    // Because both pages share the texture, the checks below look at the first entry only.
    EXPECT_EQ(pages[0], pages[1]) << "one picture holds both pages";
    t.Seconds(2);
    EXPECT_FALSE(pages[0]->pixelsRead) << "not read on the bare title";
    EXPECT_TRUE(pages[0]->rgba.empty());

    t.Tap("Info Button");
    // The read runs on another thread in real time, so this waits on the wall clock and not on
    // world frames. Running out of time is not a failure by itself; the expectations after the
    // loop report it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pages[0]->PixelsReady() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(pages[0]->pixelsRead);
    EXPECT_FALSE(pages[0]->rgba.empty()) << "read (nothing draws here to take them to a GPU)";
}

TEST(TitleScreenTest, TheBackKeyWaitsForTheFade) {
    Title t;
    // Starts a new fade in, since the constructor has already waited out the first. The manager
    // pointer is not refreshed here, so this test must not use it.
    t.w.scenes().LoadSceneNow("title");
    t.Seconds(0.2f);
    t.Back();
    EXPECT_FALSE(t.w.quitRequested()) << "during the fade in";
    t.Seconds(1.0f);
    t.Tap("Info Button");
    t.bot.input().KeyEvent(Key::Escape, true);
    t.bot.Frame();
    t.bot.input().KeyEvent(Key::Escape, false);
    t.bot.Frame();
    t.Seconds(0.7f);
    EXPECT_FALSE(t.Shown("Info")) << "with the overlay up the back key closes it";
}

TEST(TitleScreenTest, RivetCallsToPlayOnceIfTheChildWaits) {
    Title t;
    EXPECT_FALSE(t.manager->callToActionPlayed);
    t.Tap("Info Button");
    t.Seconds(10);
    EXPECT_FALSE(t.manager->callToActionPlayed) << "not while an overlay is open";
    t.Tap("Info/Close");
    // The 0.7 s Tap waited after closing counts too: 0.7 plus the time less 1 ends 0.3 s short of
    // the call. Any time carried over from the open overlay would set it off early.
    t.Seconds(t.manager->callToActionTime - 1);
    EXPECT_FALSE(t.manager->callToActionPlayed) << "the wait starts again when the overlay closes";
    // Now 1.2 s past the limit, counted from the tap on Close.
    t.Seconds(1.5f);
    EXPECT_TRUE(t.manager->callToActionPlayed);
    EXPECT_EQ(t.manager->callToAction.get(), t.manager->GetComponent<VoiceoverSequence>());
    // Exact comparison of floats is right here: the counter must not be touched again, not merely
    // stay close.
    const float counted = t.manager->callToActionCounter;
    t.Seconds(20);
    EXPECT_EQ(t.manager->callToActionCounter, counted) << "once per visit";
}

}  // namespace
}  // namespace nf
