/*
 * Fits a 2D view of a chosen native size to the screen and converts between pixels and world or
 * node positions. Zoom, the number of pixels per unit, is the base of it all: the visible
 * rectangle, both conversions and the orthographic size that Apply writes to the Camera. Pointer
 * tests go from a layer to its camera and then along a ray to the object's plane. Anchors place
 * their nodes from the same visible rectangle.
 */
#include "common/sprite/Camera2D.h"

#include <cmath>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Gui.h"

namespace nf {

namespace {
// Without a Camera beside it, the whole screen stands in, so the size calculations work even
// before Awake has added one.
Vec4 PixelRectOf(const Camera2D& c) {
    if (Camera* cam = c.camera()) return cam->pixelRect();
    Vec2 s = c.world().screenSize();
    return {0, 0, s.x, s.y};
}

// The world's active 2D cameras in the order a walk of its scenes meets them, found again only when objects,
// components or their activation have changed: anchors, faders and touch areas ask for their layer's
// camera every frame, and each walk looks at every component of every object.
class Camera2DIndex : public WorldService {
  public:
    explicit Camera2DIndex(World&) {}
    const std::vector<Camera2D*>& Cameras(World& world) {
        // valid_ forces the first walk even if the structure version happens to equal the initial
        // 0. The list holds plain pointers, good only until the structure changes, so callers
        // should fetch it again rather than keep it.
        if (!valid_ || version_ != GameObject::structureVersion()) {
            version_ = GameObject::structureVersion();
            cameras_ = world.FindObjectsOfType<Camera2D>();
            valid_ = true;
        }
        return cameras_;
    }

  private:
    std::vector<Camera2D*> cameras_;
    std::uint64_t version_ = 0;
    bool valid_ = false;
};
}  // namespace

Camera* Camera2D::camera() const { return GetComponent<Camera>(); }

Vec2 Camera2D::TargetResolution() const {
    Vec4 r = PixelRectOf(*this);
    return {r.z, r.w};
}

// With a native size of 1000x500 on a 2000x1500 target, byWidth is 2 and byHeight 3. Inside takes
// 2, showing 1000x750 units, so the whole native area fits; Height takes 3 and cuts the sides. A
// size of zero or less gives 1, which keeps the divisions by Zoom valid.
float Camera2D::Zoom() const {
    Vec2 t = TargetResolution();
    if (t.x <= 0 || t.y <= 0 || nativeResolution.x <= 0 || nativeResolution.y <= 0) return 1;
    float byWidth = t.x / nativeResolution.x, byHeight = t.y / nativeResolution.y;
    switch (fit) {
        case Camera2DFit::Height:
            return byHeight;
        case Camera2DFit::Width:
            return byWidth;
        case Camera2DFit::Inside:
            break;
    }
    return std::min(byWidth, byHeight);
}

Vec2 Camera2D::ScaledResolution() const { return TargetResolution() / Zoom(); }

// Uses the camera's position but not its rotation, so it matches the view of a camera that is not
// turned.
Rect2 Camera2D::VisibleRect() const {
    Vec2 centre(transform().position());
    Vec2 half = ScaledResolution() * 0.5f;
    return {centre - half, centre + half};
}

// Measures from the middle of the pixel rectangle: at zoom 2 in a 2000x1500 view, pixel (1200,
// 750) lies 100 units along the camera's right axis. WorldToScreen is the inverse, except that
// depth is lost.
Vec3 Camera2D::ScreenToWorld(Vec2 pixel, float depth) const {
    Vec4 r = PixelRectOf(*this);
    Vec2 offset = (pixel - Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f)) / Zoom();
    const Transform& t = transform();
    return t.position() + t.right() * offset.x + t.up() * offset.y + t.forward() * depth;
}

Vec2 Camera2D::WorldToScreen(Vec3 world) const {
    Vec4 r = PixelRectOf(*this);
    const Transform& t = transform();
    Vec3 d = world - t.position();
    return Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f) +
           Vec2(glm::dot(d, t.right()), glm::dot(d, t.up())) * Zoom();
}

