// A small screen for the transition tests: a 2D camera, a fader with its black box (and, if asked, a
// loading picture) and the music object, built as the scene "here"; other scene names load empty scenes
// that record their own arrival.
#pragma once

#include <string>

#include "common/audio/AudioSource.h"
#include "common/core/World.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/SpriteTestSupport.h"
#include "transitions/Fader.h"

namespace nf::test {

struct FaderScreen {
    bool withLoading = true;
    bool withMusic = true;
    bool fadeIn = true;
    bool startBlack = false;

    World w;
    Fader* fader = nullptr;
    GameObject* box = nullptr;
    GameObject* loading = nullptr;
    AudioSource* music = nullptr;

    void Build() {
        w.setScreenSize({2400, 1080});
        for (const char* name : {"levelSelect", "title", "level"})
            w.scenes().RegisterBuilder(name, [name](World& world, Scene&) {
                world.CreateObject(std::string("Arrived in ") + name);
                return true;
            });
        w.scenes().RegisterBuilder("here", [this](World& world, Scene&) {
            MakeCamera2D(world);
            GameObject* f = world.CreateObject("Fader");
            box = world.CreateObject("Box", f);
            auto* sprite = box->AddComponent<SlicedSprite>();
            sprite->SetSprite(MakeTestCollection("ui"), "panel");
            if (withLoading) loading = world.CreateObject("Loading", f);
            fader = f->AddComponent<Fader>();
            fader->fadeIn = fadeIn;
            fader->startBlack = startBlack;
            return true;
        });
        if (withMusic) {
            GameObject* m = w.CreateObject("BGMusic");
            music = m->AddComponent<AudioSource>();
            music->setVolume(0.8f);
            w.DontDestroyOnLoad(m);
        }
        w.scenes().LoadSceneNow("here");
    }
    // Seconds of game time at 60 frames a second.
    void Run(float seconds) { RunFrames(w, int(seconds * 60.0f + 0.5f)); }
    float alpha() const { return fader->alpha(); }
    bool boxShown() const { return box->activeSelf(); }
    bool arrivedIn(const std::string& scene) const { return w.Find("Arrived in " + scene) != nullptr; }
};

}  // namespace nf::test
