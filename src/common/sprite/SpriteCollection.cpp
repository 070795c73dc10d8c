/*
 * Reads sprite atlases, each a JSON definition with a picture, and finds the part of the picture
 * that belongs to a sprite name. The text goes through ParseJson and SheetFromJson, which checks
 * each entry and turns pixel rectangles into texture coordinates; LoadFile then adds the picture
 * and has FindBands search its alpha for parts that can be skipped or drawn unblended. A
 * SpriteCollection holds a sheet for each art set, read when first asked for, and falls back on
 * the other set when the current one has none. It remembers what it tried, so a missing file is
 * not looked for at every draw.
 */
#include "common/sprite/SpriteCollection.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/core/Assets.h"
#include "common/core/FieldCodec.h"
#include "common/core/Log.h"
#include "common/sprite/ArtSet.h"

namespace nf {

namespace {

using nlohmann::json;

// Thrown by the checks below and caught in SheetFromJson, which puts the file name in front and
// hands the text back as an error. It must not be thrown from code outside that try block.
struct ParseError {
    std::string what;
};

float Number(const json& j, const std::string& where) {
    // The value is tested as a double, before it is narrowed to float. The limit of 1e9 also keeps
    // later sums and conversions to int within range.
    if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 1e9)
        throw ParseError{where + ": expected a number, got " + Brief(j)};
    return j.get<float>();
}

// The count has to match exactly, so callers can index the result without checking it again. The
// shape text appears in the error message alone.
std::vector<float> Numbers(const json& j, std::size_t count, const std::string& where, const char* shape) {
    if (!j.is_array() || j.size() != count)
        throw ParseError{where + ": expected " + shape + ", got " + Brief(j)};
    std::vector<float> out;
    for (auto& v : j) out.push_back(Number(v, where));
    return out;
}

int PositiveInt(const json& doc, const char* key) {
    auto it = doc.find(key);
    long long size = 0;
    if (it == doc.end() || !IntegerInRange(*it, 1, 1 << 16, size))
        throw ParseError{std::string(key) + ": expected the atlas size in pixels"};
    return int(size);
}

}  // namespace

int SpriteSheet::IndexOf(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

// The pointer goes into the sprites vector, so it holds only until that vector grows or the sheet
// is destroyed.
const SpriteDefinition* SpriteSheet::Find(const std::string& name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : &sprites[std::size_t(i)];
}

// Has to run after each change to the sprites or their names, as lookups go through the index
// alone. Of two sprites with the same name the first is kept, since emplace does not replace an
// entry.
void SpriteSheet::Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < sprites.size(); ++i) index_.emplace(sprites[i].name, int(i));
}

