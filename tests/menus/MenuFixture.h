// Small helpers shared by the menu tests: a fresh progress table in memory and objects that can be
// seen fading (a mesh renderer with its own material).
#pragma once

#include <string>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/sprite/Anchor.h"

namespace nf {
class Button;
class Platform;
}  // namespace nf

namespace nf::menutest {

// Progress as at a first start, kept in memory only; put back when the guard goes.
struct FreshProgress {
    FreshProgress();
    ~FreshProgress();
};

// An active object with a cube renderer whose material alpha tweens can change.
GameObject* AddVisible(World& world, const std::string& name, GameObject* parent = nullptr, int layer = 0);
// The alpha of the object's first material.
float AlphaOf(GameObject* object);
// The local turn about the vertical axis, 0..360.
float YawOf(GameObject* object);

// The screens menu screenshots are taken on: a phone, a wide phone and a tablet, each with the art set
// the splash chooses for it.
struct ScreenshotSize {
    int width, height;
    const char* artSet;
};
inline constexpr ScreenshotSize kScreenshotSizes[] = {
    {1280, 720, "1x"}, {2400, 1080, "2x"}, {2048, 1536, "2x"}};

// Where menu screenshots are kept for people to look at: $NETFOLD_SCREENSHOT_DIR (or screenshots/)/menus.
std::string ScreenshotFolder();
// A button's hit rectangle on the screen, in pixels, through the first 2D camera.
Rect2 ScreenRectOf(World& world, const Button& button);

// Checks that the last drawn frame is a picture (light and dark parts), not a blank screen.
void ExpectAPicture(Platform& platform);
// Checks that the button at `path` lies wholly on a width x height screen and, on a phone-sized
// screen (2400 wide), is big enough for a child's finger.
void ExpectButtonOnScreen(World& world, const std::string& path, int width, int height);

}  // namespace nf::menutest
