/*
 * Draws pictures and text at screen pixel positions through an orthographic camera of its own.
 * Subclasses of GuiElement supply quads in pixels and a byte key of what those depend on;
 * GuiElement::mesh rebuilds when the key changes and converts the pixels into the node's local
 * space. GuiCamera::Fit maps one world unit to one pixel, so pixel coordinates serve directly as
 * world x and y on the GUI plane. Each element's Awake and Update make sure the world has that
 * camera.
 */
#include "common/sprite/Gui.h"

#include <cmath>

#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/render/Camera.h"
#include "common/sprite/Sprite.h"

namespace nf {

namespace {

struct GuiCameraHolder : WorldService {
    explicit GuiCameraHolder(World&) {}
    Ref<GameObject> object;
};

// Appends the value's raw memory, so it suits plain values and pointers, a pointer counting by its
// address. Strings take the overload below.
template <class T>
void Put(std::string& key, const T& v) {
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// The length goes first so that neighbouring strings cannot run together: "ab" then "c" gives a
// different key from "a" then "bc".
void Put(std::string& key, const std::string& s) {
    Put(key, s.size());
    key += s;
}

}  // namespace

// --- GuiCamera

GuiCamera* GuiCamera::Ensure(World& world) {
    auto& holder = world.Service<GuiCameraHolder>();
    // An object already waiting to be destroyed counts as gone, so a new camera is made at once
    // instead of handing out one about to disappear.
    if (holder.object && !holder.object->isDestroyPending())
        if (auto* c = holder.object->GetComponent<GuiCamera>()) return c;
    GameObject* g = world.CreateObject("GUI Camera");
    holder.object = g;
    return g->AddComponent<GuiCamera>();
}

void GuiCamera::Awake() {
    Camera* cam = GetComponent<Camera>();
    if (!cam) cam = gameObject().AddComponent<Camera>();
    cam->orthographic = true;
    cam->depth = 1000;  // after every scene camera
    // Clearing depth but not colour keeps the scene's picture beneath the GUI.
    cam->clearFlags = CameraClear::Depth;
    cam->nearClipPlane = 1;
    cam->farClipPlane = 100;
    Fit();
}

void GuiCamera::Fit() {
    // One world unit per screen pixel, the screen's bottom left at (0, 0) of the GUI plane.
    Vec2 s = world().screenSize();
    // orthographicSize is half the visible height: a screen 768 pixels high gives 384, so 768
    // units fill it.
    if (Camera* cam = GetComponent<Camera>()) cam->orthographicSize = s.y * 0.5f;
    // The camera sits 50 units in front of the GUI plane, between its near plane at 1 and far
    // plane at 100. Changing one of these numbers means checking the others.
    transform().setPosition({s.x * 0.5f, s.y * 0.5f, kPlaneZ - 50});
    transform().setRotation(kIdentityRotation);
}

// --- GuiElement

GuiElement::GuiElement() {
    // setColor and mesh write the tint and texture into this material, so elements sharing one
    // would also share their look. With no depth test, sortingOrder alone decides what covers
    // what.
    auto m = MakeSpriteMaterial("GUI");
    m->depthTest = false;
    materials.push_back(m);
    mesh_.name = "GUI";
}

Color GuiElement::color() const {
    return materials.empty() || !materials[0] ? Color::White() : materials[0]->color;
}

void GuiElement::setColor(const Color& c) {
    if (materials.empty() || !materials[0]) materials.assign(1, MakeSpriteMaterial("GUI"));
    materials[0]->color = c;
}

void GuiElement::Awake() {
    sortingOrder = depth;
    GuiCamera::Ensure(world());
}

// Repeated each frame so that a changed depth takes effect and a GUI camera that was destroyed is
// replaced.
void GuiElement::Update() {
    sortingOrder = depth;
    GuiCamera::Ensure(world());
}

// An anchor of (0.5, 1) on a 1024x768 screen gives (512, 768), the middle of the top edge.
Vec2 GuiElement::AnchorPixel() const { return anchor * world().screenSize(); }

const Mesh* GuiElement::mesh() const {
    Mat4 toWorld = transform().localToWorldMatrix();
    // The key holds every input of the built quads. Whatever else comes to affect them must be
    // added here or in ContentKey, or the old mesh stays on screen.
    std::string key;
    Put(key, world().screenSize());
    Put(key, toWorld);
    Put(key, anchor);
    Put(key, depth);
    ContentKey(key);
    if (built_ && key == builtKey_) return &mesh_;

    Mesh screen;
    std::shared_ptr<Texture> texture;
    BuildScreenQuads(screen, texture);
    mesh_.positions.clear();
    mesh_.normals.clear();
    mesh_.uvs = screen.uvs;
    mesh_.colors.clear();
    mesh_.submeshes = screen.submeshes;
    // Keeps one submesh even when the element has nothing to draw, as with a missing font.
    if (mesh_.submeshes.empty()) mesh_.submeshes.emplace_back();
    // The quads are placed on the GUI plane in world space; the mesh is that seen from the node.
    if (std::abs(glm::determinant(toWorld)) > 1e-12f) {
        // Drawing applies the node's transform, so the inverse is applied here to cancel it. With
        // the node at x = 10, a corner at pixel 100 is stored as 90 and drawn at 100; moving the
        // node does not move the element.
        Mat4 toLocal = glm::inverse(toWorld);
        // Depth orders GUI elements through sortingOrder; so far from the origin z could not tell them apart.
        const float z = GuiCamera::kPlaneZ;
        for (const Vec3& p : screen.positions) {
            mesh_.positions.push_back(Vec3(toLocal * Vec4(p.x, p.y, z, 1)));
            // The 0 in w leaves translation out, as a direction needs; the normal faces -z,
            // towards the GUI camera.
            mesh_.normals.push_back(glm::normalize(Vec3(toLocal * Vec4(0, 0, -1, 0))));
        }
    } else {
        // A node scaled to almost nothing has no usable inverse. No positions were added, so the
        // uvs and submeshes are emptied to match.
        mesh_.uvs.clear();
        mesh_.submeshes.assign(1, {});
    }
    // The texture is null when the element built no quads, which also lets go of the previous
    // picture.
    if (!materials.empty() && materials[0]) materials[0]->texture = texture;
    mesh_.RecalculateBounds();
    mesh_.MarkChanged();
    built_ = true;
    builtKey_ = std::move(key);
    return &mesh_;
}

// --- GuiTexture

const SpriteDefinition* GuiTexture::Sprite(const SpriteSheet** sheet) const {
    const SpriteSheet* s = collection ? collection->sheet() : nullptr;
    // The sheet is handed out even when the sprite is not found; ContentKey uses it that way. A
    // non-null sprite implies a non-null sheet, which the callers rely on.
    if (sheet) *sheet = s;
    return s ? s->Find(spriteName) : nullptr;
}

Vec2 GuiTexture::PictureSize() const {
    if (texture) return {float(texture->width), float(texture->height)};
    // The sprite's size in its art set's pixels, not its rectangle in the atlas: a big backdrop may be
    // packed with fewer pixels than it is drawn with.
    if (const SpriteSheet* sheet = nullptr; const SpriteDefinition* d = Sprite(&sheet))
        return d->size * sheet->texelsPerUnit;
    return {0, 0};
}

Rect2 GuiTexture::ScreenRect() const {
    Vec2 picture = PictureSize();
    // Width and height fall back separately: an inset of (10, 20, 0, 50) on a 200x100 picture
    // gives a size of 200x50, and with the anchor at (0, 0) a rectangle from (10, 20) to (210,
    // 70).
    Vec2 size(pixelInset.z > 0 ? pixelInset.z : picture.x, pixelInset.w > 0 ? pixelInset.w : picture.y);
    Vec2 min = AnchorPixel() + Vec2(pixelInset.x, pixelInset.y);
    return {min, min + size};
}

void GuiTexture::BuildScreenQuads(Mesh& mesh, std::shared_ptr<Texture>& tex) const {
    Rect2 r = ScreenRect();
    if (texture) {
        tex = texture;
        AppendSpriteQuad(mesh, r.min, r.max, {0, 0}, {1, 1});
    } else if (const SpriteSheet* sheet = nullptr; const SpriteDefinition* d = Sprite(&sheet)) {
        tex = sheet->texture;
        AppendSpriteQuad(mesh, r.min, r.max, d->uvMin, d->uvMax);
    }
}

void GuiTexture::ContentKey(std::string& key) const {
    const SpriteSheet* sheet = nullptr;
    Sprite(&sheet);
    Put(key, texture.get());
    Put(key, sheet);
    Put(key, spriteName);
    Put(key, pixelInset);
}

// --- GuiText

const Font* GuiText::usedFont() const {
    return FontOrDefault(font, defaultFont_, reportedNoFont_, "GuiText " + gameObject().path());
}

Rect2 GuiText::ScreenRect() const {
    const Font* f = usedFont();
    if (!f) return {};
    // The text is laid out anew on each call, so HitTest on a GuiText costs a full layout.
    Rect2 block = LayoutText(*f, text, fontSize, alignment, lineSpacing).block;
    Vec2 at = AnchorPixel() + pixelOffset;
    return {block.min + at, block.max + at};
}

void GuiText::BuildScreenQuads(Mesh& mesh, std::shared_ptr<Texture>& tex) const {
    const Font* f = usedFont();
    if (!f) return;
    tex = f->texture();
    // Layout units are pixels here, since fontSize is in pixels, so the quads only need shifting
    // to the anchor.
    Vec2 at = AnchorPixel() + pixelOffset;
    for (const auto& q : LayoutText(*f, text, fontSize, alignment, lineSpacing).quads)
        AppendSpriteQuad(mesh, q.min + at, q.max + at, q.uvMin, q.uvMax);
}

// The colour is absent because it lives in the material and changes no quad.
void GuiText::ContentKey(std::string& key) const {
    Put(key, usedFont());
    Put(key, text);
    Put(key, fontSize);
    Put(key, alignment);
    Put(key, pixelOffset);
    Put(key, lineSpacing);
}

// --- scene fields

namespace {
template <class T>
void DescribeGuiElement(TypeBuilder<T>& t) {
    t.Field("anchor", &GuiElement::anchor);
    t.Field("depth", &GuiElement::depth);
    // The colour needs a custom reader because it is stored in the material, not in a member that
    // Field could point to.
    t.Custom("color", [](Component& c, const nlohmann::json& j, FieldReader&) {
        static_cast<GuiElement&>(c).setColor(ReadColor(j));
    });
}
}  // namespace

static const ComponentRegistration<GuiTexture> kGuiTexture("GuiTexture", [](TypeBuilder<GuiTexture>& t) {
    DescribeGuiElement(t);
    t.Field("texture", &GuiTexture::texture);
    t.Field("collection", &GuiTexture::collection);
    t.Field("sprite", &GuiTexture::spriteName);
    t.Field("pixelInset", &GuiTexture::pixelInset);
});

static const ComponentRegistration<GuiText> kGuiText("GuiText", [](TypeBuilder<GuiText>& t) {
    DescribeGuiElement(t);
    t.Field("text", &GuiText::text);
    t.Field("font", &GuiText::font);
    t.Field("fontSize", &GuiText::fontSize);
    t.EnumField("alignment", &GuiText::alignment, AnchorNames());
    t.Field("pixelOffset", &GuiText::pixelOffset);
    t.Field("lineSpacing", &GuiText::lineSpacing);
});

// Registered without a describer, as it has no fields to read from a scene.
static const ComponentRegistration<GuiCamera> kGuiCamera("GuiCamera", nullptr);

}  // namespace nf
