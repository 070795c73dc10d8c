// Sprite collections: atlas pictures with named sprite definitions, one atlas per art set.
//
// The build packs assets/art/<collection>/*.svg into content/sprites/<set>/<collection>.png and a
// definition file beside it:
//   { "collection": "ui", "artSet": "2x", "texture": "ui.png", "width": 1024, "height": 1024,
//     "texelsPerUnit": 2,
//     "sprites": [ { "name": "panel", "rect": [x, y, w, h], "size": [w, h], "pivot": [0.5, 0.5],
//                    "borders": [left, bottom, right, top] } ] }
// An atlas shown only on request (a level's help pages) says "loadWhenShown": true: its picture is read
// when it is first shown, not when the collection loads.
// rect is in atlas pixels from the picture's top left; size and borders are in units (1x pixels); the
// pivot is a fraction of the size from the sprite's lower left corner.
//
// A collection is an asset named by its folder ("ui"). It serves the sheet of the current art set and
// falls back to the other set when that one is missing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/core/Types.h"
#include "common/render/Mesh.h"

namespace nf {

// A band of a sprite's rows, the part of it worth drawing: texels within [x0, x1) show something, and
// those within [solid0, solid1) are wholly opaque (an empty span when solid1 <= solid0). In texels from the
// sprite's lower left corner; the texels sampled beside each span (a little beyond) are counted in it.
struct SpriteBand {
    float y0 = 0, y1 = 0;
    float x0 = 0, x1 = 0;
    float solid0 = 0, solid1 = 0;
};

struct SpriteDefinition {
    std::string name;
    Vec2 size{0, 0};  // units
    Vec2 pivot{0.5f, 0.5f};
    bool sliced = false;            // has borders
    Vec4 borders{0, 0, 0, 0};       // left, bottom, right, top, units
    Vec2 uvMin{0, 0}, uvMax{1, 1};  // texture coordinates, v = 0 at the bottom
    Vec4 pixelRect{0, 0, 0, 0};     // x, y, width, height in texture pixels, origin bottom left
    // A large sprite with see-through margins or an opaque middle, read from its atlas as it loads: the
    // bands that show something, top to bottom; empty to draw the whole rectangle blended.
    std::vector<SpriteBand> bands;
    // A sliced sprite whose middle (and the texels sampled beside it) is wholly opaque: laid unblended.
    bool opaqueMiddle = false;
};

// One art set's atlas and its definitions.
struct SpriteSheet {
    std::string collection;
    std::string artSet;
    std::shared_ptr<Texture> texture;
    float texelsPerUnit = 1;
    std::vector<SpriteDefinition> sprites;

    // Index of the named sprite, or -1.
    int IndexOf(const std::string& name) const;
    const SpriteDefinition* Find(const std::string& name) const;

    // Reads a definition file's text; `file` names it in errors. The texture is given (already loaded) or
    // null for "not loaded", in which case the file's width and height still give the coordinates.
    static std::shared_ptr<SpriteSheet> Parse(const std::string& text, const std::string& file,
                                              std::shared_ptr<Texture> texture, std::string& error);
    // Reads "<folder>/<collection>.json" and the atlas picture it names.
    static std::shared_ptr<SpriteSheet> LoadFile(const std::string& jsonPath, std::string& error);

    // Rebuilds the name index after `sprites` was edited in code.
    void Reindex();
    // Reads from the atlas's pixels (when they are there) which bands of each large unsliced sprite show
    // something and which are wholly opaque (SpriteDefinition::bands), and which sliced sprites have an
    // opaque middle.
    void FindBands();

  private:
    std::unordered_map<std::string, int> index_;
};

class SpriteCollection {
  public:
    explicit SpriteCollection(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // The sheet of the current art set (or of the other one when it is missing); null when neither can be
    // read (logged once per set).
    const SpriteSheet* sheet() const;
    const SpriteSheet* sheet(const std::string& artSet) const;
    // The sheet of an art set if it has been read, without reading it.
    const SpriteSheet* loadedSheet(const std::string& artSet) const;
    // The definition of the named sprite in the current sheet, or null.
    const SpriteDefinition* Find(const std::string& name) const;

    // A sheet made in code (tests, pictures drawn at run time); it serves its art set.
    void AddSheet(std::shared_ptr<SpriteSheet> sheet);
    // A one-sprite collection over a picture, e.g. a camera's render target. The region is in texture
    // pixels from the bottom left; the pivot a fraction of it; the sprite serves every art set.
    static std::shared_ptr<SpriteCollection> FromTexture(const std::string& spriteName,
                                                         std::shared_ptr<Texture> texture, Vec4 region,
                                                         Vec2 pivot = {0.5f, 0.5f}, float texelsPerUnit = 1);

    // The content file of a collection's definition for an art set: "sprites/<set>/<name>.json".
    static std::string DefinitionPath(const std::string& collection, const std::string& artSet);

  private:
    std::string name_;
    mutable std::map<std::string, std::shared_ptr<SpriteSheet>> sheets_;
    mutable std::map<std::string, bool> tried_;  // a load was attempted for this set
    std::shared_ptr<SpriteSheet> anySet_;        // serves every set (FromTexture)
};

}  // namespace nf
