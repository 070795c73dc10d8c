/*
 * Touch, mouse and key events are gathered between frames and turned into one snapshot per frame.
 * The event methods change only the builder's finger list, held flags and press and release
 * counters. BuildFrame copies these into an Input and then consumes the edges, so it belongs once
 * per frame, after that frame's events. The Pointer queries read such a snapshot, and while it
 * holds a touch the mouse is ignored.
 */
#include "common/input/Input.h"

#include <algorithm>

namespace nf {

Key KeyFromName(std::string_view name) {
    // The index is cast straight to Key, so the names must stay in the enum's order, with one for
    // each value before Count.
    static constexpr std::string_view kNames[] = {"leftshift", "escape", "space", "return", "f11", "r", "m"};
    for (int i = 0; i < int(Key::Count); ++i)
        if (kNames[i] == name) return Key(i);
    return Key::Count;
}

bool Pointer::Down(const Input& in) {
    if (!in.touches.empty()) return in.touches[0].phase == TouchPhase::Began;
    return in.GetMouseButtonDown(0);
}

bool Pointer::Held(const Input& in) {
    if (!in.touches.empty()) {
        TouchPhase p = in.touches[0].phase;
        return p == TouchPhase::Began || p == TouchPhase::Moved || p == TouchPhase::Stationary;
    }
    return in.GetMouseButton(0);
}

bool Pointer::Up(const Input& in) {
    if (!in.touches.empty()) {
        TouchPhase p = in.touches[0].phase;
        return p == TouchPhase::Ended || p == TouchPhase::Canceled;
    }
    return in.GetMouseButtonUp(0);
}

Vec2 Pointer::Position(const Input& in) {
    // On the frame of release the ended touch is still listed, so this gives the release point;
    // once the touch is gone the mouse position takes over.
    if (!in.touches.empty()) return in.touches[0].position;
    return in.mousePosition;
}

void InputBuilder::TouchDown(int finger, Vec2 position) {
    // An ended finger stays listed until its end is reported, so a reused id gets a new entry
    // instead of reviving the old one. A second down for a live finger only moves it and causes no
    // new Began.
    for (Finger& f : fingers_)
        if (f.id == finger && !f.ended) {
            f.position = position;
            return;
        }
    fingers_.push_back(Finger{finger, position, position});
}

void InputBuilder::TouchMove(int finger, Vec2 position) {
    for (Finger& f : fingers_)
        if (f.id == finger && !f.ended) {
            // The flag stays set until the next snapshot: a finger going from 10 to 12 and back to
            // 10 in one frame reports Moved with a zero delta.
            if (f.position != position) f.moved = true;
            f.position = position;
        }
}

void InputBuilder::TouchUp(int finger, Vec2 position) {
    for (Finger& f : fingers_)
        if (f.id == finger && !f.ended) {
            if (f.position != position) f.moved = true;
            f.position = position;
            f.ended = true;
        }
}

void InputBuilder::TouchCancel(int finger) {
    for (Finger& f : fingers_)
        if (f.id == finger && !f.ended) f.ended = f.canceled = true;
}

void InputBuilder::MouseMove(Vec2 position) { mouse_ = position; }

void InputBuilder::MouseButton(int button, bool down) {
    if (button < 0 || button > 2) return;
    auto b = std::size_t(button);
    // Only a change of state counts, so repeated downs for a held button add no edges.
    if (down && !mouseHeld_[b]) ++mouseDowns_[b];
    if (!down && mouseHeld_[b]) ++mouseUps_[b];
    mouseHeld_[b] = down;
}

void InputBuilder::KeyEvent(Key key, bool down) {
    if (key == Key::Count) return;
    auto k = std::size_t(key);
    if (down && !keyHeld_[k]) ++keyDowns_[k];
    if (!down && keyHeld_[k]) ++keyUps_[k];
    keyHeld_[k] = down;
}

void InputBuilder::ReleaseAll() {
    for (Finger& f : fingers_)
        if (!f.ended) f.ended = f.canceled = true;
    // Going through the normal handlers gives a release edge only to what was really held.
    for (int b = 0; b < 3; ++b) MouseButton(b, false);
    for (int k = 0; k < int(Key::Count); ++k) KeyEvent(Key(k), false);
}

void InputBuilder::BuildFrame(Input& out) {
    out.touches.clear();
    for (Finger& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // Measured from the last snapshot, not the last event. A touch put down at 10 and dragged
        // to 14 before its first snapshot is Began with a delta of 4.
        t.deltaPosition = f.position - f.lastReported;
        // Began is tested first; a finger that has already ended keeps its flag and reports the
        // end on the next call.
        if (f.began) {
            t.phase = TouchPhase::Began;
            f.began = false;
        } else if (f.ended) {
            t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            f.reported = true;  // any id is a finger's, -1 included: the end is marked on its own
        } else {
            t.phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        f.moved = false;
        f.lastReported = f.position;
        out.touches.push_back(t);
    }
    fingers_.erase(
        std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.reported; }),
        fingers_.end());

    out.mousePosition = mouse_;
    for (std::size_t b = 0; b < 3; ++b) {
        // A press and release within one frame still shows as a press now and a release next frame.
        out.mouseDown[b] = mouseDowns_[b] > 0;
        bool pressedNow = mouseDowns_[b] > 0;
        out.mouseUp[b] = mouseUps_[b] > 0 && !pressedNow;
        out.mouseHeld[b] = mouseHeld_[b] || pressedNow;
        if (pressedNow) {
            mouseDowns_[b] = 0;
            // Down then up in one frame leaves one of each and nothing held: this frame shows the
            // press, the next the release. For a held button, up then down leaves it held, so only
            // the new press is shown.
            if (mouseUps_[b] > 0 && !mouseHeld_[b]) {
                // keep one release for the next frame
                mouseUps_[b] = 1;
            } else {
                mouseUps_[b] = 0;
            }
        } else {
            mouseUps_[b] = 0;
        }
    }
    for (std::size_t k = 0; k < std::size_t(Key::Count); ++k) {
        out.keyDown[k] = keyDowns_[k] > 0;
        out.keyUp[k] = keyUps_[k] > 0 && keyDowns_[k] == 0;
        out.keyHeld[k] = keyHeld_[k] || keyDowns_[k] > 0;
        // Same rule as for the buttons, worked out before the counters it reads are reset.
        bool keepUp = keyDowns_[k] > 0 && keyUps_[k] > 0 && !keyHeld_[k];
        keyDowns_[k] = 0;
        keyUps_[k] = keepUp ? 1 : 0;
    }
}

}  // namespace nf