namespace {

// The sheet a parsed definition describes, against an atlas of the given size.
std::shared_ptr<SpriteSheet> SheetFromJson(const json& doc, const std::string& file, int width, int height,
                                           std::string& error) {
    auto sheet = std::make_shared<SpriteSheet>();
    try {
        if (!doc.is_object()) throw ParseError{"expected an object with \"sprites\""};
        if (auto it = doc.find("collection"); it != doc.end() && it->is_string()) sheet->collection = *it;
        if (auto it = doc.find("artSet"); it != doc.end() && it->is_string()) sheet->artSet = *it;
        // Read before the sprites, because an entry without a size of its own divides by it.
        if (auto it = doc.find("texelsPerUnit"); it != doc.end()) {
            sheet->texelsPerUnit = Number(*it, "texelsPerUnit");
            if (sheet->texelsPerUnit <= 0) throw ParseError{"texelsPerUnit: must be above 0"};
        }
        // A size passed in by the caller wins; 0 means the definition has to give it. Both are
        // needed before the loop, where each rectangle is checked against them.
        if (width <= 0) width = PositiveInt(doc, "width");
        if (height <= 0) height = PositiveInt(doc, "height");
        auto list = doc.find("sprites");
        if (list == doc.end() || !list->is_array()) throw ParseError{"sprites: expected a list"};
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& s = (*list)[i];
            std::string where = "sprite " + std::to_string(i);
            if (!s.is_object()) throw ParseError{where + ": expected an object"};
            SpriteDefinition d;
            auto name = s.find("name");
            if (name == s.end() || !name->is_string() || name->get<std::string>().empty())
                throw ParseError{where + ": name: expected a text"};
            d.name = *name;
            where += " \"" + d.name + "\"";
            // A duplicate has to be refused here: Reindex would silently keep the first, and the
            // second could not be reached by name.
            for (const SpriteDefinition& other : sheet->sprites)
                if (other.name == d.name) throw ParseError{where + ": a second sprite of that name"};
            auto rect = s.find("rect");
            if (rect == s.end()) throw ParseError{where + ": rect: missing"};
            auto r = Numbers(*rect, 4, where + ": rect", "[x, y, width, height]");
            if (r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 || r[0] + r[2] > float(width) ||
                r[1] + r[3] > float(height))
                throw ParseError{where + ": rect: outside the " + std::to_string(width) + "x" +
                                 std::to_string(height) + " atlas"};
            // The definition counts y from the top of the atlas, while pixelRect and the texture
            // coordinates count from the bottom. In an atlas 1000 high, a rectangle at y = 100
            // with height 50 gets bottom = 850, and its v runs from 0.85 to 0.9.
            float bottom = float(height) - r[1] - r[3];
            d.pixelRect = {r[0], bottom, r[2], r[3]};
            d.uvMin = {r[0] / float(width), bottom / float(height)};
            d.uvMax = {(r[0] + r[2]) / float(width), (bottom + r[3]) / float(height)};
            if (auto size = s.find("size"); size != s.end()) {
                auto v = Numbers(*size, 2, where + ": size", "[width, height]");
                if (v[0] <= 0 || v[1] <= 0) throw ParseError{where + ": size: must be above 0"};
                d.size = {v[0], v[1]};
            } else {
                // At 2 texels per unit, a rectangle of 256 by 128 texels measures 128 by 64 units.
                d.size = Vec2(r[2], r[3]) / sheet->texelsPerUnit;
            }
            if (auto pivot = s.find("pivot"); pivot != s.end()) {
                auto v = Numbers(*pivot, 2, where + ": pivot", "[x, y]");
                d.pivot = {v[0], v[1]};
            }
            if (auto borders = s.find("borders"); borders != s.end()) {
                auto v = Numbers(*borders, 4, where + ": borders", "[left, bottom, right, top]");
                for (float b : v)
                    if (b < 0) throw ParseError{where + ": borders: must not be negative"};
                // Borders are in units, not texels, so they are compared with the size settled
                // above. Borders that exactly fill the sprite are allowed and leave a middle of no
                // width.
                if (v[0] + v[2] > d.size.x || v[1] + v[3] > d.size.y)
                    throw ParseError{where + ": borders: wider than the sprite"};
                // Having the field is what makes a sprite sliced, even when all four borders are
                // 0.
                d.sliced = true;
                d.borders = {v[0], v[1], v[2], v[3]};
            }
            sheet->sprites.push_back(std::move(d));
        }
    } catch (const ParseError& e) {
        error = file + ": " + e.what;
        return nullptr;
    }
    sheet->Reindex();
    return sheet;
}

// Bands of this many rows of texels; a sprite smaller than kBandedFrom texels is drawn whole (a few more
// triangles would save next to nothing). Texels this near a band's edges are sampled with it (a pixel's
// picture is blended from texels about it, and more of them where it is drawn smaller).
constexpr int kBandRows = 16;
// This is an area, not a side length: a strip of 512 by 32 texels has 16384 and is banded too.
constexpr int kBandedFrom = 128 * 128;
constexpr int kSampledBeside = 4;

