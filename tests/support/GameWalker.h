// A child walking through the game's screens in a test: a headless world at 1280 x 720 with the game's
// scene folders, a touch bot, and the few moves the menus need (wait for a screen, tap or swipe a picture
// where the 2D camera shows it).
#pragma once

#include <string>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/sprite/Camera2D.h"
#include "support/PlayerBot.h"

namespace nf::test {

struct GameWalker {
    World world;
    LogCapture log;
    PlayerBot bot{world, /*useTouch=*/true};
    float settleSeconds = 2.0f;  // how long a new screen is given to fade in

    GameWalker() {
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
        world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    }
    void Seconds(float s) { bot.Frames(int(s * 60 + 0.5f)); }
    bool Showing(const std::string& scene) {
        const Scene* s = world.scenes().GetSceneByName(scene);
        return s && s->isLoaded();
    }
    // Waits for a screen, then lets it fade in.
    bool WaitForScene(const std::string& scene, float seconds = 10) {
        for (int i = 0; i < int(seconds * 60) && !Showing(scene); ++i) bot.Frame();
        if (!Showing(scene)) return false;
        Seconds(settleSeconds);
        return true;
    }
    // Where a picture is on the screen, through the 2D camera; false when either is missing.
    bool OnScreen(const std::string& path, Vec2& pixel) {
        GameObject* o = world.Find(path);
        Camera2D* camera = world.FindObjectOfType<Camera2D>();
        if (!o || !camera) return false;
        pixel = camera->WorldToScreen(o->transform().position());
        return true;
    }
    bool Tap(const std::string& path) {
        Vec2 p;
        if (!OnScreen(path, p)) return false;
        bot.Tap(p);
        return true;
    }
    bool Swipe(const std::string& from, Vec2 by) {
        Vec2 p;
        if (!OnScreen(from, p)) return false;
        bot.Drag(p, p + by, 6);
        return true;
    }
    // The last lines of the log, for failure messages.
    std::string Trail() const {
        std::string all;
        const std::size_t from = log.lines.size() > 40 ? log.lines.size() - 40 : 0;
        for (std::size_t i = from; i < log.lines.size(); ++i) all += log.lines[i] + "\n";
        return all;
    }
};

}  // namespace nf::test
