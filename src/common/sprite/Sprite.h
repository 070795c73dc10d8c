// Sprites: a picture from a sprite collection drawn on the node's x-y plane, facing -z (towards an
// unrotated camera). One unit is one pixel of the "1x" art, so under a 2D camera showing its native
// resolution a sprite appears at the size it was drawn.
//
// The colour lives in materials[0]->color, so tweens that colour or fade a node's materials tint sprites
// too; color() and setColor() read and write it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/core/Registry.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Anchor.h"
#include "common/sprite/SpriteCollection.h"

namespace nf {

// A quad from min to max (units) showing the texture from uvMin to uvMax, appended to a submesh (0).
void AppendSpriteQuad(Mesh& mesh, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, float z = 0,
                      std::size_t submesh = 0);
// The material every 2D element starts with: the sprite shader, alpha blended, seen from both sides.
std::shared_ptr<Material> MakeSpriteMaterial(const char* name);

// What Sprite, SlicedSprite and AnimatedSprite share: a collection, the sprite shown and its colour.
class SpriteBase : public Renderer {
  public:
    SpriteBase();

    const std::shared_ptr<SpriteCollection>& collection() const { return collection_; }
    const std::string& spriteName() const { return spriteName_; }
    // Index of the shown sprite in the current sheet, or -1.
    int spriteId() const;
    // Shows the named sprite of the collection. An unknown name is logged and the sprite shown stays.
    bool SetSprite(const std::string& name);
    bool SetSprite(std::shared_ptr<SpriteCollection> collection, const std::string& name);
    // The definition of the shown sprite in the current art set, or null.
    const SpriteDefinition* definition() const;

    Color color() const;
    void setColor(const Color& c);

    // The rectangle the sprite covers in its node's units (empty when nothing is shown).
    Rect2 bounds() const;
    const Mesh* mesh() const override;

  protected:
    void Awake() override;
    virtual void BuildMesh(Mesh& mesh, const SpriteDefinition& d) const = 0;
    // Sets the mesh's bounds where they are not those of its triangles (they were just worked out).
    virtual void KeepBounds(Mesh& /*mesh*/, const SpriteDefinition& /*d*/) const {}
    // Settings besides the sprite that shape the mesh; when they change, the mesh is made again.
    virtual void ShapeKey(std::vector<float>& /*key*/) const {}

  private:
    friend struct SpriteFields;
    std::shared_ptr<SpriteCollection> collection_;
    std::string spriteName_;
    Color initialColor_ = Color::White();

    mutable Mesh mesh_;
    mutable bool built_ = false;
    mutable const SpriteSheet* builtSheet_ = nullptr;
    mutable std::string builtName_;
    mutable std::vector<float> builtKey_;
};

// A plain sprite around its definition's pivot.
class Sprite : public SpriteBase {
  protected:
    // The sprite's rectangle, or only the bands of it that show something (SpriteDefinition::bands).
    void BuildMesh(Mesh& mesh, const SpriteDefinition& d) const override;
    void KeepBounds(Mesh& mesh, const SpriteDefinition& d) const override;
    // Whether it stands upright on the screen's axes, where its bands meet without gaps.
    void ShapeKey(std::vector<float>& key) const override;

  private:
    bool Upright() const;
};

// A sprite that shows one of a list of frames (sprite names), e.g. a host's mouth shapes.
class AnimatedSprite : public Sprite {
  public:
    std::vector<std::string> frames;

    int frame() const { return frame_; }
    int frameCount() const { return int(frames.size()); }
    // Shows frames[index]. An index outside the list is logged (once) and the frame shown stays.
    void SetFrame(int index);

  protected:
    void Awake() override;

  private:
    friend struct SpriteFields;
    int frame_ = 0;
    bool reportedBadFrame_ = false;
};

// Registration helpers shared by the sprite components' field tables.
struct SpriteFields {
    template <class T>
    static void Describe(TypeBuilder<T>& t);
    static void ReadCollection(Component& c, const nlohmann::json& j, FieldReader& r);
    static void ReadSprite(Component& c, const nlohmann::json& j, FieldReader& r);
    static void ReadColor(Component& c, const nlohmann::json& j, FieldReader& r);
    static void ReadFrame(Component& c, const nlohmann::json& j, FieldReader& r);
};

template <class T>
void SpriteFields::Describe(TypeBuilder<T>& t) {
    t.Custom("collection", ReadCollection).NamesAsset("collection", typeid(SpriteCollection));
    t.Custom("sprite", ReadSprite);
    t.Custom("color", ReadColor);
    t.Field("sortingOrder", &Renderer::sortingOrder);
}

}  // namespace nf
