/*
 * Tests text from bytes to mesh: UTF-8 is decoded to code points, the font gives each one a glyph,
 * the layout places the glyphs as quads, and TextMesh turns them into vertices. Expected sizes are
 * computed from the font's own metrics, so the tests hold for another font that has the same
 * characters. Those metrics are in baked size and are multiplied by size / bakeHeight to get drawn
 * units. The layout tests share one loaded font, and the last tests cover how long fonts live and
 * how load errors read.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "common/sprite/Font.h"
#include "common/sprite/TextMesh.h"

namespace nf {
namespace {

// Decoding puts one U+FFFD for each byte it cannot use and goes on with the next byte, so the "("
// after a broken lead byte survives and the three bytes of a surrogate give three marks. For a
// good pair, C3 A9 gives 3 * 64 + 41 = 233, which is E9.
TEST(Utf8Test, DecodesCharactersAndMarksBrokenBytes) {
    struct Case {
        // Some literals are split because a hex escape takes in all the hex digits that follow it:
        // "\xBCber" would swallow the "be" as part of the number.
        const char* text;
        std::u32string expected;
    } cases[] = {
        {"Level 1", U"Level 1"},
        {"caf\xC3\xA9", U"caf\u00E9"},  // é, two bytes
        {"\xC3\xBC"
         "ber",
         U"\u00FCber"},  // ü
        {"\xE2\x82\xAC"
         "5",
         U"\u20AC"
         "5"},                                    // €, three bytes
        {"\xF0\x9F\x99\x82", U"\U0001F642"},      // four bytes
        {"a\xC3", U"a\uFFFD"},                    // cut short at the end
        {"\xC3(", U"\uFFFD("},                    // not followed by a continuation byte
        {"\x80x", U"\uFFFDx"},                    // a stray continuation byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.text), c.expected) << c.text;
}

class TextLayoutTest : public ::testing::Test {
  protected:
    // Runs once before the fixture's tests, so the font is loaded a single time; it is static
    // because no fixture object exists yet.
    static void SetUpTestSuite() {
        std::string error;
        font = LoadAsset<Font>(kDefaultFontName, &error);
        ASSERT_TRUE(font) << error;
    }
    static inline std::shared_ptr<Font> font;
    // Advance of one glyph at `size`.
    float Advance(char32_t c, float size) const { return font->Find(c)->advance * size / font->bakeHeight(); }
};

TEST_F(TextLayoutTest, WidthIsTheSumOfAdvancesAndKerning) {
    const float size = 40;
    // Scales baked metrics to the drawn size; kerning needs it too, or it would count at the baked
    // size.
    const float k = size / font->bakeHeight();
    float expected = Advance('T', size) + font->Kerning('T', 'o') * k + Advance('o', size);
    EXPECT_FLOAT_EQ(MeasureText(*font, "To", size), expected);
    // Twice the size, twice the width.
    EXPECT_FLOAT_EQ(MeasureText(*font, "To", 2 * size), 2 * expected);
    EXPECT_FLOAT_EQ(MeasureText(*font, "", size), 0);
    // Spaces take room but draw nothing.
    TextLayout spaced = LayoutText(*font, "a b", size, Anchor::LowerLeft);
    EXPECT_EQ(spaced.quads.size(), 2u);
    // The space has no quad, so its width can be seen in the line width alone.
    EXPECT_GT(spaced.lineWidths[0], MeasureText(*font, "ab", size));
}

TEST_F(TextLayoutTest, AccentedLettersHaveTheirOwnGlyphs) {
    // Checked first, because a missing letter would be laid out as a question mark and fail less
    // clearly below.
    ASSERT_TRUE(font->Has(U'\u00E9'));
    ASSERT_TRUE(font->Has(U'\u00FC'));
    TextLayout t = LayoutText(*font, "\xC3\xA9\xC3\xBC", 32, Anchor::LowerLeft);  // "éü"
    ASSERT_EQ(t.quads.size(), 2u);
    EXPECT_EQ(t.quads[0].codepoint, U'\u00E9');
    EXPECT_EQ(t.quads[1].codepoint, U'\u00FC');
    // A different place in the atlas shows that the accented letter is not drawn with the plain
    // "e".
    EXPECT_NE(t.quads[0].uvMin, font->Find(U'e')->uvMin);
    // A character the font lacks shows as a question mark.
    TextLayout missing = LayoutText(*font, "\xE2\x98\x83", 32, Anchor::LowerLeft);  // a snowman
    ASSERT_EQ(missing.quads.size(), 1u);
    // Three bytes make one character, so there is one replacement quad and not three.
    EXPECT_EQ(missing.quads[0].codepoint, U'?');
}

TEST_F(TextLayoutTest, AnchorsPlaceTheBlockAroundTheOrigin) {
    const float size = 30;
    const float width = MeasureText(*font, "Stars", size);
    // Descent is subtracted because it is negative below the baseline. The height comes from the
    // font and not from the letters, so a word without descenders is anchored like any other.
    const float height = (font->ascent() - font->descent()) * size / font->bakeHeight();
    struct Case {
        Anchor anchor;
        Vec2 min;  // where the block's lower left corner lands
    } cases[] = {
        {Anchor::UpperLeft, {0, -height}},
        {Anchor::UpperCenter, {-width / 2, -height}},
        {Anchor::UpperRight, {-width, -height}},
        {Anchor::MiddleLeft, {0, -height / 2}},
        {Anchor::MiddleCenter, {-width / 2, -height / 2}},
        {Anchor::MiddleRight, {-width, -height / 2}},
        {Anchor::LowerLeft, {0, 0}},
        {Anchor::LowerCenter, {-width / 2, 0}},
        {Anchor::LowerRight, {-width, 0}},
    };
    // The anchor names the point of the block that sits on the origin. For a block 60 wide and 20
    // high, MiddleRight puts the lower left corner at (-60, -10).
    for (const Case& c : cases) {
        TextLayout t = LayoutText(*font, "Stars", size, c.anchor);
        EXPECT_NEAR(t.block.min.x, c.min.x, 1e-3) << int(c.anchor);
        EXPECT_NEAR(t.block.min.y, c.min.y, 1e-3) << int(c.anchor);
        EXPECT_NEAR(t.block.size().x, width, 1e-3);
        EXPECT_NEAR(t.block.size().y, height, 1e-3);
    }
}

TEST_F(TextLayoutTest, LineBreaksStackLinesAndAlignEachOne) {
    const float size = 24;
    // The "\r\n" has to act as one break and add no width: there are two lines, and the first is
    // as wide as its text alone.
    TextLayout t = LayoutText(*font, "Well done!\r\nGo", size, Anchor::UpperRight, 1.5f);
    ASSERT_EQ(t.lineWidths.size(), 2u);
    EXPECT_FLOAT_EQ(t.lineWidths[0], MeasureText(*font, "Well done!", size));
    EXPECT_FLOAT_EQ(t.lineWidths[1], MeasureText(*font, "Go", size));
    const float k = size / font->bakeHeight();
    EXPECT_FLOAT_EQ(t.lineHeight, (font->ascent() - font->descent() + font->lineGap()) * k * 1.5f);
    // The spacing factor works between lines and not below the last. With ascent 30, descent -10,
    // gap 4 and k 0.5, the line height is 44 * 0.5 * 1.5 = 33 and the block is 33 + 20 = 53 high.
    EXPECT_NEAR(t.block.size().y, t.lineHeight + (font->ascent() - font->descent()) * k, 1e-3);
    // Right aligned: both lines end at x = 0; "G" starts one line lower than "W".
    const TextLayout::Quad& w = t.quads.front();
    // "Go" gives the last two quads, so counting from the end finds the "G" whatever the first
    // line holds.
    const TextLayout::Quad& g = t.quads[t.quads.size() - 2];
    ASSERT_EQ(w.codepoint, U'W');
    ASSERT_EQ(g.codepoint, U'G');
    // A quad starts at the glyph's ink, not at the pen. Taking away quadMin gives the pen
    // position, which for a right aligned line is minus its width.
    EXPECT_NEAR(w.min.x - font->Find('W')->quadMin.x * k, -t.lineWidths[0], 1e-3);
    EXPECT_NEAR(g.min.x - font->Find('G')->quadMin.x * k, -t.lineWidths[1], 1e-3);
    // The same step in y leaves the two baselines, so the different shapes of "W" and "G" do not
    // matter.
    EXPECT_NEAR((w.min.y - font->Find('W')->quadMin.y * k) - (g.min.y - font->Find('G')->quadMin.y * k),
                t.lineHeight, 1e-3);
}

TEST_F(TextLayoutTest, TextMeshesFollowTheirText) {
    World w;
    auto* t = w.CreateObject("Time")->AddComponent<TextMesh>();
    t->text = "1:05";
    t->size = 48;
    // The text and size above are plain fields; mesh() picks up their values when it is called.
    const Mesh* m = t->mesh();
    EXPECT_EQ(m->positions.size(), 4u * 4u);
    EXPECT_EQ(t->materials[0]->texture, font->texture());
    // Copied as a number, because the pointer refers to the component's live mesh.
    std::uint64_t version = m->version;
    EXPECT_EQ(t->mesh()->version, version) << "unchanged text is not rebuilt";
    t->SetText("12:05");
    EXPECT_EQ(t->mesh()->positions.size(), 5u * 4u);
    EXPECT_NEAR(t->bounds().size().x, MeasureText(*font, "12:05", 48), 1e-3);
    t->setColor({1, 0.8f, 0.2f, 1});
    EXPECT_EQ(t->materials[0]->color, Color(1, 0.8f, 0.2f, 1));
}

// A scene change releases what the old scene used; the game's own font is not baked again for the next.
TEST(FontTest, TheGameFontOutlivesSceneChanges) {
    std::uint64_t baked = 0;  // the glyph atlas's number: a font baked again has a new one
    {
        World w;
        auto* t = w.CreateObject("Title")->AddComponent<TextMesh>();
        t->text = "Play";
        ASSERT_NE(t->usedFont(), nullptr);
        // Keeps the number and not a pointer, since a newly baked font could land at the old
        // address. The world ends with this block, so its text no longer holds the font when
        // unused assets are released.
        baked = t->usedFont()->texture()->resourceId.value();
    }
    ReleaseUnusedAssets();
    World next;
    auto* t = next.CreateObject("Timer")->AddComponent<TextMesh>();
    t->text = "0:00";
    ASSERT_NE(t->usedFont(), nullptr);
    EXPECT_EQ(t->usedFont()->texture()->resourceId.value(), baked);
}

TEST(FontTest, BadFilesAreReportedByName) {
    std::string error;
    EXPECT_EQ(Font::LoadFile("/nonexistent/Round.ttf", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/Round.ttf"), std::string::npos);
    // The bytes are plain text, and the name passed with them serves to label the error.
    EXPECT_EQ(
        Font::FromMemory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!'}, "fake.ttf", error),
        nullptr);
    EXPECT_NE(error.find("fake.ttf: not a TrueType font"), std::string::npos);
    EXPECT_EQ(LoadAsset<Font>("NoSuchFont", &error), nullptr);
    // The asset name is turned into a path under fonts/, and the message gives that path.
    EXPECT_NE(error.find("fonts/NoSuchFont.ttf"), std::string::npos);
}

}  // namespace
}  // namespace nf
