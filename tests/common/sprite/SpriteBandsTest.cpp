// Large sprites are drawn only where they show something, their opaque middles unblended: the same
// picture as the whole rectangle laid blended, for less of the software driver's work.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteTestSupport.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

// Side of the square test atlas in texels; dividing a texel position by it gives the uv, as in 220
// / 256 for the house's right edge.
constexpr int kAtlas = 256;

// A 200 x 180 sprite (atlas rows 20-199 from the bottom, columns 20-219): a round-topped house, wholly
// opaque inside, with soft edges, see-through above its roof and beside its walls; a thin see-through
// window in its middle.
int HouseAlpha(int x, int y) {
    // From here on the coordinates count from the sprite's lower left corner, and whatever lies
    // outside the sprite is clear.
    const int lx = x - 20, ly = y - 20;
    if (lx < 0 || ly < 0 || lx >= 200 || ly >= 180) return 0;
    // The roof line is highest in the middle column, 110 + 50 = 160, and has come down to about
    // 135 where it meets the walls at columns 30 and 170.
    const float cx = 100, roof = 110 + 50 * std::cos((float(lx) - cx) / 100.0f * 1.5f);
    // Distance in texels to the nearest of the two walls and the roof, negative outside the house.
    // The floor is left out, so the house stays opaque down to the sprite's bottom row.
    const float inside = std::min({float(lx) - 30, 170 - float(lx), roof - float(ly)});
    if (lx >= 96 && lx < 100 && ly >= 40 && ly < 80) return 0;  // the window
    // Turns that distance into a soft edge: 0 gives 128, 1 gives 192, and 2 or more is capped at
    // 255, while -2 or less gives 0. Along the left wall, columns 28 to 32 thus read 0, 64, 128,
    // 192, 255.
    return int(std::clamp(inside * 64.0f + 128.0f, 0.0f, 255.0f));
}

// Builds the house sheet by hand. Both variants get the same texels and definition and differ,
// apart from the texture's name, in whether FindBands has run, so any difference in the drawn
// picture comes from the bands.
std::shared_ptr<SpriteSheet> HouseSheet(bool bands) {
    auto texture = std::make_shared<Texture>();
    texture->name = bands ? "house in bands" : "house whole";
    texture->width = texture->height = kAtlas;
    for (int y = 0; y < kAtlas; ++y)
        for (int x = 0; x < kAtlas; ++x) {
            const int a = HouseAlpha(x, y);
            // Red changes with the row and green with the column, so a band drawn with shifted uvs
            // would show up in the pixel comparison.
            for (int v : {200 - y / 2, 60 + x / 2, 90, a}) texture->rgba.push_back(std::uint8_t(v));
        }
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->artSet = ArtSet::Current();
    sheet->texture = texture;
    SpriteDefinition d;
    d.name = "house";
    d.pixelRect = {20, 20, 200, 180};
    d.size = {200, 180};
    d.uvMin = Vec2(20, 20) / float(kAtlas);
    // The far corner is one past the last texel, 20 + 200 and 20 + 180, so the uvs span the full
    // 200 x 180 rectangle.
    d.uvMax = Vec2(220, 200) / float(kAtlas);
    sheet->sprites.push_back(d);
    sheet->Reindex();
    if (bands) sheet->FindBands();
    return sheet;
}

TEST(SpriteBandsTest, BandsCoverEveryTexelThatShowsAndOnlyOpaqueOnesAreSolid) {
    auto sheet = HouseSheet(true);
    const SpriteDefinition& d = sheet->sprites[0];
    ASSERT_FALSE(d.bands.empty());
    // Tells whether a texel lies in some band, or in some band's solid stretch. Ranges are
    // half-open, so a texel at y1 or x1 is outside that band, and neighbouring bands can meet
    // without sharing a row.
    auto inBand = [&](int lx, int ly, bool solid) {
        for (const SpriteBand& b : d.bands)
            if (float(ly) >= b.y0 && float(ly) < b.y1 &&
                (solid ? float(lx) >= b.solid0 && float(lx) < b.solid1
                       : float(lx) >= b.x0 && float(lx) < b.x1))
                return true;
        return false;
    };
    int shown = 0, banded = 0;
    for (int ly = 0; ly < 180; ++ly)
        for (int lx = 0; lx < 200; ++lx) {
            // HouseAlpha takes atlas coordinates, hence the 20 added back to both.
            const bool shows = HouseAlpha(lx + 20, ly + 20) > 0;
            shown += shows;
            banded += inBand(lx, ly, false);
            if (shows) {
                EXPECT_TRUE(inBand(lx, ly, false)) << "texel " << lx << "," << ly << " shows";
            }
            // A solid texel and those a pixel's sampling blends with it are opaque.
            if (inBand(lx, ly, true)) {
                // The ring of neighbours keeps solid areas off the soft edges. By the left wall,
                // column 31 has alpha 192 and column 32 has 255, so 33 is the first column that
                // may be solid; 32 is opaque itself but touches 31.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        EXPECT_EQ(HouseAlpha(lx + 20 + dx, ly + 20 + dy), 255)
                            << "beside solid texel " << lx << "," << ly;
            }
        }
    // At most nine tenths of the 36000 texels, so fewer than 32400, may be covered; a single band
    // over the whole sprite would fail.
    EXPECT_LT(banded, 200 * 180 * 9 / 10) << "the see-through margins are left out";
    // Bands are made of straight-sided pieces, so along the curved roof they take in some clear
    // texels. Coverage is therefore larger than the count of visible ones.
    EXPECT_GT(banded, shown);
}

class SpriteBandsRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The art set is fixed before any sheet is built, because HouseSheet and PanelSheet stamp
        // their sheets with the current one.
        ArtSet::SetCurrent("1x");
        platform = test::MakeOffscreenPlatform(kWidth, kHeight, &reason);
        // Without an offscreen renderer there is nothing to compare, so the tests are skipped with
        // the reason the platform gave instead of failing.
        if (!platform) GTEST_SKIP() << reason;
    }

    // The house between a red card under it and a half see-through blue one over it.
    std::vector<std::uint8_t> Frame(bool bands, float scale, float turn) {
        // The scene is built anew on every call, so two pictures with the same scale and turn
        // differ just in how the house is drawn.
        World scene;
        scene.setScreenSize({kWidth, kHeight});
        test::MakeCamera2D(scene, {kWidth, kHeight})->camera()->backgroundColor = {0.6f, 0.85f, 1, 1};
        auto cards = test::MakeTestCollection("cards");
        auto card = [&](const char* name, Vec3 at, Color color, int order) {
            GameObject* g = scene.CreateObject(name);
            g->transform().setPosition(at);
            auto* s = g->AddComponent<Sprite>();
            s->SetSprite(cards, "button");
            s->setColor(color);
            s->sortingOrder = order;
        };
        // Sorting orders 0, 1 and 2 put the house between the cards. Unblended middles must still
        // hide the red card and still be tinted by the blue one, so a solid part drawn out of
        // order would change the picture.
        card("Under", {-60, -30, 0}, {1, 0, 0, 1}, 0);
        card("Over", {50, 20, 0}, {0, 0, 1, 0.5f}, 2);
        auto houses = std::make_shared<SpriteCollection>("houses");
        houses->AddSheet(HouseSheet(bands));
        GameObject* g = scene.CreateObject("House");
        g->transform().setLocalScale({scale, scale, 1});
        g->transform().setRotation(AngleAxis(turn, {0, 0, 1}));
        auto* house = g->AddComponent<Sprite>();
        EXPECT_TRUE(house->SetSprite(houses, "house"));
        house->sortingOrder = 1;
        // The bounds stay 200 x 180 although the bands leave margins out. They also ignore the
        // object's scale and turn, since the same size is expected in every case.
        const Rect2 bounds = house->bounds();
        EXPECT_EQ(bounds.max - bounds.min, Vec2(200, 180)) << "bounds are the whole rectangle";
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
        platform->Render(scene);
        EXPECT_TRUE(platform->ReadPixels(pixels, width, height));
        return pixels;
    }

    static constexpr int kWidth = 320, kHeight = 240;
    test::ArtSetGuard artSet;
    std::unique_ptr<Platform> platform;
    std::string reason;
};

TEST_F(SpriteBandsRenderTest, DrawnInBandsItIsThePictureOfTheWholeRectangle) {
    struct Case {
        const char* name;
        float scale, turn;
    } cases[] = {
        {"at its size", 1, 0},
        {"smaller", 0.6f, 0},
        {"larger", 1.3f, 0},
        {"turned", 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> whole = Frame(false, c.scale, c.turn),
                                        banded = Frame(true, c.scale, c.turn);
        ASSERT_EQ(whole.size(), banded.size());
        // The same texels blended the same way; only where the picture is drawn smaller may the driver
        // round a pixel's blend of its smaller copies a few steps apart across the bands' seams.
        int differ = 0, worst = 0;
        // The comparison runs over single bytes, so one pixel can count more than once in differ.
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const int d = std::abs(int(whole[i]) - int(banded[i]));
            differ += d > 1;
            worst = std::max(worst, d);
        }
        // Two limits work together: no byte may be off by more than 8, and fewer than one in a
        // thousand may be off by more than 1. At four bytes a pixel, 320 x 240 makes 307200 bytes,
        // so up to 306 of them may.
        EXPECT_LE(worst, 8);
        EXPECT_LT(differ, int(whole.size()) / 1000);
    }
}

