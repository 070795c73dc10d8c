/*
 * Bakes a TrueType font into one glyph atlas and turns UTF-8 text into positioned quads that
 * sample it. FromMemory does the baking: it picks the code points, packs and draws them, then
 * stores each glyph's box, texture rectangle and advance in baked pixels. LayoutText and
 * MeasureText decode the text, split it into lines and walk a pen along each, scaling baked pixels
 * by size / bakeHeight. The loader registered near the end connects fonts to the asset system, and
 * FontOrDefault goes through it for components that name no font.
 */
#include "common/sprite/Font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include "common/core/Assets.h"
#include "common/core/Log.h"

namespace nf {

// A good sequence advances by its whole length, a bad one by a single byte, so decoding picks up
// again at the next byte and later valid text survives.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // The lead byte's high bits give the number of continuation bytes; a stray continuation
        // byte gets -1. For E2 82 AC, extra is 2 and the mask 0x3F >> 2 leaves 2; adding six bits
        // twice gives 0x82, then 0x20AC, the euro.
        int extra = (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        // The last continuation byte must lie inside the text, so a sequence cut off at the end is
        // malformed and the loop below never reads past it.
        bool ok = extra > 0 && i + std::size_t(extra) < text.size();
        char32_t c = ok ? char32_t(b & (0x3F >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            auto cont = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not characters either.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Testing !ok first matters: extra may be -1 here, which must not index kMin. C0 80
        // decodes to 0, below the 0x80 a two-byte form must reach, so it is refused and yields two
        // U+FFFD, one for each byte.
        if (!ok || c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(extra) + 1;
    }
    return out;
}

// info points into ttf rather than copying it, so the bytes must stay alive and unmoved as long as
// the font does: Kerning still reads them after baking.
struct Font::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    float scale = 1;
};

// Defined here, where Impl is complete, because unique_ptr cannot delete an incomplete type.
Font::~Font() = default;

std::shared_ptr<Font> Font::LoadFile(const std::string& path, std::string& error, float bakeHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return nullptr;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromMemory(std::move(bytes), path, error, bakeHeight);
}

std::shared_ptr<Font> Font::FromMemory(std::vector<unsigned char> ttf, const std::string& name,
                                       std::string& error, float bakeHeight) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Font> font(new Font());
    font->name_ = name;
    font->impl_ = std::make_unique<Impl>();
    Impl& im = *font->impl_;
    // The bytes move to their final place before stbtt_InitFont records their address.
    im.ttf = std::move(ttf);
    int offset = im.ttf.size() >= 12 ? stbtt_GetFontOffsetForIndex(im.ttf.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&im.info, im.ttf.data(), offset)) {
        error = name + ": not a TrueType font";
        return nullptr;
    }
    // The scale makes ascent minus descent equal bakeHeight. With 800 and -200 font units and a
    // height of 64 it is 0.064, giving an ascent of 51.2 and a descent of -12.8.
    im.scale = stbtt_ScaleForPixelHeight(&im.info, bakeHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&im.info, &ascent, &descent, &gap);
    font->bakeHeight_ = bakeHeight;
    font->ascent_ = float(ascent) * im.scale;
    font->descent_ = float(descent) * im.scale;
    font->lineGap_ = float(gap) * im.scale;

