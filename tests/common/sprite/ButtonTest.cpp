/*
 * Drives a Button with simulated mouse presses and touches and checks the picture its Sprite
 * shows, its pressed() state and the messages it sends. The fixture gives the button a separate
 * manager object as target, and a Recorder there logs what arrives, so a click shows up as one
 * line of text. Most tests go through Press, Hold and Release at pixel positions and read the
 * results straight after each call. The last test builds the same wiring from scene JSON instead
 * of code.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/Assets.h"
#include "common/core/SceneFile.h"
#include "common/sprite/Button.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteTestSupport.h"

namespace nf {
namespace {

using test::Hold;
using test::Press;
using test::Release;

// A 100 x 50 button at (100, 50) under a 2D camera on a 1024 x 768 screen: it covers the pixels from
// (562, 409) to (662, 459).
class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w.setScreenSize({1024, 768});
        test::MakeCamera2D(w);
        manager = w.CreateObject("LevelManager");
        recorder = manager->AddComponent<test::Recorder>();
        GameObject* g = w.CreateObject("PauseButton");
        g->transform().setPosition({100, 50, 0});
        sprite = g->AddComponent<Sprite>();
        sprite->SetSprite(collection, "button");
        button = g->AddComponent<Button>();
        button->pressedSprite = "button-pressed";
        button->disabledSprite = "button-disabled";
        button->target = manager;
        button->message = "TakeString";
        // The recorder logs the message name, a space and the parameter, so a click with this
        // setup is expected as "TakeString Level 3".
        button->parameter = std::string("Level 3");
        w.Frame(1.0f / 60);
    }
    World w;
    std::shared_ptr<SpriteCollection> collection = test::MakeTestCollection("button-test");
    GameObject* manager = nullptr;
    test::Recorder* recorder = nullptr;
    Sprite* sprite = nullptr;
    Button* button = nullptr;
    // The screen's centre pixel (512, 384) is world (0, 0), so on is 512 + 100, 384 + 50, the
    // button's centre. edge is its lower left corner, 612 - 50, 434 - 25. off lies 38 pixels past
    // the right edge at 662.
    const Vec2 on{612, 434}, edge{562, 409}, off{700, 434};
};

TEST_F(ButtonTest, FiresOnReleaseOverIt) {
    Press(w, on);
    EXPECT_TRUE(button->pressed());
    EXPECT_EQ(sprite->spriteName(), "button-pressed");
    EXPECT_TRUE(recorder->received.empty()) << "nothing happens until the finger lifts";
    // The finger may wander between press and release as long as it stays on the button: (622,
    // 439) is still inside.
    Hold(w, on + Vec2(10, 5));
    Release(w, on + Vec2(10, 5));
    EXPECT_EQ(recorder->received, std::vector<std::string>{"TakeString Level 3"});
    EXPECT_FALSE(button->pressed());
    EXPECT_EQ(sprite->spriteName(), "button");
}

TEST_F(ButtonTest, AnIconOnTheButtonSinksWithItWhilePressed) {
    GameObject* icon = w.CreateObject("Icon", &button->gameObject());
    icon->transform().setLocalPosition({4, 2, -1});
    button->pressOffset = {0, -5};
    Press(w, on);
    // The press offset is added to the child's local position: y goes from 2 to 2 - 5 = -3, while
    // x and z keep their values. Letting go must restore exactly 2, so repeated presses cannot
    // make the icon drift.
    EXPECT_EQ(icon->transform().localPosition(), Vec3(4, -3, -1));
    Hold(w, off);
    EXPECT_EQ(icon->transform().localPosition(), Vec3(4, 2, -1)) << "slid off: the button is let go";
    Hold(w, on);
    EXPECT_EQ(icon->transform().localPosition(), Vec3(4, -3, -1));
    Release(w, on);
    EXPECT_EQ(icon->transform().localPosition(), Vec3(4, 2, -1));
}

TEST_F(ButtonTest, HitAreaIsTheSpriteRectangle) {
    // The rectangle is half-open: the lower left edges belong to it and the upper right ones do
    // not. Pixel 562 hits and 561 misses; 661.5 hits and 662 misses.
    struct Case {
        Vec2 pixel;
        bool hit;
    } cases[] = {
        {edge, true},        {edge - Vec2(1, 0), false}, {edge - Vec2(0, 1), false}, {{661.5f, 458.5f}, true},
        {{662, 434}, false}, {{612, 459}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(button->ContainsScreenPoint(c.pixel), c.hit) << c.pixel.x << "," << c.pixel.y;
}

TEST_F(ButtonTest, ReleasingElsewhereCancels) {
    Press(w, on);
    Hold(w, off);
    EXPECT_EQ(sprite->spriteName(), "button") << "sliding off lets the button up";
    Hold(w, on);
    EXPECT_EQ(sprite->spriteName(), "button-pressed") << "sliding back presses it again";
    Hold(w, off);
    Release(w, off);
    EXPECT_TRUE(recorder->received.empty());

    // Going down beside the button and sliding onto it is not a press either.
    Press(w, off);
    Hold(w, on);
    Release(w, on);
    EXPECT_TRUE(recorder->received.empty());
}

TEST_F(ButtonTest, DisabledButtonsLookDisabledAndIgnoreThePointer) {
    button->Disable();
    EXPECT_EQ(sprite->spriteName(), "button-disabled");
    Press(w, on);
    Release(w, on);
    EXPECT_TRUE(recorder->received.empty());
    button->Enable();
    EXPECT_EQ(sprite->spriteName(), "button");
    Press(w, on);
    button->Disable();  // an overlay comes up while the finger is down
    button->Enable();
    Release(w, on);
    EXPECT_TRUE(recorder->received.empty()) << "a press does not survive being disabled";
    Press(w, on);
    Release(w, on);
    // The count covers the whole test, so 1 means that the press while disabled and the
    // interrupted press left nothing behind, and that enabling the button again restored normal
    // clicks.
    EXPECT_EQ(recorder->count("TakeString Level 3"), 1);
}

TEST_F(ButtonTest, ACanceledTouchDoesNotFire) {
    Input& in = w.input();
    // The mouse flags are cleared so that the touch list alone decides whether the button is
    // pressed.
    in.mouseDown[0] = in.mouseHeld[0] = in.mouseUp[0] = false;
    in.touches = {Touch{1, on, {0, 0}, TouchPhase::Began}};
    w.Frame(1.0f / 60);
    EXPECT_TRUE(button->pressed());
    in.touches = {Touch{1, on, {0, 0}, TouchPhase::Canceled}};
    w.Frame(1.0f / 60);
    EXPECT_FALSE(button->pressed());
    // A second finger with a new id shows that the cancelled touch did not leave the button stuck.
    // The single entry expected below comes from this tap.
    in.touches = {Touch{2, on, {0, 0}, TouchPhase::Began}};
    w.Frame(1.0f / 60);
    in.touches = {Touch{2, on, {0, 0}, TouchPhase::Ended}};
    w.Frame(1.0f / 60);
    EXPECT_EQ(recorder->received, std::vector<std::string>{"TakeString Level 3"});
}

TEST_F(ButtonTest, WithoutATargetTheMessageGoesToTheButtonsObject) {
    auto* own = button->gameObject().AddComponent<test::Recorder>();
    button->target = nullptr;
    button->message = "Ping";
    // An empty parameter adds nothing to the log, so the entry is the bare name "Ping".
    button->parameter = {};
    Press(w, on);
    Release(w, on);
    EXPECT_EQ(own->received, std::vector<std::string>{"Ping"});
    EXPECT_TRUE(recorder->received.empty());
}

TEST_F(ButtonTest, SceneFilesWireTheMessageAndItsParameter) {
    // The scene text names its collection by asset name, so the collection is registered before
    // the scene is loaded.
    AddAsset<SpriteCollection>("button-scene", collection);
    const char* scene = R"({ "objects": [
        { "name": "Manager", "components": [ { "type": "TestRecorder" } ] },
        { "name": "Play", "transform": { "position": [-200, 0, 0] },
          "components": [ { "type": "Sprite", "collection": "button-scene", "sprite": "button" },
                         { "type": "Button", "target": "Manager", "message": "TakeInt", "parameter": 4,
                           "pressedSprite": "button-pressed" } ] }
    ] })";
    Scene& s = w.scenes().CreateScene("menu");
    ASSERT_TRUE(LoadSceneJson(w, s, scene, "menu.json").ok());
    auto* r = w.Find("Manager")->GetComponent<test::Recorder>();
    // The Play object stands at x = -200, which is pixel 512 - 200 = 312 on the middle row, 384.
    const Vec2 play{312, 384};
    Press(w, play);
    EXPECT_EQ(w.Find("Play")->GetComponent<Sprite>()->spriteName(), "button-pressed");
    Release(w, play);
    // The JSON number 4 has to arrive as an integer parameter for the recorder to log "TakeInt 4".
    EXPECT_EQ(r->received, std::vector<std::string>{"TakeInt 4"});
}

}  // namespace
}  // namespace nf
