/*
 * Runs small components in a real World, a frame at a time, and checks what they leave behind: a
 * picture's name, a label's visibility, a turned or vanished object, a message in a recorder.
 * Button tests send raw mouse or touch events through a Finger, while the version tests send swipe
 * messages straight to the object. Each fixture builds its screen and runs one frame before a test
 * acts on it, so the components have started by then. The timed tests count frames of a fixed
 * length, which makes every delay a number of updates.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "common/audio/AudioDevice.h"
#include "common/audio/AudioSource.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/sprite/Gui.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteTestSupport.h"
#include "common/sprite/TextMesh.h"
#include "input/ConstantRotation.h"
#include "input/DestroyAfterDelay.h"
#include "input/DisableAfterDelay.h"
#include "input/GestureTestSupport.h"
#include "input/Static.h"
#include "input/UIButton.h"
#include "input/VersionNumber.h"
#include "progress/GameData.h"

namespace nf {
namespace {

using test::Finger;

// A picture button 200 x 100 pixels at (100, 100) on a 1024 x 768 screen, telling a recorder.
struct ButtonScreen {
    World w;
    UIButton* button = nullptr;
    GuiTexture* picture = nullptr;
    test::Recorder* recorder = nullptr;
    // The picture spans x 100 to 300 and y 100 to 200, so kOn is its exact centre and kOff lies
    // past both far edges.
    static constexpr Vec2 kOn{200, 150};
    static constexpr Vec2 kOff{600, 500};

    ButtonScreen() {
        w.setScreenSize({1024, 768});
        GameObject* g = w.CreateObject("Play");
        picture = g->AddComponent<GuiTexture>();
        picture->collection = test::MakeTestCollection("ui");
        picture->spriteName = "button";
        picture->pixelInset = {100, 100, 200, 100};
        g->AddComponent<AudioSource>();
        button = g->AddComponent<UIButton>();
        button->overTexture = "button-pressed";
        recorder = w.CreateObject("Listener")->AddComponent<test::Recorder>();
        button->actionTarget = Ref<GameObject>(&recorder->gameObject());
        button->actionMessage = "TakeString";
        button->actionParameter = "levelSelect";
        // The button takes its normal picture from what is shown at start, so this frame has to
        // run before any input can light it and change spriteName.
        w.Frame(1.0f / 60.0f);
    }
    bool lit() const { return picture->spriteName == "button-pressed"; }
};

// The message is checked before the release, because with a mouse the click comes on the press. A
// touch clicks only once it has ended on the picture.
TEST(UIButtonTest, TheMouseLightsTheButtonAndAPressClicks) {
    ButtonScreen s;
    Finger mouse{s.w, true, {}};
    mouse.Move(ButtonScreen::kOn);
    EXPECT_TRUE(s.lit());
    mouse.Down(ButtonScreen::kOn);
    EXPECT_EQ(s.recorder->received, std::vector<std::string>{"TakeString levelSelect"});
    mouse.Up(ButtonScreen::kOn);
    mouse.Move(ButtonScreen::kOff);
    EXPECT_FALSE(s.lit()) << "the pointer left";
    EXPECT_EQ(s.button->normalTexture, "button") << "the picture shown at start";
}

TEST(UIButtonTest, ATouchMustBeginAndEndOnThePicture) {
    struct Case {
        const char* name;
        Vec2 from, to;
        bool clicks;
    };
    const Case cases[] = {
        {"tapped on the button", ButtonScreen::kOn, ButtonScreen::kOn + Vec2(10, 0), true},
        {"begun beside it and slid on", ButtonScreen::kOff, ButtonScreen::kOn, false},
        {"begun on it and slid off", ButtonScreen::kOn, ButtonScreen::kOff, false},
    };
    // A fresh screen for each case keeps the counts apart: a click left over from the first case
    // would fail the two that expect none.
    for (const Case& c : cases) {
        ButtonScreen s;
        Finger finger{s.w, false, {}};
        finger.Down(c.from);
        // Only where the touch began decides whether it lights the button. The exact comparison of
        // positions works because the cases reuse the same constant.
        EXPECT_EQ(s.lit(), c.from == ButtonScreen::kOn) << c.name;
        finger.Move(c.to);
        finger.Up(c.to);
        EXPECT_EQ(s.recorder->count("TakeString levelSelect"), c.clicks ? 1 : 0) << c.name;
        EXPECT_FALSE(s.lit()) << c.name;
        EXPECT_FALSE(s.button->touchInside) << c.name;
    }
}

TEST(UIButtonTest, ADisabledButtonNeitherLightsNorClicks) {
    // Mouse and touch click at different moments, on the press and on the release, so the disabled
    // state has to hold back both.
    for (bool mouse : {false, true}) {
        ButtonScreen s;
        s.button->Disable();
        Finger f{s.w, mouse, {}};
        f.Move(ButtonScreen::kOn);
        f.Down(ButtonScreen::kOn);
        EXPECT_FALSE(s.lit()) << (mouse ? "mouse" : "touch");
        f.Up(ButtonScreen::kOn);
        EXPECT_TRUE(s.recorder->received.empty()) << (mouse ? "mouse" : "touch");
        // The recorder is still empty here, so a size of one afterwards means the ignored press is
        // not delivered late and the new one counts once.
        s.button->Enable();
        f.Down(ButtonScreen::kOn);
        f.Up(ButtonScreen::kOn);
        EXPECT_EQ(s.recorder->received.size(), 1u) << "enabled again";
    }
}

TEST(UIButtonTest, WithoutAMessageTheClickStillSoundsAndNoTargetMeansItsOwnObject) {
    ButtonScreen s;
    s.button->clickSound = test::Tone(44100, 1, 0.2, 660, 0.5);
    // An empty message silences only the sending; the sound must not depend on it. The capture
    // starts before the tap and runs 15 frames, a quarter of a second, past it so that the click
    // is in the file.
    s.button->actionMessage.clear();
    const std::string path = (std::filesystem::temp_directory_path() / "netfold-uibutton-click.wav").string();
    AudioDevice& device = s.w.Service<AudioSystem>().device();
    ASSERT_TRUE(device.StartCapture(path));
    Finger f{s.w, false, {}};
    f.Down(ButtonScreen::kOn);
    f.Up(ButtonScreen::kOn);
    test::RunFrames(s.w, 15);
    ASSERT_TRUE(device.StopCapture());
    std::string error;
    auto capture = AudioClip::LoadFile(path, &error);
    ASSERT_TRUE(capture);
    EXPECT_GT(test::Rms(*capture), 0.05) << "the click is heard";
    EXPECT_TRUE(s.recorder->received.empty());
    std::filesystem::remove(path);

    // The message goes to the button's own object when no target is set.
    auto* own = s.button->gameObject().AddComponent<test::Recorder>();
    // The parameter is still "levelSelect" from the fixture, so only the receiver changes. The
    // recorder joined the button's object after the first tap and starts out empty.
    s.button->actionTarget.reset();
    s.button->actionMessage = "TakeString";
    f.Down(ButtonScreen::kOn);
    f.Up(ButtonScreen::kOn);
    EXPECT_EQ(own->received, std::vector<std::string>{"TakeString levelSelect"});
}

struct VersionScreen {
    World w;
    VersionNumber* version = nullptr;
    TextMesh* label = nullptr;
    GameObject* area = nullptr;

    // allowCheats is static and outlives the World, so it is cleared before the component starts,
    // and again in the destructor so that a test that switched it on does not affect the next.
    VersionScreen() {
        GameData::allowCheats = false;
        GameObject* g = w.CreateObject("Version");
        label = g->AddComponent<TextMesh>();
        label->text = "0.1.0";
        area = w.CreateObject("Cheat Area");
        version = g->AddComponent<VersionNumber>();
        version->enableCheatArea = Ref<GameObject>(area);
        w.Frame(1.0f / 60.0f);
    }
    ~VersionScreen() { GameData::allowCheats = false; }
    void Swipe(SwipeDirection d) {
        // The names are looked up by the enum's value, so their order must follow SwipeDirection:
        // value 0 sends "Down" and value 3 sends "Up". Reordering either one alone would send
        // wrong swipes.
        static const char* kNames[] = {"Down", "Left", "Right", "Up"};
        SendMessage(&version->gameObject(), kNames[int(d)]);
    }
};

TEST(VersionNumberTest, TheSecretGestureSwitchesOnTheDebugMode) {
    VersionScreen s;
    EXPECT_FALSE(s.label->enabled()) << "hidden from children";
    s.version->Show();
    EXPECT_FALSE(s.label->enabled()) << "Show does nothing without the debug mode";
    for (SwipeDirection d : VersionNumber::kCheatSequence) s.Swipe(d);
    EXPECT_TRUE(GameData::allowCheats);
    EXPECT_TRUE(s.label->enabled());
    EXPECT_FALSE(s.area->activeSelf()) << "the gesture cannot be repeated on this screen";
}

TEST(VersionNumberTest, AWrongSwipeStartsTheGestureAgain) {
    VersionScreen s;
    const auto& seq = VersionNumber::kCheatSequence;
    // Five right swipes bring the counter to 5, so seq[5] is due next. Sending seq[4] again drops
    // the count to 0, not back to 4.
    for (int i = 0; i < 5; ++i) s.Swipe(seq[std::size_t(i)]);
    EXPECT_EQ(s.version->cheatCounter, 5);
    s.Swipe(seq[4]);  // the same swipe again is not the next one
    EXPECT_EQ(s.version->cheatCounter, 0);
    s.Swipe(seq[1]);
    s.Swipe(seq[1]);
    s.Swipe(seq[1]);  // would begin the gesture, but a wrong swipe counts for nothing
    EXPECT_EQ(s.version->cheatCounter, 0);
    // The loop stops one short of the end, at index 6 of 7, to show that the mode needs the whole
    // sequence and not just a long part of it.
    for (std::size_t i = 0; i + 1 < seq.size(); ++i) s.Swipe(seq[i]);
    EXPECT_FALSE(GameData::allowCheats) << "seven of eight";
    s.Swipe(seq.back());
    EXPECT_TRUE(GameData::allowCheats);
}

TEST(VersionNumberTest, WithTheDebugModeOnShowRevealsTheLabel) {
    VersionScreen s;
    // The flag is set after the fixture's first frame, when the label is already hidden, so it is
    // the call to Show that brings it back.
    GameData::allowCheats = true;
    s.version->Show();
    EXPECT_TRUE(s.label->enabled());
}

TEST(StaticTest, FramesFlipAtMostOncePerUpdate) {
    World w;
    GameObject* g = w.CreateObject("Sparkle");
    auto* sprite = g->AddComponent<Sprite>();
    sprite->SetSprite(test::MakeTestCollection("ui"), "mouth-0");
    auto* flip = g->AddComponent<Static>();
    flip->frames = {"mouth-0", "mouth-1", "mouth-2"};
    std::vector<std::string> shown;
    // Two updates make 0.067 s, past the 0.05 s a picture lasts, so flips fall on updates 2, 4 and
    // 6, the last wrapping round to "mouth-0". If the leftover 0.017 s were carried over, update 3
    // would reach 0.05 s and flip too.
    for (int i = 0; i < 7; ++i) {
        w.Frame(1.0f / 30.0f);
        shown.push_back(sprite->spriteName());
    }
    const std::vector<std::string> expected = {"mouth-0", "mouth-1", "mouth-1", "mouth-2",
                                               "mouth-2", "mouth-0", "mouth-0"};
    EXPECT_EQ(shown, expected) << "0.05 s a frame at 30 frames a second: every other update";

    // The list is swapped while the component runs. Ten updates are 0.33 s, long enough for
    // several flips, and each must stay within a list of one.
    flip->frames = {"mouth-2"};
    test::RunFrames(w, 10, 1.0f / 30.0f);
    EXPECT_EQ(sprite->spriteName(), "mouth-2") << "a single frame stays";
}

TEST(ConstantRotationTest, TurnsAStepEveryOneAndAHalfSeconds) {
    World w;
    GameObject* prop = w.CreateObject("Windmill");
    prop->AddComponent<ConstantRotation>();
    // At 60 frames a second the checks fall at 1 s, before the turn, and at 91 frames, just after
    // the 1.5 s step has finished. Another 360 frames add four steps of 90, for 5 x 72 = 360
    // degrees.
    test::RunFrames(w, 60);
    EXPECT_NEAR(prop->transform().eulerAngles().y, 0, 1e-3) << "a second's pause first";
    test::RunFrames(w, 31);
    EXPECT_NEAR(prop->transform().eulerAngles().y, 72, 0.1);
    test::RunFrames(w, 90 * 4);
    // A whole turn may read as 0 or 360 degrees, and a quaternion and its negative are the same
    // rotation, so the absolute dot product with no rotation is compared instead of the angle.
    const float dot = std::abs(glm::dot(prop->transform().rotation(), Quat(1, 0, 0, 0)));
    EXPECT_GT(dot, 0.9999f) << "five steps make a whole turn";
}

TEST(TimedRemovalTest, ObjectsGoOrSwitchOffAfterTheirDelay) {
    World w;
    GameObject* burst = w.CreateObject("Burst");
    burst->AddComponent<DestroyAfterDelay>();
    GameObject* hint = w.CreateObject("Hint");
    hint->AddComponent<DisableAfterDelay>();
    // The running totals are 3 frames (0.05 s), 8 (0.13 s) and 63 (1.05 s), so each check falls
    // clearly to one side of the 0.1 s and 1 s delays and never on the limit itself.
    test::RunFrames(w, 3);
    EXPECT_NE(w.Find("Burst"), nullptr);
    test::RunFrames(w, 5);
    EXPECT_EQ(w.Find("Burst"), nullptr) << "gone after 0.1 s";
    EXPECT_TRUE(hint->activeSelf());
    test::RunFrames(w, 55);
    EXPECT_FALSE(hint->activeSelf()) << "switched off after 1 s";
}

}  // namespace
}  // namespace nf
