/*
 * Checks how raw touch, mouse and key events become the per-frame state that game code reads. A
 * test queues events on an InputBuilder, and BuildFrame turns them into one frame's state in the
 * same Input, which the assertions then read. The builder remembers what is held between frames,
 * so the order of events and BuildFrame calls is what is tested: a build with no new events still
 * turns Began into Stationary and drops an ended touch.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/input/Input.h"

namespace nf {
namespace {

TEST(InputTest, TouchPhasesFollowTheFinger) {
    InputBuilder b;
    Input in;
    b.TouchDown(7, {100, 50});
    b.BuildFrame(in);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Pointer::Down(in));
    // Nothing was queued since the last build, so the held finger must change phase by itself.
    b.BuildFrame(in);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_TRUE(Pointer::Held(in));
    b.TouchMove(7, {120, 50});
    b.BuildFrame(in);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in.GetTouch(0).deltaPosition, Vec2(20, 0));
    b.TouchUp(7, {120, 50});
    b.BuildFrame(in);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Pointer::Up(in));
    // Ended lasts one frame; the touch leaves the list with the next build.
    b.BuildFrame(in);
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(InputTest, ATapWithinOneFrameIsNotLost) {
    InputBuilder b;
    Input in;
    b.TouchDown(1, {10, 10});
    b.TouchUp(1, {10, 10});
    // Press and release are both queued before this build. The release has to wait for the next
    // frame, since a touch has one phase per frame and Began would otherwise be overwritten.
    b.BuildFrame(in);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
    b.BuildFrame(in);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);

    b.MouseButton(0, true);
    b.MouseButton(0, false);
    b.BuildFrame(in);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_FALSE(in.GetMouseButtonUp(0));
    b.BuildFrame(in);
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(InputTest, AnyFingerIdIsAFingerOfItsOwn) {
    // Platforms and scripts may number fingers from -1 or with the extremes of an int; none of them may
    // stand for "already reported" or vanish when another finger lifts.
    for (int id : {-1, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        InputBuilder b;
        Input in;
        b.TouchDown(id, {10, 10});
        b.TouchDown(id == 5 ? 6 : 5, {90, 90});
        b.BuildFrame(in);
        ASSERT_EQ(in.touchCount(), 2) << id;
        b.TouchUp(id == 5 ? 6 : 5, {90, 90});
        // The first build reports the lifted finger as Ended, the second removes it; after one
        // build the count would still be 2.
        b.BuildFrame(in);
        b.BuildFrame(in);
        ASSERT_EQ(in.touchCount(), 1) << id << ": the finger still held stays";
        EXPECT_EQ(in.GetTouch(0).fingerId, id);
        EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary) << id;
        b.TouchMove(id, {40, 10});
        b.BuildFrame(in);
        EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved) << id;
        b.TouchUp(id, {40, 10});
        b.BuildFrame(in);
        ASSERT_EQ(in.touchCount(), 1) << id;
        EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended) << id;
        b.BuildFrame(in);
        EXPECT_EQ(in.touchCount(), 0) << id;
    }
}

TEST(InputTest, ThePointerIsTheFirstTouchOrTheMouse) {
    InputBuilder b;
    Input in;
    b.MouseMove({5, 5});
    b.MouseButton(0, true);
    b.BuildFrame(in);
    EXPECT_TRUE(Pointer::Down(in));
    EXPECT_EQ(Pointer::Position(in), Vec2(5, 5));
    // The mouse button is still down here, so both could be the pointer.
    b.TouchDown(3, {200, 300});
    b.BuildFrame(in);
    EXPECT_EQ(Pointer::Position(in), Vec2(200, 300)) << "a touch wins over the mouse";
    b.KeyEvent(Key::LeftShift, true);
    b.BuildFrame(in);
    EXPECT_TRUE(in.GetKeyDown(Key::LeftShift));
    b.BuildFrame(in);
    EXPECT_FALSE(in.GetKeyDown(Key::LeftShift));
    EXPECT_TRUE(in.GetKey(Key::LeftShift));
    // Ends everything held without separate up events: the touch is Canceled, not Ended, while the
    // key reports a normal release.
    b.ReleaseAll();
    b.BuildFrame(in);
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(in.GetKeyUp(Key::LeftShift));
}

}  // namespace
}  // namespace nf
