/*
 * Drags a ScrollArea with simulated presses and checks its offset and the content's position
 * together. The offset says how far the content has moved up from its starting place, so the
 * text's local y is expected to be 150 plus the offset. Whatever the drag, the offset stays
 * between 0 and maxScroll.
 */
#include <gtest/gtest.h>

#include "common/sprite/ScrollArea.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/SpriteTestSupport.h"

namespace nf {
namespace {

using test::Hold;
using test::Press;
using test::Release;

// A 400 x 300 window at the centre of a native screen, over 1000 units of credits.
class ScrollAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w.setScreenSize({1024, 768});
        test::MakeCamera2D(w);
        GameObject* area = w.CreateObject("Credits");
        scroll = area->AddComponent<ScrollArea>();
        scroll->areaSize = {400, 300};
        text = w.CreateObject("Text", area);
        // The window is 300 high about its own centre, so y = 150 is its top edge. The page is
        // anchored at its upper centre and hangs down from there.
        text->transform().setLocalPosition({0, 150, 0});
        auto* page = text->AddComponent<SlicedSprite>();
        page->SetSprite(collection, "panel");
        page->anchor = Anchor::UpperCenter;
        page->setDimensions({380, 1000});
        w.Frame(1.0f / 60);
    }
    float textY() const { return text->transform().localPosition().y; }
    World w;
    std::shared_ptr<SpriteCollection> collection = test::MakeTestCollection("scroll-test");
    ScrollArea* scroll = nullptr;
    GameObject* text = nullptr;
    const Vec2 centre{512, 384};
};

TEST_F(ScrollAreaTest, DraggingMovesTheContentWithinItsLength) {
    // Content height less window height: 1000 - 300.
    EXPECT_FLOAT_EQ(scroll->maxScroll(), 700);
    Press(w, centre);
    Hold(w, centre + Vec2(0, 120));
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 120);
    EXPECT_FLOAT_EQ(textY(), 270);
    // The offset follows the finger's distance from where it went down, 60, and not the sum of its
    // moves.
    Hold(w, centre + Vec2(30, 60));  // sideways does nothing, back down brings it back
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 60);
    Release(w, centre + Vec2(30, 60));
    EXPECT_FALSE(scroll->dragging());

    // Past either end it stops.
    Press(w, centre + Vec2(0, -140));
    // Every drag here is worth 280 units. Starting from 60, three of them give 340, 620 and then
    // 900, which is held at 700.
    Hold(w, centre + Vec2(0, 140));
    Press(w, centre + Vec2(0, -140));
    Hold(w, centre + Vec2(0, 140));
    Press(w, centre + Vec2(0, -140));
    Hold(w, centre + Vec2(0, 140));
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 700);
    Press(w, centre);
    Hold(w, centre - Vec2(0, 2000));
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 0);
    EXPECT_FLOAT_EQ(textY(), 150);
}

TEST_F(ScrollAreaTest, ResetGoesBackToTheTop) {
    scroll->SetScrollOffset(400);
    EXPECT_FLOAT_EQ(textY(), 550);
    w.SendMessage(&scroll->gameObject(), "ResetToTop");
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 0);
    EXPECT_FLOAT_EQ(textY(), 150);
}

TEST_F(ScrollAreaTest, DragsStartOnlyInsideTheWindow) {
    // The window's top edge is at pixel 384 + 150 = 534, so a press at 584 misses it, and the
    // later move cannot start a drag.
    Press(w, centre + Vec2(0, 200));  // above the window
    Hold(w, centre + Vec2(0, 300));
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 0);
    EXPECT_FALSE(scroll->dragging());
}

TEST_F(ScrollAreaTest, ShortContentDoesNotScroll) {
    // The explicit height replaces the page's 1000 units. 200 - 300 is negative, so the scroll
    // range is held at 0.
    scroll->contentHeight = 200;
    Press(w, centre);
    Hold(w, centre + Vec2(0, 100));
    EXPECT_FLOAT_EQ(scroll->maxScroll(), 0);
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 0);
}

}  // namespace
}  // namespace nf
