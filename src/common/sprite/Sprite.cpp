/*
 * Turns the sprite named in a collection into a mesh, and keeps that mesh until something that
 * shapes it changes. Drawing goes through mesh(), which compares the current sheet, name and shape
 * key with those of the last build and calls the subclass's BuildMesh and KeepBounds on a
 * difference. SetSprite therefore just stores the choice, and a switch of art set shows up as a
 * different sheet pointer. The collection, sprite and frame fields of a scene are written straight
 * into the members in whatever order they come, so Awake does the checks afterwards.
 */
#include "common/sprite/Sprite.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"

namespace nf {

void AppendSpriteQuad(Mesh& mesh, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, float z, std::size_t submesh) {
    // Indices count from the vertices already there, so quads can share one mesh: with 4 vertices
    // present, base is 4 and the triangles are 4, 5, 6 and 4, 6, 7.
    auto base = std::uint32_t(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), {Vec3(min.x, min.y, z), Vec3(max.x, min.y, z),
                                                 Vec3(max.x, max.y, z), Vec3(min.x, max.y, z)});
    mesh.normals.insert(mesh.normals.end(), 4, Vec3(0, 0, -1));
    mesh.uvs.insert(mesh.uvs.end(), {Vec2(uvMin.x, uvMin.y), Vec2(uvMax.x, uvMin.y), Vec2(uvMax.x, uvMax.y),
                                     Vec2(uvMin.x, uvMax.y)});
    if (mesh.submeshes.size() <= submesh) mesh.submeshes.resize(submesh + 1);
    mesh.submeshes[submesh].insert(mesh.submeshes[submesh].end(),
                                   {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::shared_ptr<Material> MakeSpriteMaterial(const char* name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->shader = ShaderKind::Sprite;
    m->transparent = true;
    m->doubleSided = true;
    return m;
}

// --- SpriteBase

SpriteBase::SpriteBase() {
    materials.push_back(MakeSpriteMaterial("Sprite"));
    mesh_.name = "Sprite";
}

int SpriteBase::spriteId() const {
    const SpriteSheet* s = collection_ ? collection_->sheet() : nullptr;
    return s ? s->IndexOf(spriteName_) : -1;
}

bool SpriteBase::SetSprite(const std::string& name) { return SetSprite(collection_, name); }

// The name is checked before anything is stored, so a failed call leaves both the old collection
// and the old name.
bool SpriteBase::SetSprite(std::shared_ptr<SpriteCollection> collection, const std::string& name) {
    if (!collection || !collection->Find(name)) {
        log::Warning("Sprite " + gameObject().path() + ": no sprite \"" + name + "\" in collection \"" +
                     (collection ? collection->name() : std::string("(none)")) + "\"; keeping \"" +
                     spriteName_ + "\"");
        return false;
    }
    collection_ = std::move(collection);
    spriteName_ = name;
    return true;
}

const SpriteDefinition* SpriteBase::definition() const {
    return collection_ ? collection_->Find(spriteName_) : nullptr;
}

Color SpriteBase::color() const {
    return materials.empty() || !materials[0] ? initialColor_ : materials[0]->color;
}

void SpriteBase::setColor(const Color& c) {
    initialColor_ = c;
    if (materials.empty()) materials.push_back(MakeSpriteMaterial("Sprite"));
    if (!materials[0]) materials[0] = MakeSpriteMaterial("Sprite");
    materials[0]->color = c;
}

Rect2 SpriteBase::bounds() const {
    const Mesh* m = mesh();
    if (!m || m->positions.empty()) return {};
    return {Vec2(m->boundsMin), Vec2(m->boundsMax)};
}

void SpriteBase::Awake() {
    if (spriteName_.empty()) return;
    if (!collection_) {
        log::Warning("Sprite " + gameObject().path() + ": sprite \"" + spriteName_ + "\" has no collection");
    } else if (!collection_->Find(spriteName_)) {
        log::Warning("Sprite " + gameObject().path() + ": no sprite \"" + spriteName_ +
                     "\" in collection \"" + collection_->name() + "\"");
    }
}

const Mesh* SpriteBase::mesh() const {
    const SpriteSheet* sheet = collection_ ? collection_->sheet() : nullptr;
    std::vector<float> key;
    ShapeKey(key);
    // A setting that BuildMesh reads has to be in the shape key, or a change to it leaves the old
    // mesh on show. An empty mesh counts as built too, so a missing sprite is not rebuilt at each
    // call.
    if (built_ && sheet == builtSheet_ && spriteName_ == builtName_ && key == builtKey_) return &mesh_;

    mesh_.positions.clear();
    mesh_.normals.clear();
    mesh_.uvs.clear();
    mesh_.colors.clear();
    mesh_.submeshes.assign(1, {});
    mesh_.opaqueTexels.clear();
    if (const SpriteDefinition* d = sheet ? sheet->Find(spriteName_) : nullptr) {
        BuildMesh(mesh_, *d);
        // The art set decides the picture; the material follows whichever sheet is in use.
        if (!materials.empty() && materials[0]) materials[0]->texture = sheet->texture;
    }
    mesh_.RecalculateBounds();
    // This has to follow RecalculateBounds, which works from the mesh's own points and would
    // overwrite what KeepBounds sets.
    if (const SpriteDefinition* d = sheet ? sheet->Find(spriteName_) : nullptr) KeepBounds(mesh_, *d);
    mesh_.MarkChanged();
    built_ = true;
    builtSheet_ = sheet;
    builtName_ = spriteName_;
    builtKey_ = std::move(key);
    return &mesh_;
}

// --- Sprite

bool Sprite::Upright() const {
    // These are the y part of the node's x axis and the x part of its y axis. Both must be exactly
    // 0: moving, scaling or mirroring keeps a sprite upright, while the slightest turn in the
    // plane does not.
    const Mat4& m = transform().worldMatrix();
    return m[0][1] == 0 && m[1][0] == 0;
}

void Sprite::ShapeKey(std::vector<float>& key) const { key.push_back(Upright() ? 1.0f : 0.0f); }

void Sprite::BuildMesh(Mesh& mesh, const SpriteDefinition& d) const {
    // The pivot is a fraction of the size: (0.5, 0.5) on a 100 by 50 sprite gives min (-50, -25),
    // with the node's origin in the middle.
    Vec2 min = -d.pivot * d.size;
    // Turned on the screen, bands cut at different places could leave a pixel between them uncovered
    // where one band's corner lies on the next one's side: drawn whole then.
    if (d.bands.empty() || d.pixelRect.z <= 0 || d.pixelRect.w <= 0 || !Upright()) {
        AppendSpriteQuad(mesh, min, min + d.size, d.uvMin, d.uvMax);
        return;
    }
    // Only the bands that show something; their opaque middles in a second submesh, laid unblended.
    const Vec2 texels(d.pixelRect.z, d.pixelRect.w);
    // Bands are in texels from the rectangle's lower left corner. A sprite 400 texels and 200
    // units wide has 0.5 units per texel, so a band with x0 = 16 starts 8 units right of min.
    const Vec2 unitsPerTexel = d.size / texels, uvPerTexel = (d.uvMax - d.uvMin) / texels;
    auto span = [&](float x0, float x1, float y0, float y1, std::size_t submesh) {
        if (x1 <= x0) return;
        AppendSpriteQuad(mesh, min + Vec2(x0, y0) * unitsPerTexel, min + Vec2(x1, y1) * unitsPerTexel,
                         d.uvMin + Vec2(x0, y0) * uvPerTexel, d.uvMin + Vec2(x1, y1) * uvPerTexel, 0,
                         submesh);
    };
    for (const SpriteBand& b : d.bands) {
        if (b.solid1 <= b.solid0) {
            span(b.x0, b.x1, b.y0, b.y1, 0);
            continue;
        }
        // A band from 0 to 200 that is solid from 20 to 180 becomes three quads: 0 to 20 and 180
        // to 200 blended, 20 to 180 in submesh 1.
        span(b.x0, b.solid0, b.y0, b.y1, 0);
        span(b.solid0, b.solid1, b.y0, b.y1, 1);
        span(b.solid1, b.x1, b.y0, b.y1, 0);
    }
    // The flags go by submesh index. Without a solid run in some band there is just submesh 0, and
    // the list stays empty.
    if (mesh.submeshes.size() > 1) mesh.opaqueTexels = {false, true};
}

void Sprite::KeepBounds(Mesh& mesh, const SpriteDefinition& d) const {
    // Drawn in bands or whole, a sprite covers its rectangle (what layout and touch go by).
    const Vec2 min = -d.pivot * d.size;
    mesh.boundsMin = Vec3(min, 0);
    mesh.boundsMax = Vec3(min + d.size, 0);
}

// --- AnimatedSprite

void AnimatedSprite::Awake() {
    // The base class reports a missing collection or sprite first. If the sprite field disagrees
    // with the chosen frame, the frame wins.
    Sprite::Awake();
    bool shown = frame_ >= 0 && frame_ < frameCount() && spriteName() == frames[std::size_t(frame_)];
    if (!frames.empty() && !shown) SetFrame(frame_);
}

void AnimatedSprite::SetFrame(int index) {
    if (index < 0 || index >= frameCount()) {
        if (!reportedBadFrame_) {
            reportedBadFrame_ = true;
            log::Warning("AnimatedSprite " + gameObject().path() + ": no frame " + std::to_string(index) +
                         " of " + std::to_string(frameCount()));
        }
        return;
    }
    // A frame whose name is not in the collection leaves frame_ as it was, in step with the sprite
    // that stays on show.
    if (SetSprite(frames[std::size_t(index)])) frame_ = index;
}

// --- scene fields

void SpriteFields::ReadCollection(Component& c, const nlohmann::json& j, FieldReader& r) {
    FieldCodec<std::shared_ptr<SpriteCollection>>::Read(j, r, static_cast<SpriteBase&>(c).collection_);
}

void SpriteFields::ReadSprite(Component& c, const nlohmann::json& j, FieldReader& r) {
    // Checked against the collection once every field is set (Awake), whatever their order in the file.
    FieldCodec<std::string>::Read(j, r, static_cast<SpriteBase&>(c).spriteName_);
}

void SpriteFields::ReadColor(Component& c, const nlohmann::json& j, FieldReader&) {
    static_cast<SpriteBase&>(c).setColor(nf::ReadColor(j));
}

void SpriteFields::ReadFrame(Component& c, const nlohmann::json& j, FieldReader& r) {
    // Stored without being shown, since the frames list and the collection may not have been read
    // yet; Awake shows it.
    FieldCodec<int>::Read(j, r, static_cast<AnimatedSprite&>(c).frame_);
}

static const ComponentRegistration<Sprite> kSprite("Sprite",
                                                   [](TypeBuilder<Sprite>& t) { SpriteFields::Describe(t); });

static const ComponentRegistration<AnimatedSprite> kAnimatedSprite(
    "AnimatedSprite", [](TypeBuilder<AnimatedSprite>& t) {
        SpriteFields::Describe(t);
        t.Field("frames", &AnimatedSprite::frames);
        t.Custom("frame", SpriteFields::ReadFrame);
        t.Message("SetFrame", &AnimatedSprite::SetFrame);
    });

}  // namespace nf
