// Text drawn on the node's x-y plane like a sprite: UTF-8, several lines, anchored and aligned by one of
// nine points. Without a font it uses the game's rounded font.
#pragma once

#include <memory>
#include <string>

#include "common/render/MeshRenderer.h"
#include "common/sprite/Font.h"

namespace nf {

class TextMesh : public Renderer {
  public:
    TextMesh();

    std::string text;
    std::shared_ptr<Font> font;  // null: kDefaultFontName
    float size = 32;             // units from the top of the highest glyph to the bottom of the lowest
    Anchor anchor = Anchor::MiddleCenter;
    float lineSpacing = 1;  // times the font's own line distance

    void SetText(std::string t) { text = std::move(t); }
    Color color() const;
    void setColor(const Color& c);

    // The font in use (loading the default one on first need); null when none can be read.
    const Font* usedFont() const;
    // The layout of the present text, as drawn.
    const TextLayout& layout() const;
    // The box of the lines, in the node's units.
    Rect2 bounds() const { return layout().block; }
    const Mesh* mesh() const override;

  private:
    void Rebuild() const;
    mutable Mesh mesh_;
    mutable TextLayout layout_;
    mutable bool built_ = false;
    mutable std::string builtText_;
    mutable const Font* builtFont_ = nullptr;
    mutable float builtSize_ = 0, builtSpacing_ = 0;
    mutable Anchor builtAnchor_ = Anchor::MiddleCenter;
    mutable std::shared_ptr<Font> defaultFont_;
    mutable bool reportedNoFont_ = false;
};

}  // namespace nf