    // Latin with its accents, typographic quotes and dashes, the ellipsis and the euro: what the game's
    // texts and the names children type are written in.
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x20, 0x7E}, {0xA0, 0xFF}, {0x100, 0x17F}, {0x2010, 0x2027}, {0x20AC, 0x20AC}};
    // Glyph index 0 means the font lacks the character. Those are left out, so that Find falls
    // back to '?' instead of finding an empty box.
    std::vector<int> codepoints;
    for (auto [from, to] : kRanges)
        for (char32_t c = from; c <= to; ++c)
            if (c == ' ' || stbtt_FindGlyphIndex(&im.info, int(c)) != 0) codepoints.push_back(int(c));

    // packed and rects run parallel to codepoints: entry i of each belongs to the same character,
    // which the glyph loop at the end depends on.
    std::vector<stbtt_packedchar> packed(codepoints.size());
    std::vector<stbrp_rect> rects(codepoints.size());
    std::vector<unsigned char> bitmap;
    int width = 0, height = 0;
    bool done = false;
    // Tries 256x128, 256x256, 512x256, 512x512 and so on up to 4096x4096, and stops at the first
    // that holds every glyph.
    for (int side = 256; side <= 4096 && !done; side *= 2) {
        for (int wide = 1; wide >= 0 && !done; --wide) {
            width = side;
            height = wide ? side / 2 : side;
            bitmap.assign(std::size_t(width) * std::size_t(height), 0);
            stbtt_pack_context pc;
            // The 2 is the gap in pixels between glyphs, which keeps filtering at a glyph's edge
            // from picking up its neighbour.
            if (!stbtt_PackBegin(&pc, bitmap.data(), width, height, 0, 2, nullptr)) continue;
            stbtt_pack_range range{};
            range.font_size = bakeHeight;
            range.array_of_unicode_codepoints = codepoints.data();
            range.num_chars = int(codepoints.size());
            range.chardata_for_range = packed.data();
            // Glyphs are drawn only into an atlas they all fit: drawing them into every smaller one tried
            // first cost more than the drawing that is kept.
            const int count = stbtt_PackFontRangesGatherRects(&pc, &im.info, &range, 1, rects.data());
            stbtt_PackFontRangesPackRects(&pc, rects.data(), count);
            if (std::all_of(rects.begin(), rects.begin() + count,
                            [](const stbrp_rect& r) { return r.was_packed; }))
                done = stbtt_PackFontRangesRenderIntoRects(&pc, &im.info, &range, 1, rects.data()) != 0;
            stbtt_PackEnd(&pc);
        }
    }
    if (!done) {
        error = name + ": the glyphs do not fit into a 4096-pixel atlas";
        return nullptr;
    }

    auto texture = std::make_shared<Texture>();
    texture->name = name + " glyphs";
    texture->width = width;
    texture->height = height;
    // White glyphs with their coverage as alpha; rows turned over so that v = 0 is the bottom. Only the
    // coverage is kept (a quarter of the picture): the picture itself goes once the GPU has it, and is
    // made again from the coverage should it be wanted again (a new GL context).
    auto coverage = std::make_shared<const std::vector<unsigned char>>(std::move(bitmap));
    // The lambda shares ownership of the coverage, so the buffer lives as long as the texture can
    // be remade, and copying the lambda does not copy the pixels.
    texture->remake = [coverage, width, height] {
        std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* px = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                px[0] = px[1] = px[2] = 255;
                px[3] = (*coverage)[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)];
            }
        return rgba;
    };
    texture->rgba = texture->remake();
    texture->keepPixels = false;
    font->texture_ = texture;
    // When loading ahead, the mip levels are made and the upload queued now, so this work does not
    // fall in the frame that first draws the text.
    if (IsLoadingAhead()) {
        texture->MakeMipLevels();
        QueueUploadAhead(texture);
    }

    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        Glyph g;
        g.codepoint = char32_t(codepoints[i]);
        // stb_truetype measures y downwards from the baseline, so the signs flip and top and
        // bottom swap: yoff -40 and yoff2 2 become a box from -2 to 40.
        g.quadMin = {p.xoff, -p.yoff2};
        g.quadMax = {p.xoff2, -p.yoff};
        // v is turned over to match the flipped rows. In an atlas 512 high, a glyph in bitmap rows
        // 0 to 64 gets v from 0.875 to 1.
        g.uvMin = {float(p.x0) / float(width), 1.0f - float(p.y1) / float(height)};
        g.uvMax = {float(p.x1) / float(width), 1.0f - float(p.y0) / float(height)};
        g.advance = p.xadvance;
        font->glyphs_.emplace(g.codepoint, g);
    }
    return font;
}

const Glyph* Font::Find(char32_t c) const {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return &it->second;
    if (auto it = glyphs_.find(U'?'); it != glyphs_.end()) return &it->second;
    return nullptr;
}

// The table's value is in font units, hence the scale; a negative result pulls the pair together.
float Font::Kerning(char32_t a, char32_t b) const {
    return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b))) * impl_->scale;
}

namespace {

// Splits decoded text into lines at "\n" (a "\r" before it is dropped).
std::vector<std::u32string> SplitLines(const std::u32string& text) {
    // Starting with one line means the result is never empty, which LayoutText needs for
    // lines.size() - 1. "a\n" gives two lines, the second empty.
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c == U'\t' ? U' ' : c);
    }
    return lines;
}

// Lays out one line from pen x = 0 on baseline y = 0; returns its advance width in units.
float LayoutLine(const Font& font, const std::u32string& line, float k, std::vector<TextLayout::Quad>* out) {
    float pen = 0;
    char32_t previous = 0;
    for (char32_t c : line) {
        const Glyph* g = font.Find(c);
        if (!g) continue;
        // Kerning uses the code points of the glyphs actually drawn, so a replaced character is
        // kerned as '?'. The first glyph has no predecessor and gets none.
        if (previous) pen += font.Kerning(previous, g->codepoint) * k;
        if (out && g->quadMax.x > g->quadMin.x && g->quadMax.y > g->quadMin.y)
            out->push_back({g->codepoint, Vec2(pen, 0) + g->quadMin * k, Vec2(pen, 0) + g->quadMax * k,
                            g->uvMin, g->uvMax});
        pen += g->advance * k;
        previous = g->codepoint;
    }
    // The width is the sum of advances and kerning, so trailing spaces count towards it and thus
    // towards alignment.
    return pen;
}

}  // namespace

