// Gesture tests drive the real input path: raw events through an InputBuilder, one snapshot a frame.
#pragma once

#include <string>
#include <vector>

#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"

namespace nf::test {

// Records the gesture messages a swipe area sends it.
class GestureLog : public Component {
  public:
    std::vector<std::string> heard;
};

inline const ComponentRegistration<GestureLog> kGestureLog("TestGestureLog", [](TypeBuilder<GestureLog>& t) {
    for (const char* name : {"Tap", "Up", "Down", "Left", "Right"})
        t.Message(name, std::function<void(GestureLog&, const MessageArg&)>(
                            [name](GestureLog& g, const MessageArg&) { g.heard.push_back(name); }));
});

// A finger or the mouse, moved a frame at a time.
struct Finger {
    World& w;
    bool mouse = false;
    InputBuilder events;

    void Frame() {
        events.BuildFrame(w.input());
        w.Frame(1.0f / 60.0f);
    }
    void Down(Vec2 p) {
        if (mouse) {
            events.MouseMove(p);
            events.MouseButton(0, true);
        } else {
            events.TouchDown(0, p);
        }
        Frame();
    }
    void Move(Vec2 p) {
        if (mouse)
            events.MouseMove(p);
        else
            events.TouchMove(0, p);
        Frame();
    }
    void Up(Vec2 p) {
        if (mouse) {
            events.MouseMove(p);
            events.MouseButton(0, false);
        } else {
            events.TouchUp(0, p);
        }
        Frame();
        Frame();  // a touch ends in the frame after its release is seen
    }
    void Wait(float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) Frame();
    }
};

}  // namespace nf::test