// The rectangle has to lie inside an atlas whose pixels are all in memory, as alpha() reads
// without a check; FindBands sees to both. Rows count up from the rectangle's bottom, and the
// bands returned are in texels relative to its lower left corner.
std::vector<SpriteBand> BandsOf(const Texture& atlas, int left, int bottom, int w, int h) {
    std::vector<SpriteBand> bands;
    auto alpha = [&](int x, int y) {
        return atlas
            .rgba[(std::size_t(bottom + y) * std::size_t(atlas.width) + std::size_t(left + x)) * 4 + 3];
    };
    // One flag for each column: 1 while every row looked at so far is fully opaque there. It is
    // set afresh for each band.
    std::vector<char> solid(static_cast<std::size_t>(w), 1);
    for (int y0 = 0; y0 < h; y0 += kBandRows) {
        const int y1 = std::min(h, y0 + kBandRows);
        // The rows looked at reach past the band, within the sprite: the band from 16 to 32 is
        // judged by rows 12 to 36. Otherwise a see-through texel just outside could be blended
        // into an edge taken for opaque.
        const int from = std::max(0, y0 - kSampledBeside), to = std::min(h, y1 + kSampledBeside);
        int shownFrom = w, shownTo = -1;
        std::fill(solid.begin(), solid.end(), 1);
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t a = alpha(x, y);
                if (a > 0) shownFrom = std::min(shownFrom, x), shownTo = std::max(shownTo, x);
                if (a < 255) solid[std::size_t(x)] = 0;
            }
        if (shownTo < 0) continue;  // nothing of it shows
        SpriteBand band;
        band.y0 = float(y0);
        band.y1 = float(y1);
        // The visible columns are widened by the sampled margin and cut off at the sprite's sides.
        // With columns 10 to 99 showing in a sprite 200 wide, the band runs from 6 to 104.
        band.x0 = float(std::max(0, shownFrom - kSampledBeside));
        band.x1 = float(std::min(w, shownTo + 1 + kSampledBeside));
        // The longest run of opaque columns, less the texels sampled beside its ends.
        int bestFrom = 0, bestTo = 0;
        for (int x = 0; x < w;) {
            if (!solid[std::size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && solid[std::size_t(end)]) ++end;
            // Runs are half open, and of two equally long ones the first is kept. Opaque columns
            // 10 to 99 give bestFrom = 10 and bestTo = 100, hence a solid part from 14 to 96.
            if (end - x > bestTo - bestFrom) bestFrom = x, bestTo = end;
            x = end;
        }
        // Texels beyond the sprite's rectangle are the atlas's see-through gaps: a band that samples
        // them has no solid middle.
        const bool edge = y0 - kSampledBeside < 0 || y1 + kSampledBeside > h;
        // A run of 8 columns or fewer would have nothing left once both ends are trimmed. At h =
        // 130 the bands 0 to 16, 112 to 128 and 128 to 130 all count as edge ones, because 128 + 4
        // is already past 130.
        if (!edge && bestTo - bestFrom > 2 * kSampledBeside) {
            band.solid0 = float(bestFrom + kSampledBeside);
            band.solid1 = float(bestTo - kSampledBeside);
        }
        bands.push_back(band);
    }
    return bands;
}

// Whether a sliced sprite's middle, and the texels sampled beside it, are all opaque (and inside the
// sprite: beyond it lie the atlas's see-through gaps).
bool MiddleIsOpaque(const Texture& atlas, const SpriteDefinition& d) {
    if (d.size.x <= 0 || d.size.y <= 0) return false;
    // Borders are in units and the alpha is in texels. With 200 texels for 100 units, a left
    // border of 10 units is 20 texels, so the check starts 16 texels into the sprite.
    const float perUnitX = d.pixelRect.z / d.size.x, perUnitY = d.pixelRect.w / d.size.y;
    const int x0 = int(std::floor(d.pixelRect.x + d.borders.x * perUnitX)) - kSampledBeside;
    const int x1 = int(std::ceil(d.pixelRect.x + d.pixelRect.z - d.borders.z * perUnitX)) + kSampledBeside;
    const int y0 = int(std::floor(d.pixelRect.y + d.borders.y * perUnitY)) - kSampledBeside;
    const int y1 = int(std::ceil(d.pixelRect.y + d.pixelRect.w - d.borders.w * perUnitY)) + kSampledBeside;
    // The widened middle has to stay inside the sprite, so each border must cover at least the 4
    // sampled texels; a sprite with a border of 0 fails here. The atlas limits keep the loop below
    // inside the pixel data.
    if (x0 < int(d.pixelRect.x) || y0 < int(d.pixelRect.y) || x1 > int(d.pixelRect.x + d.pixelRect.z) ||
        y1 > int(d.pixelRect.y + d.pixelRect.w) || x1 <= x0 || y1 <= y0 || x1 > atlas.width ||
        y1 > atlas.height)
        return false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (atlas.rgba[(std::size_t(y) * std::size_t(atlas.width) + std::size_t(x)) * 4 + 3] != 255)
                return false;
    return true;
}

// Turns the JSON library's exceptions into an error text, so callers deal with one kind of
// failure. Comments in the definition are accepted.
bool ParseJson(const std::string& text, const std::string& file, json& out, std::string& error) {
    try {
        out = json::parse(text, nullptr, true, /*ignore_comments=*/true);
        return true;
    } catch (const json::exception& e) {
        error = file + ": " + e.what();
        return false;
    }
}

}  // namespace

