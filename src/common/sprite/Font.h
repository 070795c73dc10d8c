// Fonts for text meshes and GUI texts: a TrueType file baked at load into a glyph atlas (white glyphs, the
// coverage in alpha), and the layout of UTF-8 text into glyph quads.
//
// Fonts are assets named after their file in the content folder "fonts/": "Comfortaa-Bold" is
// fonts/Comfortaa-Bold.ttf, which the build copies from the system's font package.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/render/Mesh.h"
#include "common/sprite/Anchor.h"

namespace nf {

// The rounded font the game speaks in.
inline constexpr const char* kDefaultFontName = "Comfortaa-Bold";

// Code points of UTF-8 text; malformed bytes become U+FFFD, one per bad byte.
std::u32string DecodeUtf8(std::string_view text);

struct Glyph {
    char32_t codepoint = 0;
    // The glyph's box relative to the pen on the baseline, y up, in baked pixels.
    Vec2 quadMin{0, 0}, quadMax{0, 0};
    Vec2 uvMin{0, 0}, uvMax{0, 0};
    float advance = 0;  // baked pixels
};

class Font {
  public:
    // Reads and bakes a TrueType file; null with `error` naming the file when it cannot.
    static std::shared_ptr<Font> LoadFile(const std::string& path, std::string& error, float bakeHeight = 64);
    static std::shared_ptr<Font> FromMemory(std::vector<unsigned char> ttf, const std::string& name,
                                            std::string& error, float bakeHeight = 64);
    ~Font();

    const std::string& name() const { return name_; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // Baked pixels from the top of the highest glyph to the bottom of the lowest (ascent - descent).
    float bakeHeight() const { return bakeHeight_; }
    float ascent() const { return ascent_; }    // above the baseline, baked pixels
    float descent() const { return descent_; }  // below it, negative
    float lineGap() const { return lineGap_; }

    // The glyph of a code point; characters the font lacks show as '?'; null for neither.
    const Glyph* Find(char32_t c) const;
    bool Has(char32_t c) const { return glyphs_.count(c) != 0; }
    // Extra advance between two glyphs, baked pixels.
    float Kerning(char32_t a, char32_t b) const;

  private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string name_;
    std::shared_ptr<Texture> texture_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    float bakeHeight_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

// Starts loading the default font on the loading-ahead worker (glyphs baked, queued for the GPU), so the
// first screen that writes does not bake it in its first frame.
void LoadDefaultFontAhead();

// The font a text component draws with: its own when it names one, otherwise the game's default, loaded
// once into `cache`; a missing default is logged once (naming `owner`) and gives null.
const Font* FontOrDefault(const std::shared_ptr<Font>& chosen, std::shared_ptr<Font>& cache, bool& reported,
                          const std::string& owner);

// Text laid out at a size (units from the top of the highest glyph to the bottom of the lowest, the
// font's ascent minus descent) around an anchor: Upper/Middle/Lower puts the top, middle or bottom of the
// block at y = 0; Left/Center/Right aligns every line's start, middle or end at x = 0.
struct TextLayout {
    struct Quad {
        char32_t codepoint;
        Vec2 min, max;  // units
        Vec2 uvMin, uvMax;
    };
    std::vector<Quad> quads;        // visible glyphs only (spaces take room but draw nothing)
    std::vector<float> lineWidths;  // units, one per line
    Rect2 block;                    // the lines' box: widest line by the lines' height
    float lineHeight = 0;           // baseline to baseline, units
};

TextLayout LayoutText(const Font& font, std::string_view utf8, float size, Anchor anchor,
                      float lineSpacing = 1);
// The advance width of the widest line of the text, units.
float MeasureText(const Font& font, std::string_view utf8, float size);

}  // namespace nf