void Camera2D::Apply() const {
    if (Camera* cam = camera()) {
        cam->orthographic = true;
        // The orthographic size is half the visible height: 750 visible units give 375.
        cam->orthographicSize = ScaledResolution().y * 0.5f;
    }
}

void Camera2D::Awake() {
    if (!camera()) gameObject().AddComponent<Camera>();
    Apply();
}

// Repeated each frame because the pixel rectangle, the native size or the fit may have changed.
void Camera2D::Update() { Apply(); }

Camera2D* Camera2D::ForLayer(World& world, int layer) {
    for (Camera2D* c : world.Service<Camera2DIndex>().Cameras(world)) {
        Camera* cam = c->camera();
        // Switches and culling mask are read on each call, so changing a mask needs no new walk.
        // The first match in walk order wins.
        if (c->enabled() && cam && cam->enabled() && (cam->cullingMask & LayerBit(layer))) return c;
    }
    return nullptr;
}

Camera* CameraForLayer(World& world, int layer) {
    if (Camera2D* c = Camera2D::ForLayer(world, layer)) {
        // Brings the projection up to date first, so a ray cast before this camera's next Update
        // already uses the present screen size.
        c->Apply();
        return c->camera();
    }
    std::vector<Camera*> cameras = Camera::allCameras(world);
    // Walked from the back, so the last listed camera that shows the layer is chosen.
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
        Camera* cam = *it;
        // Cameras drawing into pictures are not what the pointer sees; the GUI camera shows only the GUI.
        if (cam->targetTexture || cam->GetComponent<GuiCamera>()) continue;
        if (cam->cullingMask & LayerBit(layer)) return cam;
    }
    return nullptr;
}

// Cuts the pixel's ray with the object's own x-y plane and gives the point in the object's
// coordinates. On false, local is left as it was.
bool ScreenToLocalPoint(const GameObject& object, Vec2 pixel, Vec2& local) {
    Camera* cam = CameraForLayer(object.world(), object.layer());
    if (!cam) return false;
    Ray ray = cam->ScreenPointToRay(pixel);
    const Transform& t = object.transform();
    Vec3 normal = t.forward();
    float facing = glm::dot(normal, ray.direction);
    // A plane seen edge-on has no usable crossing, and the division below would blow up.
    if (std::abs(facing) < 1e-6f) return false;
    float along = glm::dot(normal, t.position() - ray.origin) / facing;
    // An orthographic ray stands for the whole line of sight; a perspective one only looks ahead.
    if (!cam->orthographic && along < 0) return false;
    local = Vec2(t.InverseTransformPoint(ray.GetPoint(along)));
    return true;
}

void ScreenAnchor::Reposition() {
    Camera2D* c = cam ? cam.get() : Camera2D::ForLayer(world(), gameObject().layer());
    if (!c) return;
    Rect2 view = c->VisibleRect();
    // For UpperRight, a view from (-500, -375) to (500, 375) and offset (-20, -20) give (480,
    // 355).
    Vec2 p = view.min + AnchorFraction(anchor) * view.size() + offset;
    // Sets the world position, whatever the parent's, and keeps z so the drawing depth is not
    // disturbed.
    transform().setPosition(Vec3(p, transform().position().z));
}

static const ComponentRegistration<Camera2D> kCamera2D("Camera2D", [](TypeBuilder<Camera2D>& t) {
    t.Field("nativeResolution", &Camera2D::nativeResolution);
    t.EnumField("fit", &Camera2D::fit, {"Inside", "Height", "Width"});
});

static const ComponentRegistration<ScreenAnchor> kScreenAnchor("ScreenAnchor",
                                                               [](TypeBuilder<ScreenAnchor>& t) {
                                                                   t.EnumField("anchor",
                                                                               &ScreenAnchor::anchor,
                                                                               AnchorNames());
                                                                   t.Field("offset", &ScreenAnchor::offset);
                                                                   t.Field("cam", &ScreenAnchor::cam);
                                                               });

}  // namespace nf