TextLayout LayoutText(const Font& font, std::string_view utf8, float size, Anchor anchor, float lineSpacing) {
    TextLayout layout;
    // Guards the division below; a size of zero or less gives an empty layout with a line height
    // of 0.
    if (font.bakeHeight() <= 0 || size <= 0) return layout;
    const float k = size / font.bakeHeight();
    layout.lineHeight = (font.ascent() - font.descent() + font.lineGap()) * k * lineSpacing;
    if (utf8.empty()) return layout;

    std::vector<std::u32string> lines = SplitLines(DecodeUtf8(utf8));
    const float glyphsHeight = (font.ascent() - font.descent()) * k;
    // The last line adds its glyph height rather than a full line height: three lines with a line
    // height of 40 and glyphs 32 high make 2 * 40 + 32 = 112.
    const float height = float(lines.size() - 1) * layout.lineHeight + glyphsHeight;
    const Vec2 f = AnchorFraction(anchor);
    const float top = height * (1.0f - f.y);

    float widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<TextLayout::Quad> quads;
        float width = LayoutLine(font, lines[i], k, &quads);
        // Each line is aligned by its own width, and its baseline lies one ascent below its top.
        // For a block 112 high centred vertically, top is 56; with a scaled ascent of 25.6 and
        // line height 40, the second baseline is at 56 - 25.6 - 40 = -9.6.
        Vec2 offset(-f.x * width, top - font.ascent() * k - float(i) * layout.lineHeight);
        for (auto& q : quads) {
            q.min += offset;
            q.max += offset;
            layout.quads.push_back(q);
        }
        layout.lineWidths.push_back(width);
        widest = std::max(widest, width);
    }
    layout.block = {Vec2(-f.x * widest, top - height), Vec2((1.0f - f.x) * widest, top)};
    return layout;
}

// Runs the same pen walk as LayoutText without collecting quads, so both agree on widths.
float MeasureText(const Font& font, std::string_view utf8, float size) {
    if (font.bakeHeight() <= 0 || size <= 0) return 0;
    float widest = 0;
    for (auto& line : SplitLines(DecodeUtf8(utf8)))
        widest = std::max(widest, LayoutLine(font, line, size / font.bakeHeight(), nullptr));
    return widest;
}

namespace {
// "Comfortaa-Bold" is fonts/Comfortaa-Bold.ttf in the content folders.
const bool kFontLoader = [] {
    // Registration happens during static initialization; the bool exists to give that code a place
    // to run.
    RegisterAssetLoader<Font>([](const std::string& name, std::string& error) -> std::shared_ptr<Font> {
        std::string relative = "fonts/" + name;
        // A name that already ends in ".ttf" is kept as it is; the comparison is case-sensitive.
        if (relative.size() < 4 || relative.substr(relative.size() - 4) != ".ttf") relative += ".ttf";
        std::string file = FindContentFile(relative);
        if (file.empty()) {
            error = "no " + relative + " in the content folders";
            return nullptr;
        }
        return Font::LoadFile(file, error);
    });
    AllowLoadingAhead(typeid(Font));
    return true;
}();
}  // namespace

void LoadDefaultFontAhead() { LoadAssetAhead(typeid(Font), kDefaultFontName); }

// The raw pointer is kept alive by chosen or cache, so the caller must hold on to whichever
// supplied it.
const Font* FontOrDefault(const std::shared_ptr<Font>& chosen, std::shared_ptr<Font>& cache, bool& reported,
                          const std::string& owner) {
    if (chosen) return chosen.get();
    // Once a failure is reported, later calls return null without trying to load again.
    if (!cache && !reported) {
        // Every screen writes in it: kept for the whole run rather than baked again (5 ms of a new scene's
        // first frame) each time a scene change releases what the old scene used.
        static std::shared_ptr<Font> kept;
        std::string error;
        cache = kept ? kept : LoadAsset<Font>(kDefaultFontName, &error);
        // A failed load leaves kept null, so another caller with its own flag tries again.
        if (!kept) kept = cache;
        if (!cache) {
            reported = true;
            log::Error(owner + ": " + error);
        }
    }
    return cache.get();
}

}  // namespace nf
