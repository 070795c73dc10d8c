// A sprite stretched to any size with its corners kept: the borders of its definition stay at their drawn
// size, the edges stretch along one axis and the middle along both. Without borders it simply stretches.
#pragma once

#include "common/sprite/Sprite.h"

namespace nf {

class SlicedSprite : public SpriteBase {
  public:
    // Lower left by default: the rectangle then runs from the node's origin to the dimensions.
    Anchor anchor = Anchor::LowerLeft;

    // Size in units; until set, the sprite's own size.
    Vec2 dimensions() const;
    void setDimensions(Vec2 d);
    // Back to following the sprite's own size.
    void ResetDimensions() { hasDimensions_ = false; }

  protected:
    void BuildMesh(Mesh& mesh, const SpriteDefinition& d) const override;
    void ShapeKey(std::vector<float>& key) const override;

  private:
    friend struct SlicedSpriteFields;
    Vec2 dimensions_{0, 0};
    bool hasDimensions_ = false;
};

}  // namespace nf
