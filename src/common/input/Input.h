// This frame's input: the touch list, mouse button 0..2 and a few keys. Filled by the platform backend or
// by a script of events, through InputBuilder; game code only reads it.
// Positions are pixels with the origin at the bottom left of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/core/Types.h"

namespace nf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};
    Vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key : int { LeftShift, Escape, Space, Return, F11, R, M, Count };
// "leftshift", "escape", "space", "return", "f11", "r", "m"; Key::Count when unknown.
Key KeyFromName(std::string_view name);

struct Input {
    std::vector<Touch> touches;
    Vec2 mousePosition{0, 0};
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    std::array<bool, int(Key::Count)> keyHeld{}, keyDown{}, keyUp{};

    int touchCount() const { return int(touches.size()); }
    const Touch& GetTouch(int i) const { return touches[std::size_t(i)]; }
    bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld[std::size_t(b)]; }
    bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown[std::size_t(b)]; }
    bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp[std::size_t(b)]; }
    bool GetKey(Key k) const { return keyHeld[std::size_t(k)]; }
    bool GetKeyDown(Key k) const { return keyDown[std::size_t(k)]; }
    bool GetKeyUp(Key k) const { return keyUp[std::size_t(k)]; }
};

// The one pointer of the game: the first touch when there is one, otherwise the mouse (button 0).
struct Pointer {
    static bool Down(const Input& in);  // went down this frame
    static bool Held(const Input& in);  // is down (including the frame it went down)
    static bool Up(const Input& in);    // was released this frame
    static Vec2 Position(const Input& in);
};

// Turns raw events into per-frame snapshots: touch phases (Began, then Moved or Stationary, then Ended),
// mouse and key edges. A touch that begins and ends within one frame is still seen as Began, then Ended
// in the next frame, so no tap is lost.
class InputBuilder {
  public:
    void TouchDown(int finger, Vec2 position);
    void TouchMove(int finger, Vec2 position);
    void TouchUp(int finger, Vec2 position);
    void TouchCancel(int finger);
    void MouseMove(Vec2 position);
    void MouseButton(int button, bool down);
    void KeyEvent(Key key, bool down);
    // Drops everything held (the window lost focus): touches are cancelled, buttons released.
    void ReleaseAll();

    // The snapshot for the next frame; edges are consumed.
    void BuildFrame(Input& out);

  private:
    struct Finger {
        int id;
        Vec2 position;
        Vec2 lastReported;
        bool began = true;  // not yet reported as Began
        bool ended = false;
        bool canceled = false;
        bool moved = false;
        bool reported = false;  // its end has been reported; dropped after this frame's snapshot
    };
    std::vector<Finger> fingers_;
    Vec2 mouse_{0, 0};
    std::array<bool, 3> mouseHeld_{};
    std::array<int, 3> mouseDowns_{}, mouseUps_{};
    std::array<bool, int(Key::Count)> keyHeld_{};
    std::array<int, int(Key::Count)> keyDowns_{}, keyUps_{};
};

}  // namespace nf
