/*
 * Sends pointer input through a touch-driven player bot to a one-row picture and compares the
 * messages that reach a recording target. The rig puts the picture and its touch area on one
 * object and runs two frames before a test acts. A touch that must do nothing shows up as an entry
 * that is absent from the recorder's list.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/render/Mesh.h"
#include "common/sprite/Gui.h"
#include "menus/CarouselTouchArea.h"
#include "support/PlayerBot.h"

namespace nf {
namespace {

// A hit map of six pixels side by side: stations 0 to 4, then an alpha that is no station, shown on the
// screen from (100, 200) at 20 pixels per hit-map pixel.
struct HitMapRig {
    World world;
    PlayerBot bot{world, /*useTouch=*/true};
    test::Recorder* target = nullptr;
    CarouselTouchArea* area = nullptr;

    HitMapRig() {
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.scenes().CreateScene("Carousel");
        target = world.CreateObject("Sub Level Select")->AddComponent<test::Recorder>();
        auto map = std::make_shared<Texture>();
        map->name = "hit map";
        map->width = 6;
        map->height = 1;
        // Station i has the alpha 255 - 51 * i, so 153 is station 2 and 102 is station 3; 128
        // falls between them and matches neither.
        for (int a : {255, 204, 153, 102, 51, 128})
            map->rgba.insert(map->rgba.end(), {0, 0, 0, std::uint8_t(a)});
        GameObject* g = world.CreateObject("Carousel Picture");
        auto* picture = g->AddComponent<GuiTexture>();
        picture->texture = map;
        picture->pixelInset = Vec4(100, 200, 120, 20);
        area = g->AddComponent<CarouselTouchArea>();
        area->actionTarget = &target->gameObject();
        area->actionMessageTap = "TakeInt";
        bot.Frames(2);
    }
    // The middle of hit-map pixel i: pixel 2 gives x = 100 + 40 + 10 = 150.
    Vec2 Pixel(int i) const { return {100 + 20 * i + 10, 210}; }
};

TEST(CarouselTouchAreaTest, ATapSendsTheStationOfTheHitMapPixel) {
    HitMapRig rig;
    for (int i = 0; i < 6; ++i) {
        rig.bot.Tap(rig.Pixel(i));
        rig.bot.Frames(2);
    }
    EXPECT_EQ(rig.target->received,
              (std::vector<std::string>{"TakeInt 0", "TakeInt 1", "TakeInt 2", "TakeInt 3", "TakeInt 4"}))
        << "an alpha of 0.5 names no station";
}

TEST(CarouselTouchAreaTest, ADragOrATouchOutsideThePictureIsNoTap) {
    HitMapRig rig;
    // This drag ends at y = 226, past the picture's edge at 220; the wobble below goes from x =
    // 150 to 158 and stays within pixel 2.
    rig.bot.Drag(rig.Pixel(1), rig.Pixel(1) + Vec2(0, 16), 4);
    rig.bot.Tap({50, 50});
    rig.bot.Drag(rig.Pixel(2), rig.Pixel(2) + Vec2(8, 0), 4);  // a small wobble still taps
    rig.bot.Frames(2);
    EXPECT_EQ(rig.target->received, std::vector<std::string>{"TakeInt 2"});
}

}  // namespace
}  // namespace nf
