/*
 * Turns a tap on a picture of the ring into a station index. Start works out where the picture
 * lies and how many screen pixels one hit-map pixel covers. Update notes the pointer before the
 * shared swipe code runs, and Tap takes that noted point to a hit-map pixel, reads its alpha and
 * sends the station it stands for. A tap that finds no station sends nothing.
 */
#include "menus/CarouselTouchArea.h"

#include <cmath>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/Mesh.h"
#include "common/sprite/Gui.h"

namespace nf {

static const ComponentRegistration<CarouselTouchArea> kCarouselTouchArea(
    "CarouselTouchArea", [](TypeBuilder<CarouselTouchArea>& t) {
        SwipeArea::DescribeGestureFields(t);
        t.Field("actionTarget", &CarouselTouchArea::actionTarget);
        t.Field("actionMessageTap", &CarouselTouchArea::actionMessageTap);
        t.Field("guiRect", &CarouselTouchArea::guiRect);
        t.Field("useOnGUI", &CarouselTouchArea::useOnGUI);
        t.Field("tex", &CarouselTouchArea::tex);
    });

// Only exact values count, so a blended edge pixel such as 230 is no station rather than the
// nearest one.
int CarouselTouchArea::StationOfAlpha(int alpha) {
    switch (alpha) {
        case 255:
            return 0;
        case 204:
            return 1;
        case 153:
            return 2;
        case 102:
            return 3;
        case 51:
            return 4;
        default:
            return -1;
    }
}

void CarouselTouchArea::Start() {
    Vec4 rect = guiRect;
    if (useOnGUI) {
        // guiRect.y is the top edge and y grows upwards, so a top of 300 and a height of 100 put
        // the bottom left corner at 200.
        guiPos = {guiRect.x, guiRect.y - guiRect.w};
    } else if (auto* picture = GetComponent<GuiTexture>()) {
        const Rect2 r = picture->ScreenRect();
        rect = texRect = Vec4(r.min.x, r.min.y, r.size().x, r.size().y);
        guiPos = r.min;
        tex = picture->texture;
    }
    // The picture's pixels may go once it is on the GPU; its alpha, which names the stations, stays.
    std::string error;
    if (!tex || tex->width <= 0 || tex->height <= 0 || !tex->KeepAlpha(&error)) {
        log::Warning("CarouselTouchArea " + gameObject().path() + ": no hit-map picture" +
                     (error.empty() ? "" : " (" + error + ")") + "; taps find no station");
        return;
    }
    // Screen pixels per hit-map pixel: a map 256 wide shown 512 wide gives 2.
    imageSheerX = rect.z / float(tex->width);
    imageSheerY = rect.w / float(tex->height);
}

void CarouselTouchArea::Update() {
    const Input& in = world().input();
    // Must come before the base update, so that a tap found there is looked up at this frame's
    // point.
    pointer_ = Pointer::Position(in);
    SwipeArea::Update();
}

bool CarouselTouchArea::AreaContains(Vec2 pixel) {
    if (useOnGUI)
        return pixel.x >= guiPos.x && pixel.x < guiPos.x + guiRect.z && pixel.y >= guiPos.y &&
               pixel.y < guiPos.y + guiRect.w;
    auto* picture = GetComponent<GuiTexture>();
    return picture && picture->HitTest(pixel);
}

void CarouselTouchArea::SetIndexBasedOnPixelValue() {
    tapIndex = -1;
    if (!tex || imageSheerX <= 0 || imageSheerY <= 0) return;
    // With the corner at 100 and a scale of 2, a pointer at 300 falls on map pixel 100. The floor
    // below keeps a point just outside, at -0.5, on -1 instead of pulling it to pixel 0.
    pixelCoord = (pointer_ - guiPos) / Vec2(imageSheerX, imageSheerY);
    const int alpha = tex->AlphaAt(int(std::floor(pixelCoord.x)), int(std::floor(pixelCoord.y)));
    if (alpha >= 0) tapIndex = StationOfAlpha(alpha);
}

void CarouselTouchArea::Tap() {
    SetIndexBasedOnPixelValue();
    if (tapIndex >= 0 && actionTarget && !actionMessageTap.empty())
        SendMessage(actionTarget.get(), actionMessageTap, tapIndex);
}

}  // namespace nf
