/*
 * Lays a string out as textured quads and keeps the result until an input changes. mesh() compares
 * the present inputs with the copies saved by the last Rebuild and calls it on a difference, and
 * layout() goes through mesh(), so both describe the same text. Colour lives in the first material
 * instead of the mesh. The registration at the end exposes the fields to JSON.
 */
#include "common/sprite/TextMesh.h"

#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/sprite/Sprite.h"

namespace nf {

TextMesh::TextMesh() {
    materials.push_back(MakeSpriteMaterial("Text"));
    mesh_.name = "Text";
}

Color TextMesh::color() const {
    return materials.empty() || !materials[0] ? Color::White() : materials[0]->color;
}

void TextMesh::setColor(const Color& c) {
    if (materials.empty()) materials.push_back(MakeSpriteMaterial("Text"));
    if (!materials[0]) materials[0] = MakeSpriteMaterial("Text");
    materials[0]->color = c;
}

const Font* TextMesh::usedFont() const {
    return FontOrDefault(font, defaultFont_, reportedNoFont_, "TextMesh " + gameObject().path());
}

const TextLayout& TextMesh::layout() const {
    // Called for its side effect: layout_ is refreshed by Rebuild, so reading it directly could
    // return the layout of an earlier text.
    mesh();
    return layout_;
}

const Mesh* TextMesh::mesh() const {
    const Font* f = usedFont();
    // A new input that affects the layout needs a built copy tested here and saved in Rebuild, or
    // changing it leaves the old mesh showing. Fonts are compared by pointer.
    if (!built_ || f != builtFont_ || text != builtText_ || size != builtSize_ || anchor != builtAnchor_ ||
        lineSpacing != builtSpacing_)
        Rebuild();
    return &mesh_;
}

void TextMesh::Rebuild() const {
    const Font* f = usedFont();
    mesh_.positions.clear();
    mesh_.normals.clear();
    mesh_.uvs.clear();
    mesh_.colors.clear();
    mesh_.submeshes.assign(1, {});
    // Without a font the layout is empty, so the mesh ends up with no quads.
    layout_ = f ? LayoutText(*f, text, size, anchor, lineSpacing) : TextLayout{};
    for (const auto& q : layout_.quads) AppendSpriteQuad(mesh_, q.min, q.max, q.uvMin, q.uvMax);
    if (f && !materials.empty() && materials[0]) materials[0]->texture = f->texture();
    mesh_.RecalculateBounds();
    mesh_.MarkChanged();
    built_ = true;
    builtFont_ = f;
    builtText_ = text;
    builtSize_ = size;
    builtAnchor_ = anchor;
    builtSpacing_ = lineSpacing;
}

static const ComponentRegistration<TextMesh> kTextMesh("TextMesh", [](TypeBuilder<TextMesh>& t) {
    t.Field("text", &TextMesh::text);
    t.Field("font", &TextMesh::font);
    t.Custom("size", [](Component& c, const nlohmann::json& j, FieldReader&) {
        float v = ReadNumber(j);
        if (v <= 0) FieldReader::Fail("size must be above 0");
        static_cast<TextMesh&>(c).size = v;
    });
    t.EnumField("anchor", &TextMesh::anchor, AnchorNames());
    t.Field("lineSpacing", &TextMesh::lineSpacing);
    t.Custom("color", [](Component& c, const nlohmann::json& j, FieldReader&) {
        // Goes through setColor because the colour is held by the material, not by a field.
        static_cast<TextMesh&>(c).setColor(ReadColor(j));
    });
    t.Field("sortingOrder", &Renderer::sortingOrder);
});

}  // namespace nf
