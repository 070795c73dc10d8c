#include "common/sprite/SlicedSprite.h"

#include <algorithm>

#include "common/core/Registry.h"

namespace nf {

Vec2 SlicedSprite::dimensions() const {
    if (hasDimensions_) return dimensions_;
    const SpriteDefinition* d = definition();
    return d ? d->size : Vec2(0, 0);
}

void SlicedSprite::setDimensions(Vec2 d) {
    dimensions_ = glm::max(d, Vec2(0, 0));
    hasDimensions_ = true;
}

void SlicedSprite::ShapeKey(std::vector<float>& key) const {
    Vec2 d = dimensions();
    key.insert(key.end(), {d.x, d.y, float(static_cast<int>(anchor))});
}

void SlicedSprite::BuildMesh(Mesh& mesh, const SpriteDefinition& d) const {
    Vec2 size = hasDimensions_ ? dimensions_ : d.size;
    Vec2 origin = -AnchorFraction(anchor) * size;
    if (!d.sliced) {
        AppendSpriteQuad(mesh, origin, origin + size, d.uvMin, d.uvMax);
        return;
    }
    // Borders shrink together when the sprite is smaller than its two borders, so corners never overlap.
    float left = d.borders.x, bottom = d.borders.y, right = d.borders.z, top = d.borders.w;
    float fitX = left + right > size.x && left + right > 0 ? size.x / (left + right) : 1.0f;
    float fitY = bottom + top > size.y && bottom + top > 0 ? size.y / (bottom + top) : 1.0f;
    float xs[4] = {0, left * fitX, size.x - right * fitX, size.x};
    float ys[4] = {0, bottom * fitY, size.y - top * fitY, size.y};
    Vec2 uvSize = d.uvMax - d.uvMin;
    float us[4] = {d.uvMin.x, d.uvMin.x + uvSize.x * left / d.size.x, d.uvMax.x - uvSize.x * right / d.size.x,
                   d.uvMax.x};
    float vs[4] = {d.uvMin.y, d.uvMin.y + uvSize.y * bottom / d.size.y, d.uvMax.y - uvSize.y * top / d.size.y,
                   d.uvMax.y};
    // A middle squeezed shorter than its part of the picture samples only the centre of that part, at the
    // corners' scale: squeezing the whole stretch into a few pixels made the driver read a blurred, far
    // smaller copy of the picture there, a pale notch in the middle of each rim.
    auto squeezeMiddle = [](float* uv, float drawn, float span) {
        if (span <= 0 || drawn >= span) return;
        const float centre = 0.5f * (uv[1] + uv[2]), half = 0.5f * (uv[2] - uv[1]) * drawn / span;
        uv[1] = centre - half;
        uv[2] = centre + half;
    };
    squeezeMiddle(us, xs[2] - xs[1], (d.size.x - left - right) * fitX);
    squeezeMiddle(vs, ys[2] - ys[1], (d.size.y - bottom - top) * fitY);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;  // a border of no width
            // An opaque middle goes in a submesh of its own, laid unblended.
            const bool opaque = row == 1 && col == 1 && d.opaqueMiddle;
            AppendSpriteQuad(mesh, origin + Vec2(xs[col], ys[row]), origin + Vec2(xs[col + 1], ys[row + 1]),
                             {us[col], vs[row]}, {us[col + 1], vs[row + 1]}, 0, opaque ? 1 : 0);
        }
    if (mesh.submeshes.size() > 1) mesh.opaqueTexels = {false, true};
}

struct SlicedSpriteFields {
    static void ReadDimensions(Component& c, const nlohmann::json& j, FieldReader& r) {
        Vec2 d{0, 0};
        FieldCodec<Vec2>::Read(j, r, d);
        if (d.x < 0 || d.y < 0) FieldReader::Fail("dimensions must not be negative");
        static_cast<SlicedSprite&>(c).setDimensions(d);
    }
};

static const ComponentRegistration<SlicedSprite> kSlicedSprite(
    "SlicedSprite", [](TypeBuilder<SlicedSprite>& t) {
        SpriteFields::Describe(t);
        t.Custom("dimensions", SlicedSpriteFields::ReadDimensions);
        t.EnumField("anchor", &SlicedSprite::anchor, AnchorNames());
    });

}  // namespace nf
