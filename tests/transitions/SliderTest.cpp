/*
 * Checks how an overlay slides across the screen, and what its scrolling text and the backdrop do
 * with it. A slider parks its object off the left edge at the start; SlideIn brings it to its
 * designed x, and SlideOut sends it off to the right and then parks it on the left again. The
 * overlay tests send these requests by method name with SendMessage, and frames must then run for
 * the slide to move, which takes about half a second.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/physics/Collider.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/ScrollArea.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/SpriteTestSupport.h"
#include "transitions/OverlayBackground.h"
#include "transitions/ScrollableOverlay.h"
#include "transitions/Slider.h"

namespace nf {
namespace {

// A 1024-unit-wide screen (W = 1024) with one overlay designed at x = 0.
struct OverlayScreen {
    World w;
    GameObject* overlay = nullptr;
    Slider* slider = nullptr;

    explicit OverlayScreen(float designedX = 0) {
        w.setScreenSize({1024, 768});
        test::MakeCamera2D(w);
        overlay = w.CreateObject("Credits");
        overlay->transform().setLocalPosition({designedX, 40, 2});
        slider = overlay->AddComponent<Slider>();
        // By the end of this first frame the slider has noted the designed x and parked the
        // overlay, so the tests find it already waiting.
        w.Frame(1.0f / 60.0f);
    }
    float x() const { return overlay->transform().localPosition().x; }
    // Adding 0.5 rounds to the nearest frame: 0.25 seconds is 15 frames and 0.3 seconds is 18.
    void Run(float seconds) { test::RunFrames(w, int(seconds * 60.0f + 0.5f)); }
};

TEST(SliderTest, AnOverlayWaitsOnTheLeftSlidesInAndLeavesToTheRight) {
    OverlayScreen s;
    // The screen is 1024 units wide, so the parking place lies 100 units beyond a full width:
    // -(1024 + 100) = -1124.
    EXPECT_FLOAT_EQ(s.x(), -1124);
    EXPECT_FLOAT_EQ(s.slider->originalX, 0);
    SendMessage(s.overlay, "SlideIn");
    s.Run(0.25f);
    EXPECT_GT(s.x(), -1124);
    EXPECT_LT(s.x(), 0);
    s.Run(0.3f);
    EXPECT_FLOAT_EQ(s.x(), 0);
    EXPECT_FLOAT_EQ(s.overlay->transform().localPosition().y, 40) << "only x moves";
    EXPECT_FLOAT_EQ(s.overlay->transform().localPosition().z, 2);
    SendMessage(s.overlay, "SlideOut");
    s.Run(0.25f);
    EXPECT_GT(s.x(), 0);
    s.Run(0.3f);
    EXPECT_FLOAT_EQ(s.x(), -1124) << "parked on the left again once it has left on the right";
}

TEST(SliderTest, SlidingOutAParkedOverlayMovesNothing) {
    OverlayScreen s;
    SendMessage(s.overlay, "SlideOut");
    s.Run(0.1f);
    EXPECT_FLOAT_EQ(s.x(), -1124);
}

TEST(SliderTest, ASlideInDuringASlideOutTurnsBack) {
    // Designed at 120 to show that a slide ends at the designed x and not at the middle of the
    // screen.
    OverlayScreen s(120);
    SendMessage(s.overlay, "SlideIn");
    s.Run(0.6f);
    SendMessage(s.overlay, "SlideOut");
    s.Run(0.2f);
    const float partWay = s.x();
    ASSERT_GT(partWay, 120);
    SendMessage(s.overlay, "SlideIn");
    s.w.Frame(1.0f / 60.0f);
    EXPECT_NEAR(s.x(), partWay, 30) << "from where it is, not from the left";
    s.Run(0.6f);
    EXPECT_FLOAT_EQ(s.x(), 120) << "the last request wins";
}

TEST(SliderTest, ScrollingTextIsBackAtTheTopWheneverTheOverlayComesOrGoes) {
    OverlayScreen s;
    s.slider->shouldResetScroll = true;
    s.overlay->AddComponent<ScrollableOverlay>();
    GameObject* text = s.w.CreateObject("Text", s.overlay);
    auto* area = text->AddComponent<ScrollArea>();
    area->contentHeight = 2000;
    s.w.CreateObject("Lines", text);
    s.w.Frame(1.0f / 60.0f);

    // Scrolled away from the top again before each check, since an offset that is already 0 would
    // hide a missing reset.
    area->SetScrollOffset(300);
    SendMessage(s.overlay, "SlideIn");
    // No frame runs before this check, so the reset happens inside the SlideIn message.
    EXPECT_EQ(area->scrollOffset(), 0) << "as it starts to slide in";
    s.Run(0.2f);
    area->SetScrollOffset(300);
    s.Run(0.4f);
    EXPECT_EQ(area->scrollOffset(), 0) << "when it arrives";
    SendMessage(s.overlay, "SlideOut");
    s.Run(0.2f);
    area->SetScrollOffset(300);
    s.Run(0.4f);
    EXPECT_EQ(area->scrollOffset(), 0) << "once it has left";
}

TEST(SliderTest, WithoutResetScrollTheTextStaysWhereTheChildLeftIt) {
    OverlayScreen s;
    // shouldResetScroll is left at its default here, which keeps the offset.
    s.overlay->AddComponent<ScrollableOverlay>();
    auto* area = s.w.CreateObject("Text", s.overlay)->AddComponent<ScrollArea>();
    area->contentHeight = 2000;
    s.w.Frame(1.0f / 60.0f);
    area->SetScrollOffset(300);
    SendMessage(s.overlay, "SlideIn");
    s.Run(0.6f);
    EXPECT_EQ(area->scrollOffset(), 300);
}

TEST(SliderTest, ScrollableOverlayLetsTheWholeScreenTakeDrags) {
    World w;
    w.setScreenSize({2048, 1536});
    test::MakeCamera2D(w);
    GameObject* overlay = w.CreateObject("Credits");
    overlay->AddComponent<ScrollableOverlay>();
    GameObject* text = w.CreateObject("Text", overlay);
    text->AddComponent<ScrollArea>();
    auto* box = text->AddComponent<BoxCollider>();
    box->size = {10, 10, 3};
    w.Frame(1.0f / 60.0f);
    // 2048 by 1536 pixels come to 1024 by 768 units here. The box takes that width and height and
    // keeps its own depth of 3.
    EXPECT_EQ(box->size, Vec3(1024, 768, 3));
}

TEST(SliderTest, AScrollableOverlayWithNothingToScrollIgnoresTheReset) {
    OverlayScreen s;
    s.slider->shouldResetScroll = true;
    // No ScrollArea is created under the overlay, so the reset has nothing to act on and the slide
    // must still arrive.
    s.overlay->AddComponent<ScrollableOverlay>();
    SendMessage(s.overlay, "SlideIn");
    s.Run(0.6f);
    EXPECT_FLOAT_EQ(s.x(), 0);
}

TEST(SliderTest, TheBackdropCoversTheScreenAndSlidesWithTheOverlays) {
    World w;
    w.setScreenSize({2400, 1080});
    Camera2D* cam = test::MakeCamera2D(w);
    GameObject* backdrop = w.CreateObject("Overlay Background");
    GameObject* child = w.CreateObject("background", backdrop);
    auto* sprite = child->AddComponent<SlicedSprite>();
    sprite->SetSprite(test::MakeTestCollection("ui"), "panel");
    backdrop->AddComponent<Slider>();
    auto* bg = backdrop->AddComponent<OverlayBackground>();
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(sprite->dimensions(), cam->ScaledResolution());
    bg->Show();
    // 40 frames are about 0.67 seconds, enough for a whole slide.
    test::RunFrames(w, 40);
    EXPECT_FLOAT_EQ(backdrop->transform().localPosition().x, 0);
    bg->Hide();
    test::RunFrames(w, 40);
    EXPECT_LT(backdrop->transform().localPosition().x, -cam->ScaledResolution().x);
}

}  // namespace
}  // namespace nf