// A 60 x 60 panel with 20-texel borders (atlas columns and rows 10-69 from the bottom left): see-through
// outside a rounded rectangle, opaque inside it, with a see-through hole in its middle when asked.
std::shared_ptr<SpriteSheet> PanelSheet(bool holeInTheMiddle) {
    // The definition counts its rows from the top: 128 - 58 - 60 = 10 rows remain below the panel,
    // which matches the rows 10 to 69 painted here from the bottom.
    static const char* kDefinition = R"({ "width": 128, "height": 128, "sprites": [
        { "name": "panel", "rect": [10, 58, 60, 60], "size": [60, 60], "borders": [20, 20, 20, 20] } ] })";
    auto texture = std::make_shared<Texture>();
    texture->width = texture->height = 128;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Distance from a central 12 x 12 block, columns and rows 24 to 35 of the panel;
            // inside the block it is 0. Combining both directions below rounds the corners.
            const float dx = std::max({0.0f, 24.0f - float(x - 10), float(x - 10) - 35.0f}),
                        dy = std::max({0.0f, 24.0f - float(y - 10), float(y - 10) - 35.0f});
            // Opaque up to a distance of about 20 and clear from 22 on. Halfway up the left side,
            // column 2 is 22 away and clear, column 3 gets 128, and column 4 is fully opaque. The
            // middle between the borders, 20 to 39, lies well inside.
            int a = int(std::clamp((22.0f - std::hypot(dx, dy)) * 128.0f, 0.0f, 255.0f));
            // Atlas texel (40, 40) is (30, 30) in the panel, within the middle part.
            if (holeInTheMiddle && x == 40 && y == 40) a = 0;
            for (int v : {250 - x, 120 + y, 200, a}) texture->rgba.push_back(std::uint8_t(v));
        }
    std::string error;
    auto sheet = SpriteSheet::Parse(kDefinition, "panel.json", texture, error);
    EXPECT_TRUE(sheet) << error;
    sheet->artSet = ArtSet::Current();
    // For a sprite with borders this also decides opaqueMiddle, which the next test reads.
    sheet->FindBands();
    return sheet;
}

TEST(SpriteBandsTest, ASlicedSpritesMiddleIsOpaqueOnlyWhenAllOfItIs) {
    EXPECT_TRUE(PanelSheet(false)->sprites[0].opaqueMiddle);
    // One clear texel among the middle's 20 x 20 is enough to rule out drawing it unblended.
    EXPECT_FALSE(PanelSheet(true)->sprites[0].opaqueMiddle);
}

TEST_F(SpriteBandsRenderTest, APanelsOpaqueMiddleLaidUnblendedLooksTheSame) {
    auto frame = [&](bool opaqueMiddle) {
        World scene;
        scene.setScreenSize({kWidth, kHeight});
        test::MakeCamera2D(scene, {kWidth, kHeight})->camera()->backgroundColor = {0.6f, 0.85f, 1, 1};
        auto sheet = PanelSheet(false);
        // Overrides what FindBands decided. The texels are the same in both pictures, so the flag
        // is the one thing that differs.
        sheet->sprites[0].opaqueMiddle = opaqueMiddle;
        auto panels = std::make_shared<SpriteCollection>("panels");
        panels->AddSheet(sheet);
        auto* panel = scene.CreateObject("Panel")->AddComponent<SlicedSprite>();
        EXPECT_TRUE(panel->SetSprite(panels, "panel"));
        // With borders of 20 on each side, this size leaves a middle of 210 x 130, enough area for
        // a wrong blend to show.
        panel->setDimensions({250, 170});
        std::vector<std::uint8_t> pixels;
        int width = 0, height = 0;
        platform->Render(scene);
        EXPECT_TRUE(platform->ReadPixels(pixels, width, height));
        return pixels;
    };
    const std::vector<std::uint8_t> blended = frame(false), laid = frame(true);
    ASSERT_EQ(blended.size(), laid.size());
    int worst = 0;
    for (std::size_t i = 0; i < blended.size(); ++i)
        worst = std::max(worst, std::abs(int(blended[i]) - int(laid[i])));
    // Blending a fully opaque texel should give the texel's own colour, so no more than one step
    // of rounding is allowed. This is tighter than the limit of 8 for the house, which is also
    // drawn smaller and turned.
    EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace nf