void SpriteSheet::FindBands() {
    // An atlas whose pixels are not in memory, such as one that has only its size so far, cannot
    // be searched. Its sprites then keep no bands after loading and are drawn whole.
    if (!texture || texture->rgba.size() != std::size_t(texture->width) * std::size_t(texture->height) * 4)
        return;
    for (SpriteDefinition& d : sprites) {
        d.bands.clear();
        d.opaqueMiddle = false;
        const int left = int(d.pixelRect.x), bottom = int(d.pixelRect.y);
        const int w = int(d.pixelRect.z), h = int(d.pixelRect.w);
        // A sliced sprite is stretched piece by piece, so bands cut in texels are no use to it;
        // only its middle is judged.
        if (d.sliced) {
            d.opaqueMiddle = MiddleIsOpaque(*texture, d);
            continue;
        }
        if (d.sliced || w * h < kBandedFrom || left < 0 || bottom < 0 || left + w > texture->width ||
            bottom + h > texture->height)
            continue;
        d.bands = BandsOf(*texture, left, bottom, w, h);
    }
}

std::shared_ptr<SpriteSheet> SpriteSheet::Parse(const std::string& text, const std::string& file,
                                                std::shared_ptr<Texture> texture, std::string& error) {
    json doc;
    if (!ParseJson(text, file, doc, error)) return nullptr;
    // A given texture's size takes the place of the width and height in the text. No bands are
    // looked for on this path, so the sprites are drawn whole unless the caller runs FindBands.
    auto sheet = SheetFromJson(doc, file, texture ? texture->width : 0, texture ? texture->height : 0, error);
    if (sheet) sheet->texture = std::move(texture);
    return sheet;
}

