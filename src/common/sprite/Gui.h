// Screen-space pictures and texts, placed in screen pixels (origin bottom left) rather than in the scene:
// an anchor in fractions of the screen plus an offset in pixels. They draw over everything through a GUI
// camera of their own, made on first need, and answer HitTest for touch areas and picture buttons.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/core/World.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Anchor.h"
#include "common/sprite/Font.h"
#include "common/sprite/SpriteCollection.h"

namespace nf {

// The camera that draws the GUI. GUI meshes sit far behind every scene camera, so only it sees them,
// whatever the scene cameras' layers.
class GuiCamera : public Component {
  public:
    static constexpr float kPlaneZ = -100000;
    // The world's GUI camera, made when there is none.
    static GuiCamera* Ensure(World& world);
    void Fit();

  protected:
    void Awake() override;
    void Update() override { Fit(); }
};

class GuiElement : public Renderer {
  public:
    Vec2 anchor{0, 0};  // fractions of the screen: (0, 0) bottom left, (1, 1) top right
    int depth = 0;      // higher depths draw over lower ones (the renderer's sortingOrder follows it)

    // Where the element is on the screen, pixels.
    virtual Rect2 ScreenRect() const = 0;
    bool HitTest(Vec2 pixel) const { return ScreenRect().Contains(pixel); }

    Color color() const;
    void setColor(const Color& c);
    const Mesh* mesh() const override;

  protected:
    GuiElement();
    void Awake() override;
    void Update() override;
    Vec2 AnchorPixel() const;
    // Appends the element's quads in screen pixels (z 0) and names its texture.
    virtual void BuildScreenQuads(Mesh& mesh, std::shared_ptr<Texture>& texture) const = 0;
    // Appends, as bytes, everything the quads depend on besides the screen and the node.
    virtual void ContentKey(std::string& key) const = 0;

  private:
    mutable Mesh mesh_;
    mutable std::string builtKey_;
    mutable bool built_ = false;
};

// A picture: a texture, or a sprite of a collection.
class GuiTexture : public GuiElement {
  public:
    std::shared_ptr<Texture> texture;  // takes precedence when set
    std::shared_ptr<SpriteCollection> collection;
    std::string spriteName;
    // Offset from the anchor and size, pixels; a size of 0 takes the picture's own size in pixels.
    Vec4 pixelInset{0, 0, 0, 0};

    // The picture's own size in pixels (0 when there is none).
    Vec2 PictureSize() const;
    Rect2 ScreenRect() const override;

  protected:
    void BuildScreenQuads(Mesh& mesh, std::shared_ptr<Texture>& tex) const override;
    void ContentKey(std::string& key) const override;

  private:
    const SpriteDefinition* Sprite(const SpriteSheet** sheet) const;
};

// A line or lines of text.
class GuiText : public GuiElement {
  public:
    std::string text;
    std::shared_ptr<Font> font;            // null: kDefaultFontName
    float fontSize = 32;                   // pixels, top of the highest glyph to the bottom of the lowest
    Anchor alignment = Anchor::LowerLeft;  // which point of the text block sits at the anchor
    Vec2 pixelOffset{0, 0};
    float lineSpacing = 1;

    const Font* usedFont() const;
    Rect2 ScreenRect() const override;

  protected:
    void BuildScreenQuads(Mesh& mesh, std::shared_ptr<Texture>& tex) const override;
    void ContentKey(std::string& key) const override;

  private:
    mutable std::shared_ptr<Font> defaultFont_;
    mutable bool reportedNoFont_ = false;
};

}  // namespace nf
