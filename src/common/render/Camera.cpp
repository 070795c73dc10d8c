/*
 * Registers the fields a camera is loaded with and works out the rest from them on each call, so
 * nothing here has to be refreshed after a change. The target's size gives the pixel rectangle,
 * that gives the aspect, and that the projection; the conversions between screen and world share
 * this one chain. The static lookups search the world for enabled cameras.
 */
#include "common/render/Camera.h"

#include <algorithm>

#include "common/core/Registry.h"
#include "common/core/World.h"

namespace nf {

static const ComponentRegistration<Camera> kCamera("Camera", [](TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("orthographic", &Camera::orthographic);
    t.Field("orthographicSize", &Camera::orthographicSize);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("depth", &Camera::depth);
    t.Custom("cullingMask", [](Component& c, const nlohmann::json& j, FieldReader&) {
        // A list of layer numbers, or a raw mask.
        auto& cam = static_cast<Camera&>(c);
        if (j.is_array()) {
            // The mask starts with all layers on, so it is emptied before the listed ones are
            // added; an empty list leaves none.
            cam.cullingMask = 0;
            for (auto& l : j) {
                long long layer = 0;
                if (!IntegerInRange(l, 0, 31, layer))
                    FieldReader::Fail("layers are numbers 0..31, got " + Brief(l));
                cam.cullingMask |= LayerBit(int(layer));
            }
        } else if (j.is_number_unsigned() || j.is_number_integer()) {
            cam.cullingMask = std::uint32_t(ReadInteger(j, 0, 0xffffffffLL));
        } else {
            FieldReader::Fail("expected a list of layers");
        }
    });
    t.EnumField("clearFlags", &Camera::clearFlags, {"SolidColor", "Depth", "Nothing"});
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("rect", &Camera::rect);
    t.Field("targetTexture", &Camera::targetTexture);
    t.EnumField("targetRedraw", &Camera::targetRedraw, {"WhenChanged", "EveryFrame", "AtInterval"});
    t.Field("targetRedrawInterval", &Camera::targetRedrawInterval);
});

Vec2 Camera::targetSize() const {
    if (targetTexture) return {float(targetTexture->width), float(targetTexture->height)};
    return world().screenSize();
}

// A rect of {0.5, 0, 0.5, 1} on a 2048x1536 target gives {1024, 0, 1024, 1536}.
Vec4 Camera::pixelRect() const {
    Vec2 s = targetSize();
    return {rect.x * s.x, rect.y * s.y, rect.z * s.x, rect.w * s.y};
}

// The shape of the viewport, not of the whole target: 1024x1536 gives about 0.67. A viewport
// without height gives 1 instead of dividing by zero.
float Camera::aspect() const {
    Vec4 r = pixelRect();
    return r.w > 0 ? r.z / r.w : 1.0f;
}

Mat4 Camera::viewMatrix() const { return ViewMatrix(transform().position(), transform().rotation()); }

Mat4 Camera::projectionMatrix() const {
    if (orthographic) return Orthographic(orthographicSize, aspect(), nearClipPlane, farClipPlane);
    return Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::ScreenPointToRay(Vec2 pixel) const {
    return nf::ScreenPointToRay(pixel, targetSize(), pixelRect(), viewMatrix(), projectionMatrix());
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
    return nf::WorldToScreenPoint(p, targetSize(), pixelRect(), viewMatrix(), projectionMatrix());
}

Vec3 Camera::ScreenToWorldPoint(Vec3 pixelAndDepth) const {
    Ray r = ScreenPointToRay({pixelAndDepth.x, pixelAndDepth.y});
    // Depth is measured along the camera's forward axis, like WorldToScreenPoint's z.
    float along = glm::dot(r.direction, transform().forward());
    Vec3 start = r.origin;
    float startDepth = glm::dot(start - transform().position(), transform().forward());
    // Off the centre the ray runs at a slant, so the depth still to go is divided by the forward
    // part of each step: from depth 0.3 to 10 with `along` 0.8, t is 9.7 / 0.8 = 12.125. A ray
    // running sideways or backwards yields its start.
    float t = along > 1e-6f ? (pixelAndDepth.z - startDepth) / along : 0.0f;
    return start + r.direction * t;
}

// Of several tagged objects the first with an enabled camera wins; a switched-off one does not end
// the search.
Camera* Camera::main(World& world) {
    for (GameObject* g : world.FindGameObjectsWithTag("MainCamera"))
        if (Camera* c = g->GetComponent<Camera>(); c && c->enabled()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras(World& world) {
    std::vector<Camera*> all = world.FindObjectsOfType<Camera>();
    all.erase(std::remove_if(all.begin(), all.end(), [](Camera* c) { return !c->enabled(); }), all.end());
    // Stable, so cameras of equal depth keep the order the world listed them in.
    std::stable_sort(all.begin(), all.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return all;
}

}  // namespace nf
