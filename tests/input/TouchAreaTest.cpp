/*
 * Plays strokes of a finger or the mouse over a swipe area and compares the messages that arrive
 * at a GestureLog with the ones expected. Most cases are rows of one table, run against both kinds
 * of area, the collider seen by a 2D camera and the picture on the screen, which must behave
 * alike. AreaScreen builds either kind, wires it to the log and plays a stroke frame by frame. The
 * remaining tests cover a second finger, silent gestures, a changed swipe distance and the sprite
 * an area finds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "common/physics/Collider.h"
#include "common/sprite/Gui.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/SpriteTestSupport.h"
#include "input/GestureTestSupport.h"
#include "input/TouchArea.h"
#include "input/TouchArea2D.h"

namespace nf {
namespace {

using test::Finger;
using test::GestureLog;

// The area covers the middle of a 1024 x 768 screen, 400 pixels square around (512, 384).
constexpr Vec2 kCentre{512, 384};

// Moves are measured from the start of the stroke, not from one another, and the last one is also
// where the finger lifts.
struct Stroke {
    const char* name;
    Vec2 from;                // offset from the centre
    std::vector<Vec2> moves;  // offsets from `from`
    float holdFirst = 0;      // seconds held still before moving
    std::vector<std::string> heard;
};

// The rows sit close to the limits: under 25 pixels is a tap, over it a swipe, exactly 25 neither.
// Y grows upwards, and sideways wins only when strictly larger, as 41 against 40. A long hold
// rules out the swipe but not the tap, which depends on the release point: back at 5 pixels it
// still taps. Later tests pick rows 0 and 3 by index, so those must keep their places.
const Stroke kStrokes[] = {
    {"a 20-pixel drag released is a tap", {0, 0}, {{20, 0}}, 0, {"Tap"}},
    {"a 30-pixel drag is a swipe and no tap follows", {0, 0}, {{15, 0}, {30, 0}}, 0, {"Right"}},
    {"exactly 25 pixels is neither", {0, 0}, {{25, 0}}, 0, {}},
    {"left", {0, 0}, {{-60, 10}}, 0, {"Left"}},
    {"up", {0, 0}, {{5, 60}}, 0, {"Up"}},
    {"an equal diagonal counts as vertical", {0, 0}, {{40, -40}}, 0, {"Down"}},
    {"a little more sideways is sideways", {0, 0}, {{41, -40}}, 0, {"Right"}},
    {"held too long to swipe, released near its start still taps", {0, 0}, {{100, 0}, {5, 0}}, 2.0f, {"Tap"}},
    {"held too long to swipe and released far away is nothing", {0, 0}, {{100, 0}}, 2.0f, {}},
    {"begun outside and slid in is nothing", {-300, 0}, {{150, 0}, {300, 0}, {301, 0}}, 0, {}},
    {"a swipe that leaves the area still counts", {150, 0}, {{200, 0}}, 0, {"Right"}},
};

struct AreaScreen {
    World w;
    GestureLog* log = nullptr;
    MessageSwipeArea* area = nullptr;

    // Takes the common base class, so both kinds of area get identical messages and the table can
    // expect the same result from each.
    void Wire(MessageSwipeArea* a) {
        area = a;
        log = w.CreateObject("Listener")->AddComponent<GestureLog>();
        a->actionTarget = Ref<GameObject>(&log->gameObject());
        a->actionMessageTap = "Tap";
        a->actionMessageUp = "Up";
        a->actionMessageDown = "Down";
        a->actionMessageLeft = "Left";
        a->actionMessageRight = "Right";
    }
    static std::unique_ptr<AreaScreen> With2DArea() {
        auto s = std::make_unique<AreaScreen>();
        s->w.setScreenSize({1024, 768});
        // The box stays at the world's origin, so the strokes rely on this camera showing the
        // origin at kCentre with one unit to a pixel.
        test::MakeCamera2D(s->w);
        GameObject* g = s->w.CreateObject("Area");
        g->AddComponent<BoxCollider>()->size = {400, 400, 1};
        s->Wire(g->AddComponent<TouchArea2D>());
        return s;
    }
    static std::unique_ptr<AreaScreen> WithPictureArea() {
        auto s = std::make_unique<AreaScreen>();
        s->w.setScreenSize({1024, 768});
        GameObject* g = s->w.CreateObject("Area");
        auto* picture = g->AddComponent<GuiTexture>();
        // Corner and size, not centre: the picture runs from (312, 184) to (712, 584), the same
        // square as the collider's.
        picture->pixelInset = {kCentre.x - 200, kCentre.y - 200, 400, 400};
        s->Wire(g->AddComponent<TouchArea>());
        return s;
    }
    void Play(const Stroke& c, bool mouse) {
        Finger f{w, mouse, {}};
        // An idle frame lets a newly built area start before the first touch reaches it.
        f.Frame();
        const Vec2 start = kCentre + c.from;
        f.Down(start);
        f.Wait(c.holdFirst);
        for (Vec2 m : c.moves) f.Move(start + m);
        f.Up(start + (c.moves.empty() ? Vec2(0, 0) : c.moves.back()));
    }
};

TEST(TouchAreaTest, StrokesBecomeOneGestureEach) {
    for (bool mouse : {false, true})
        for (const Stroke& c : kStrokes)
            for (auto make : {&AreaScreen::With2DArea, &AreaScreen::WithPictureArea}) {
                // A new screen for each of the 44 runs, so no gesture carries over. The whole list
                // is compared, so an extra message fails as surely as a missing one.
                auto s = make();
                s->Play(c, mouse);
                EXPECT_EQ(s->log->heard, c.heard)
                    << c.name << (mouse ? " (mouse)" : " (touch)")
                    << (make == &AreaScreen::With2DArea ? " on a 2D area" : " on a picture");
            }
}

TEST(TouchAreaTest, OnlyTheFirstFingerCounts) {
    auto s = AreaScreen::With2DArea();
    Finger f{s->w, false, {}};
    // The events are sent by hand because Finger's own methods only move touch 0. That touch stays
    // down outside while touch 1 makes what would otherwise be a plain tap.
    f.events.TouchDown(0, {20, 20});  // outside the area
    f.Frame();
    f.events.TouchDown(1, kCentre);
    f.Frame();
    f.events.TouchUp(1, kCentre);
    f.Frame();
    f.Frame();
    EXPECT_TRUE(s->log->heard.empty());
}

TEST(TouchAreaTest, AnEmptyMessageOrNoTargetKeepsTheGestureSilent) {
    auto s = AreaScreen::With2DArea();
    s->area->actionMessageTap = "";
    s->Play(kStrokes[0], false);
    // Only the tap's message was emptied, so the swipe still gets through. Once the target is gone
    // the same swipe must leave the log at its single entry.
    s->Play(kStrokes[3], false);
    EXPECT_EQ(s->log->heard, std::vector<std::string>{"Left"});
    s->area->actionTarget.reset();
    s->Play(kStrokes[3], false);
    EXPECT_EQ(s->log->heard, std::vector<std::string>{"Left"});
}

TEST(TouchAreaTest, AShorterSwipeDistanceMakesShortDragsSwipes) {
    auto s = AreaScreen::With2DArea();
    // Row 0 drags 20 pixels, a tap at the usual distance but past 15 now. The swipe must also take
    // the tap's place and not come in addition to it.
    s->area->minSwipeDist = 15;
    s->Play(kStrokes[0], false);
    EXPECT_EQ(s->log->heard, std::vector<std::string>{"Right"});
}

TEST(TouchAreaTest, TheTwoDimensionalAreaKnowsItsSprite) {
    World w;
    w.setScreenSize({1024, 768});
    test::MakeCamera2D(w);
    GameObject* g = w.CreateObject("Area");
    auto* sprite = g->AddComponent<SlicedSprite>();
    sprite->SetSprite(test::MakeTestCollection("ui"), "panel");
    sprite->setDimensions({300, 120});
    g->AddComponent<BoxCollider>()->size = {300, 120, 1};
    auto* area = g->AddComponent<TouchArea2D>();
    // The test never hands the sprite to the area; the area looks it up and measures it itself,
    // which needs this first frame.
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(area->sprite.get(), sprite);
    EXPECT_NEAR(area->spriteBounds.size().x, 300, 1e-3);
}

}  // namespace
}  // namespace nf
