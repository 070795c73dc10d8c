// Small helpers for the 2D toolkit's tests: a collection made in code, a 2D camera, pointer frames.
#pragma once

#include <memory>
#include <string>

#include "common/core/World.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SpriteCollection.h"

namespace nf::test {

// A 256 x 256 atlas with a few sprites, parsed from a definition like the build writes.
inline std::shared_ptr<SpriteCollection> MakeTestCollection(const std::string& name) {
    static const char* kDefinition = R"({
      "collection": "test", "artSet": "1x", "width": 256, "height": 256, "texelsPerUnit": 1,
      "sprites": [
        { "name": "button",          "rect": [0, 0, 100, 50],    "size": [100, 50] },
        { "name": "button-pressed",  "rect": [100, 0, 100, 50],  "size": [100, 50] },
        { "name": "button-disabled", "rect": [0, 50, 100, 50],   "size": [100, 50] },
        { "name": "panel",           "rect": [0, 100, 60, 60],   "size": [60, 60], "borders": [20, 10, 20, 10] },
        { "name": "corner",          "rect": [100, 100, 40, 20], "size": [40, 20], "pivot": [0, 0] },
        { "name": "mouth-0",         "rect": [0, 200, 20, 10],   "size": [20, 10] },
        { "name": "mouth-1",         "rect": [20, 200, 20, 10],  "size": [20, 10] },
        { "name": "mouth-2",         "rect": [40, 200, 20, 10],  "size": [20, 10] }
      ] })";
    auto texture = std::make_shared<Texture>();
    texture->width = texture->height = 256;
    texture->rgba.assign(256 * 256 * 4, 255);
    std::string error;
    auto sheet = SpriteSheet::Parse(kDefinition, name + ".json", texture, error);
    auto c = std::make_shared<SpriteCollection>(name);
    c->AddSheet(sheet);
    return c;
}

// A 2D camera at the origin, looking along +z from z = -10, showing every layer.
inline Camera2D* MakeCamera2D(World& w, Vec2 native = {1024, 768}) {
    GameObject* g = w.CreateObject("UI Camera");
    g->transform().setPosition({0, 0, -10});
    auto* c = g->AddComponent<Camera2D>();
    c->nativeResolution = native;
    return c;
}

// One frame with the mouse (the game's pointer when no finger is down) at a pixel.
inline void PointerFrame(World& w, Vec2 pixel, bool down, bool held, bool up) {
    Input& in = w.input();
    in.touches.clear();
    in.mousePosition = pixel;
    in.mouseDown[0] = down;
    in.mouseHeld[0] = held;
    in.mouseUp[0] = up;
    w.Frame(1.0f / 60.0f);
}
inline void Press(World& w, Vec2 p) { PointerFrame(w, p, true, true, false); }
inline void Hold(World& w, Vec2 p) { PointerFrame(w, p, false, true, false); }
inline void Release(World& w, Vec2 p) { PointerFrame(w, p, false, false, true); }

// Restores the art set a test changes.
struct ArtSetGuard {
    std::string saved = ArtSet::Current();
    ~ArtSetGuard() { ArtSet::SetCurrent(saved); }
};

}  // namespace nf::test
