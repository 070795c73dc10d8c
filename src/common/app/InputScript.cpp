/*
 * Turns a text script into events sorted by frame and replays them into an InputBuilder as the
 * frames go by. Load reads a file and hands its text to Parse, which checks each line and passes
 * it to Add. Feed then walks the same list with next_, the index of the first event not yet
 * replayed, so Add may still be called between feeds.
 */
#include "common/app/InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/input/Input.h"

namespace nf {

// Stops at the first bad line with "file:line: reason" in `error`; events of the lines before it
// have already been added to `out`.
bool InputScript::Parse(const std::string& text, const std::string& fileName, InputScript& out,
                        std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Cuts at the first '#' wherever it stands, so no argument can contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        ScriptEvent e;
        e.line = number;
        if (!(words >> e.frame)) {
            // No number could be read: a blank or comment-only line is skipped, anything else is
            // an error.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            return fail("a line starts with a frame number");
        }
        if (e.frame < 0) return fail("frame numbers start at 0");
        if (!(words >> e.kind)) return fail("an event name follows the frame number");
        if (e.kind == "mouse_down" || e.kind == "mouse_up" || e.kind == "mouse_move") {
            if (!(words >> e.position.x >> e.position.y)) return fail(e.kind + " needs X Y");
            // The button is optional; a missing or unreadable one counts as 0.
            if (!(words >> e.id)) e.id = 0;
            if (e.id < 0 || e.id > 2) return fail("mouse buttons are 0, 1 or 2");
        } else if (e.kind == "touch_down" || e.kind == "touch_up" || e.kind == "touch_move") {
            if (!(words >> e.id >> e.position.x >> e.position.y)) return fail(e.kind + " needs ID X Y");
        } else if (e.kind == "touch_cancel") {
            if (!(words >> e.id)) return fail("touch_cancel needs ID");
        } else if (e.kind == "key_down" || e.kind == "key_up") {
            if (!(words >> e.text) || KeyFromName(e.text) == Key::Count) return fail("unknown key");
        } else if (e.kind == "screenshot") {
            if (!(words >> e.text)) return fail("screenshot needs a file name");
            if (e.text.find('/') != std::string::npos || e.text.find("..") != std::string::npos)
                return fail("screenshot names are plain file names");
        } else if (e.kind != "quit") {
            return fail("unknown event " + e.kind);
        }
        out.Add(e);
    }
    return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, out, error);
}

void InputScript::Add(ScriptEvent e) {
    // Searches only the events not yet fed, so an insertion never shifts what next_ has passed.
    // Equal frames keep the order they were added: with 10 and 20 pending, another 10 lands
    // between them.
    auto at = std::upper_bound(events_.begin() + long(next_), events_.end(), e.frame,
                               [](long f, const ScriptEvent& x) { return f < x.frame; });
    events_.insert(at, std::move(e));
}

InputScript::Requests InputScript::Feed(long frame, InputBuilder& input) {
    Requests r;
    // Takes earlier frames too, so events of a skipped frame, or ones added late, still arrive at
    // the next call.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const ScriptEvent& e = events_[next_++];
        if (e.kind == "mouse_down") {
            // The pointer moves first, so that the button changes at the scripted place and not at
            // the previous one.
            input.MouseMove(e.position);
            input.MouseButton(e.id, true);
        } else if (e.kind == "mouse_up") {
            input.MouseMove(e.position);
            input.MouseButton(e.id, false);
        } else if (e.kind == "mouse_move") {
            input.MouseMove(e.position);
        } else if (e.kind == "touch_down") {
            input.TouchDown(e.id, e.position);
        } else if (e.kind == "touch_move") {
            input.TouchMove(e.id, e.position);
        } else if (e.kind == "touch_up") {
            input.TouchUp(e.id, e.position);
        } else if (e.kind == "touch_cancel") {
            input.TouchCancel(e.id);
        } else if (e.kind == "key_down" || e.kind == "key_up") {
            input.KeyEvent(KeyFromName(e.text), e.kind == "key_down");
        } else if (e.kind == "screenshot") {
            r.screenshots.push_back(e.text);
        } else if (e.kind == "quit") {
            r.quit = true;
        }
    }
    return r;
}

}  // namespace nf
