// The 2D camera: it shows a native resolution (in units, 1 unit = 1 pixel of the "1x" art) on whatever
// screen the game runs on, keeping the aspect, and converts between screen pixels and world points.
//
//   target resolution   the pixels the camera draws into (the screen, or its part of it)
//   scaled resolution   that area measured in units: what the camera actually shows
//   native resolution   the area the scenes are laid out for; fit decides how it maps onto the screen
//
// It drives a Camera on the same object (added when missing) as an orthographic camera whose view is
// centred on the object. Nodes that must stick to a screen edge use a ScreenAnchor.
#pragma once

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"
#include "common/render/Camera.h"
#include "common/sprite/Anchor.h"

namespace nf {

enum class Camera2DFit {
    Inside,  // the whole native area is visible; the longer side of the screen shows more
    Height,  // the native height fills the screen height
    Width,   // the native width fills the screen width
};

class Camera2D : public Component {
  public:
    Vec2 nativeResolution{1024, 768};
    Camera2DFit fit = Camera2DFit::Inside;

    Vec2 TargetResolution() const;
    Vec2 ScaledResolution() const;
    // Screen pixels per unit.
    float Zoom() const;
    // The world rectangle in view (in the camera's plane, for an unrotated camera).
    Rect2 VisibleRect() const;

    // A screen pixel (origin bottom left) to the world point `depth` units in front of the camera.
    Vec3 ScreenToWorld(Vec2 pixel, float depth = 0) const;
    // A world point to its screen pixel.
    Vec2 WorldToScreen(Vec3 world) const;

    // The Camera this one drives, set up for the present screen.
    Camera* camera() const;
    void Apply() const;

    // The enabled 2D camera whose Camera shows the layer, or null.
    static Camera2D* ForLayer(World& world, int layer);

  protected:
    void Awake() override;
    void Update() override;
};

// The camera that shows a layer: its 2D camera if it has one, else the top-most (highest depth) camera with
// the layer in its culling mask; the GUI's own camera never counts.
Camera* CameraForLayer(World& world, int layer);

// Where a screen pixel lands on the object's own x-y plane, in its local units, seen through the camera of
// its layer. False when no camera shows the layer or the plane is seen edge-on.
bool ScreenToLocalPoint(const GameObject& object, Vec2 pixel, Vec2& local);

// Keeps its node at a point of a 2D camera's view (a corner, an edge's middle, the centre) plus an offset,
// whatever the screen's aspect: HUD buttons in corners, rows laid out from the left edge.
class ScreenAnchor : public Component {
  public:
    Anchor anchor = Anchor::UpperLeft;
    Vec2 offset{0, 0};  // units
    Ref<Camera2D> cam;  // null: the 2D camera of the node's layer

    void Reposition();

  protected:
    void Start() override { Reposition(); }
    void Update() override { Reposition(); }
};

}  // namespace nf
