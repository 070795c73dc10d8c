// Scripted input: events at given frame numbers, fed through the same path as the platform's events.
//
//   # frame event args            (positions in pixels, origin bottom left)
//   10 mouse_down 640 360         mouse_move X Y, mouse_up X Y (button 0; "mouse_down X Y 1" for others)
//   20 touch_down 0 640 360       touch_move ID X Y, touch_up ID X Y, touch_cancel ID
//   30 key_down leftshift         key_up NAME (leftshift, escape, space, return, f11, r, m)
//   40 screenshot fold.png        written to the screenshot folder
//   50 quit
#pragma once

#include <string>
#include <vector>

#include "common/core/Types.h"

namespace nf {

class InputBuilder;

struct ScriptEvent {
    long frame = 0;
    std::string kind;
    int id = 0;  // finger or mouse button
    Vec2 position{0, 0};
    std::string text;  // key name or screenshot file
    int line = 0;
};

class InputScript {
  public:
    // Null result with `error` naming the file and line when the script is malformed.
    static bool Parse(const std::string& text, const std::string& fileName, InputScript& out,
                      std::string& error);
    static bool Load(const std::string& path, InputScript& out, std::string& error);

    void Add(ScriptEvent e);
    // Feeds the events of this frame; screenshots and quit are returned to the caller.
    struct Requests {
        std::vector<std::string> screenshots;
        bool quit = false;
    };
    Requests Feed(long frame, InputBuilder& input);
    bool finished() const { return next_ >= events_.size(); }
    long lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

  private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace nf
