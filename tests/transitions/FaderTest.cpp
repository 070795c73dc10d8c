/*
 * Drives a fader through its fades frame by frame and checks the black box's alpha, the back key,
 * the music and the scene that follows. Build registers the scenes and loads "here", so the
 * screen's options must be set before it; Run then advances the world at 60 frames a second. Many
 * tests first run 1.2 seconds to let the opening one-second fade in finish. A completed fade out
 * to a known scene removes the old one, after which the fader and its box may no longer be
 * touched, while the world and the music object remain.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "common/audio/AudioClip.h"
#include "common/core/Assets.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteCollection.h"
#include "transitions/TransitionsTestSupport.h"

namespace nf {
namespace {

using test::FaderScreen;

TEST(FaderTest, ASceneStartsBlackAndIsClearAfterASecond) {
    FaderScreen s;
    s.Build();
    s.w.Frame(1.0f / 60.0f);
    EXPECT_GT(s.alpha(), 0.95f);
    EXPECT_TRUE(s.boxShown());
    EXPECT_FALSE(s.fader->ShouldAllowBackButton()) << "no back key while the scene fades in";
    EXPECT_FALSE(s.loading->activeSelf());
    s.Run(1.0f);
    EXPECT_EQ(s.alpha(), 0.0f);
    EXPECT_FALSE(s.boxShown());
    EXPECT_TRUE(s.fader->ShouldAllowBackButton());
}

TEST(FaderTest, TheBoxCoversTheScreenWithAMargin) {
    FaderScreen s;
    s.Build();
    s.w.Frame(1.0f / 60.0f);
    Vec2 scaled = s.w.FindObjectOfType<Camera2D>()->ScaledResolution();
    Vec2 size = s.box->GetComponent<SlicedSprite>()->dimensions();
    EXPECT_NEAR(size.x, scaled.x * 1.1f, 1e-3);
    EXPECT_NEAR(size.y, scaled.y * 1.1f, 1e-3);
    // Turned round or resized, the screen is still covered.
    s.w.setScreenSize({1080, 2400});
    // The box is fitted again during a frame, so one has to pass after the resize before its size
    // is read.
    s.w.Frame(1.0f / 60.0f);
    scaled = s.w.FindObjectOfType<Camera2D>()->ScaledResolution();
    size = s.box->GetComponent<SlicedSprite>()->dimensions();
    EXPECT_NEAR(size.y, scaled.y * 1.1f, 1e-3);
}

TEST(FaderTest, FadingOutBlackensTheScreenSilencesTheMusicAndLoadsTheScene) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    s.fader->FadeOut("levelSelect");
    s.Run(0.5f);
    // Halfway through the one-second fade the alpha is 0.5 and the music is at 0.8 * (1 - 0.5) =
    // 0.4.
    EXPECT_NEAR(s.alpha(), 0.5f, 0.05f);
    EXPECT_NEAR(s.music->volume(), 0.4f, 0.05f) << "the music fades with the picture";
    EXPECT_FALSE(s.arrivedIn("levelSelect"));
    s.Run(0.6f);
    EXPECT_TRUE(s.arrivedIn("levelSelect"));
    EXPECT_EQ(s.music->volume(), 0.0f);
    EXPECT_EQ(s.w.Find("Fader"), nullptr) << "the old scene is gone";
    EXPECT_NE(s.w.Find("BGMusic"), nullptr) << "the music object stays";
}

TEST(FaderTest, TheLoadingPictureShowsOnlyOnceTheScreenIsBlack) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    s.fader->FadeOut("");
    s.Run(0.9f);
    EXPECT_FALSE(s.loading->activeSelf());
    s.Run(2.0f);
    EXPECT_EQ(s.alpha(), 1.0f);
    EXPECT_TRUE(s.boxShown()) << "an empty scene name fades to black and stays there";
    EXPECT_FALSE(s.loading->activeSelf()) << "nothing is loading";
}

TEST(FaderTest, WorksWithoutALoadingPictureOrMusic) {
    FaderScreen s;
    // Build reads both flags, and with them off the loading and music pointers stay null.
    s.withLoading = false;
    s.withMusic = false;
    s.Build();
    s.Run(1.2f);
    s.fader->FadeOut("title");
    s.Run(1.1f);
    EXPECT_TRUE(s.arrivedIn("title"));
}

TEST(FaderTest, DimmingReachesHalfBlackInHalfASecondAndUndimsFromThere) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    s.fader->Dim();
    s.Run(0.25f);
    EXPECT_FALSE(s.fader->ShouldAllowBackButton()) << "a dim that has not completed";
    s.Run(0.3f);
    EXPECT_NEAR(s.alpha(), 0.5f, 1e-4);
    EXPECT_TRUE(s.fader->dimmed);
    EXPECT_TRUE(s.fader->ShouldAllowBackButton()) << "an overlay is up";
    s.fader->UnDim();
    // Halfway back the box still shows, but the back key works, unlike halfway into the dim above.
    s.Run(0.25f);
    EXPECT_TRUE(s.fader->ShouldAllowBackButton()) << "undimming after a completed dim";
    EXPECT_TRUE(s.boxShown());
    s.Run(0.3f);
    EXPECT_FALSE(s.boxShown());
    EXPECT_FALSE(s.fader->dimmed);
}

TEST(FaderTest, UndimRightAfterDimTurnsRoundWhereTheBoxIs) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    s.fader->Dim();
    s.Run(0.2f);
    const float reached = s.alpha();
    // With the box still almost clear, a fade that jumped back to clear would go unnoticed below.
    ASSERT_GT(reached, 0.05f);
    s.fader->UnDim();
    s.w.Frame(1.0f / 60.0f);
    EXPECT_NEAR(s.alpha(), reached, 0.02f) << "no jump when the fade turns round";
    s.Run(0.6f);
    EXPECT_EQ(s.alpha(), 0.0f);
    EXPECT_FALSE(s.boxShown());
    EXPECT_FALSE(s.fader->dimmed);
}

TEST(FaderTest, ASecondFadeRequestTakesOverFromTheFirst) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    s.fader->FadeOut("level");
    s.Run(0.5f);
    const float reached = s.alpha();
    s.fader->FadeOut("title");
    s.w.Frame(1.0f / 60.0f);
    // At an even pace one frame changes the alpha by 1/60, about 0.017, which fits in the
    // tolerance; a restart from clear would not.
    EXPECT_NEAR(s.alpha(), reached, 0.02f);
    // Long enough for the first fade to have finished too, had it still been running, so "level"
    // not arriving means that it was dropped.
    s.Run(1.1f);
    EXPECT_TRUE(s.arrivedIn("title"));
    EXPECT_FALSE(s.arrivedIn("level")) << "the interrupted fade never completes";
}

TEST(FaderTest, AFadeInInterruptingAFadeOutStaysOnTheScreen) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    s.fader->FadeOut("level");
    s.Run(0.5f);
    s.fader->FadeIn();
    s.Run(1.1f);
    EXPECT_FALSE(s.arrivedIn("level"));
    EXPECT_FALSE(s.boxShown());
    EXPECT_TRUE(s.fader->ShouldAllowBackButton());
}

TEST(FaderTest, BackKeyIsRefusedWhileAFadeShows) {
    struct Case {
        const char* name;
        float before;  // seconds after the scene starts
        // Null leaves the fader alone. The after time counts from this call, and Run(0) runs
        // int(0.5) = 0 frames.
        void (*act)(Fader&);
        float after;
        bool allowed;
    };
    const Case cases[] = {
        {"fading in", 0.3f, nullptr, 0, false},
        {"clear", 1.2f, nullptr, 0, true},
        {"0.3 s into a fade out", 1.2f, [](Fader& f) { f.FadeOut("level"); }, 0.3f, false},
        {"dimming", 1.2f, [](Fader& f) { f.Dim(); }, 0.2f, false},
        {"dimmed", 1.2f, [](Fader& f) { f.Dim(); }, 0.6f, true},
        {"fading out from dimmed", 1.2f,
         [](Fader& f) {
             // Set by hand to have dimmed true during a fade out: the fade must refuse the back
             // key even though a finished dim allows it.
             f.dimmed = true;
             f.FadeOut("level");
         },
         0.1f, false},
    };
    for (const Case& c : cases) {
        FaderScreen s;
        s.Build();
        s.Run(c.before);
        if (c.act) c.act(*s.fader);
        s.Run(c.after);
        EXPECT_EQ(s.fader->ShouldAllowBackButton(), c.allowed) << c.name;
    }
}

TEST(FaderTest, WithoutFadeInTheSceneStartsClearOrStaysBlackUntilAsked) {
    {
        FaderScreen s;
        s.fadeIn = false;
        s.Build();
        s.w.Frame(1.0f / 60.0f);
        EXPECT_EQ(s.alpha(), 0.0f);
        EXPECT_FALSE(s.boxShown());
        EXPECT_FALSE(s.loading->activeSelf());
    }
    {
        FaderScreen s;
        s.fadeIn = false;
        s.startBlack = true;
        s.Build();
        // Three times the length of a fade, so a fade in that started unasked would have cleared
        // the box by now.
        s.Run(3.0f);
        EXPECT_EQ(s.alpha(), 1.0f) << "black until the scene's content has loaded";
        EXPECT_TRUE(s.boxShown());
        s.fader->FadeIn();
        s.Run(1.1f);
        EXPECT_FALSE(s.boxShown());
    }
}

TEST(FaderTest, AMissingSceneIsLoggedAndTheScreenComesBackWithItsMusic) {
    FaderScreen s;
    s.Build();
    s.Run(1.2f);
    test::LogCapture logs;
    s.fader->FadeOut("nowhere");
    // "nowhere" has no builder, so the load fails when the fade out ends at about one second. The
    // second run of 1.1 seconds gives the screen time to fade back in.
    s.Run(1.1f);
    EXPECT_TRUE(logs.Contains("\"nowhere\"")) << "the log names the scene";
    EXPECT_NE(s.w.Find("Fader"), nullptr);
    s.Run(1.1f);
    EXPECT_FALSE(s.boxShown()) << "the child is not left in front of a black screen";
    EXPECT_NEAR(s.music->volume(), 0.8f, 1e-4);
    EXPECT_TRUE(s.fader->ShouldAllowBackButton());
}

// While the screen fades out, the next scene's pictures and sounds are read on the worker, so the frame
// that shows it does not decode them; the scene then uses those very ones.
TEST(FaderTest, FadingOutReadsTheNextScenesPicturesAndSoundsAhead) {
    FaderScreen s;
    s.Build();
    for (const std::string& folder : {std::string(NETFOLD_CONTENT_DIR), std::string(NETFOLD_ASSET_DIR)})
        s.w.scenes().AddSearchFolder(folder + "/scenes");
    s.Run(1.2f);
    for (int i = 0; i < 3; ++i) ReleaseUnusedAssets();
    // If the art were still cached from earlier, the check after FadeOut would pass without any
    // reading ahead.
    ASSERT_FALSE(IsAssetLoaded<SpriteCollection>("end")) << "the end screen's art is not loaded yet";
    s.fader->FadeOut("end");
    // No frame runs between FadeOut and the checks below, so what is loaded by now was asked for
    // by FadeOut itself.
    FinishLoadsAhead();
    EXPECT_TRUE(IsAssetLoaded<SpriteCollection>("end")) << "read while the screen fades";
    EXPECT_TRUE(IsAssetLoaded<AudioClip>("voice/Sprocket_YoureAHero"));
    EXPECT_FALSE(s.w.scenes().GetSceneByName("end"));
    // A weak pointer keeps the test from holding the art alive. If the art were freed and read
    // again, lock() would not match the collection that the sprites draw.
    std::weak_ptr<SpriteCollection> ahead = LoadAsset<SpriteCollection>("end");
    s.Run(1.1f);
    ASSERT_TRUE(s.w.scenes().GetSceneByName("end"));
    bool shown = false;
    for (SpriteBase* sprite : s.w.FindObjectsOfType<SpriteBase>())
        shown = shown || (sprite->collection() && sprite->collection() == ahead.lock());
    EXPECT_TRUE(shown) << "the end screen draws the art read ahead";
}

}  // namespace
}  // namespace nf