std::shared_ptr<SpriteSheet> SpriteSheet::LoadFile(const std::string& jsonPath, std::string& error) {
    std::ifstream in(jsonPath, std::ios::binary);
    if (!in) {
        error = jsonPath + ": cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    json doc;
    if (!ParseJson(text.str(), jsonPath, doc, error)) return nullptr;
    // The zeros make width and height compulsory in the file, so they can be compared with the
    // picture below.
    auto sheet = SheetFromJson(doc, jsonPath, 0, 0, error);
    if (!sheet) return nullptr;

    // The atlas picture the definition names, beside it; it has to have the size the coordinates assume.
    std::filesystem::path folder = std::filesystem::path(jsonPath).parent_path();
    // Without a texture field, title.json goes with title.png in the same folder.
    std::string pictureName = std::filesystem::path(jsonPath).stem().string() + ".png";
    if (auto it = doc.find("texture"); it != doc.end() && it->is_string()) pictureName = *it;
    std::string picture = (folder / pictureName).string();
    std::string textureError;
    // An atlas shown only on request keeps just its size until it is first shown.
    const auto flag = doc.find("loadWhenShown");
    const bool whenShown = flag != doc.end() && flag->is_boolean() && flag->get<bool>();
    auto texture = whenShown ? Texture::LoadFileWhenShown(picture, &textureError)
                             : Texture::LoadFile(picture, &textureError);
    if (!texture) {
        error = jsonPath + ": atlas " + textureError;
        return nullptr;
    }
    // The texture coordinates were worked out from the definition's size, so a picture of another
    // size would show the wrong parts.
    if (doc.value("width", 0) != texture->width || doc.value("height", 0) != texture->height) {
        error = jsonPath + ": the atlas " + picture + " is " + std::to_string(texture->width) + "x" +
                std::to_string(texture->height) + ", not the size the definition gives";
        return nullptr;
    }
    // FindBands reads the sheet's own texture, so that has to be set first.
    sheet->texture = std::move(texture);
    sheet->FindBands();
    return sheet;
}

std::string SpriteCollection::DefinitionPath(const std::string& collection, const std::string& artSet) {
    return "sprites/" + artSet + "/" + collection + ".json";
}

// A sheet made by FromTexture answers for any art set, then come those already held, and the disk
// is last. The attempt is noted before reading, so a missing or broken file is tried and logged
// once. The collection owns the sheet behind the pointer returned.
const SpriteSheet* SpriteCollection::sheet(const std::string& artSet) const {
    if (anySet_) return anySet_.get();
    if (auto it = sheets_.find(artSet); it != sheets_.end()) return it->second.get();
    if (tried_[artSet]) return nullptr;
    tried_[artSet] = true;
    std::string file = FindContentFile(DefinitionPath(name_, artSet));
    if (file.empty()) return nullptr;
    std::string error;
    auto loaded = SpriteSheet::LoadFile(file, error);
    if (!loaded) {
        log::Error("SpriteCollection: " + error);
        return nullptr;
    }
    sheets_[artSet] = loaded;
    return loaded.get();
}

// Like sheet(artSet), but it does not touch the disk: null here can also mean that the set has not
// been asked for yet.
const SpriteSheet* SpriteCollection::loadedSheet(const std::string& artSet) const {
    if (anySet_) return anySet_.get();
    auto it = sheets_.find(artSet);
    return it == sheets_.end() ? nullptr : it->second.get();
}

const SpriteSheet* SpriteCollection::sheet() const {
    const std::string& current = ArtSet::Current();
    if (const SpriteSheet* s = sheet(current)) return s;
    if (const SpriteSheet* s = sheet(ArtSet::Other(current))) return s;
    // The note that the error was logged shares the map with the art set names, under a key in
    // brackets. Without it the message would repeat at each lookup.
    if (!tried_["(reported)"]) {
        tried_["(reported)"] = true;
        log::Error("SpriteCollection: \"" + name_ + "\" has no readable " + DefinitionPath(name_, current) +
                   " or " + DefinitionPath(name_, ArtSet::Other(current)) + " in the content folders");
    }
    return nullptr;
}

const SpriteDefinition* SpriteCollection::Find(const std::string& name) const {
    const SpriteSheet* s = sheet();
    return s ? s->Find(name) : nullptr;
}

void SpriteCollection::AddSheet(std::shared_ptr<SpriteSheet> sheet) {
    if (!sheet) return;
    // The sheet may have been filled in by hand, so its index is rebuilt before anyone looks up a
    // name.
    sheet->Reindex();
    std::string set = sheet->artSet.empty() ? ArtSet::Current() : sheet->artSet;
    // Marks the set as dealt with. A sheet added for a set that has one already takes its place,
    // which ends this collection's hold on the old one.
    tried_[set] = true;
    sheets_[set] = std::move(sheet);
}

// Wraps one region of a texture as a collection holding a single sprite, named like the
// collection. The region is x, y, width and height in texels, with y counted from the bottom as in
// pixelRect; no definition file is involved.
std::shared_ptr<SpriteCollection> SpriteCollection::FromTexture(const std::string& spriteName,
                                                                std::shared_ptr<Texture> texture, Vec4 region,
                                                                Vec2 pivot, float texelsPerUnit) {
    auto c = std::make_shared<SpriteCollection>(spriteName);
    auto sheet = std::make_shared<SpriteSheet>();
    sheet->collection = spriteName;
    sheet->texelsPerUnit = texelsPerUnit > 0 ? texelsPerUnit : 1;
    SpriteDefinition d;
    d.name = spriteName;
    d.pixelRect = region;
    // The fallback of 1 avoids a division by zero when there is no texture or it has no size.
    float w = texture && texture->width > 0 ? float(texture->width) : 1.0f;
    float h = texture && texture->height > 0 ? float(texture->height) : 1.0f;
    d.uvMin = {region.x / w, region.y / h};
    d.uvMax = {(region.x + region.z) / w, (region.y + region.w) / h};
    d.size = Vec2(region.z, region.w) / sheet->texelsPerUnit;
    d.pivot = pivot;
    sheet->sprites.push_back(d);
    sheet->texture = std::move(texture);
    sheet->Reindex();
    c->anySet_ = std::move(sheet);
    return c;
}

namespace {
// Collections by folder name: the current art set's sheet is read at once, so a broken definition is
// reported where the collection is first used; the other set is read only if it is ever needed.
const bool kCollectionLoader = [] {
    // Registered while this constant is initialised, before any call has to ask for it.
    RegisterAssetLoader<SpriteCollection>([](const std::string& name,
                                             std::string& error) -> std::shared_ptr<SpriteCollection> {
        auto c = std::make_shared<SpriteCollection>(name);
        const std::string& current = ArtSet::Current();
        for (const std::string& set : {current, ArtSet::Other(current)}) {
            std::string file = FindContentFile(SpriteCollection::DefinitionPath(name, set));
            // A missing file passes on to the other art set, but one that is there and cannot be
            // read fails the whole load, so the fault is not hidden by the other set.
            if (file.empty()) continue;
            auto sheet = SpriteSheet::LoadFile(file, error);
            if (!sheet) return nullptr;
            // The folder it was found in decides the set, whatever the definition says, so
            // AddSheet files it where sheet() will look.
            sheet->artSet = set;
            c->AddSheet(std::move(sheet));
            return c;
        }
        error = "no " + SpriteCollection::DefinitionPath(name, current) + " or " +
                SpriteCollection::DefinitionPath(name, ArtSet::Other(current)) + " in the content folders";
        return nullptr;
    });
    AllowLoadingAhead(typeid(SpriteCollection));
    return true;
}();
}  // namespace

}  // namespace nf
