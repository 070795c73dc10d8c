// A camera: how it projects, what it draws (layers), where on the screen and in which order.
#pragma once

#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Types.h"
#include "common/geometry/Geometry.h"
#include "common/render/Mesh.h"

namespace nf {

enum class CameraClear { SolidColor, Depth, Nothing };
// When a camera drawing into a texture draws again: once what it would draw has changed (its models,
// their poses, meshes, materials and pictures, the camera itself), every frame, or when changed but at
// most once per `targetRedrawInterval` seconds of game time.
enum class TargetRedraw { WhenChanged, EveryFrame, AtInterval };

class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // lower depths draw first
    LayerMask cullingMask = kAllLayers;
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    Vec4 rect{0, 0, 1, 1};                   // viewport in fractions of the screen (x, y, width, height)
    std::shared_ptr<Texture> targetTexture;  // draws into this picture instead of the screen
    TargetRedraw targetRedraw = TargetRedraw::WhenChanged;
    float targetRedrawInterval = 0.1f;

    // The size of what the camera draws into, in pixels.
    Vec2 targetSize() const;
    Vec4 pixelRect() const;  // x, y, width, height in pixels, origin bottom left
    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    // A ray from the camera through a screen pixel (origin bottom left).
    Ray ScreenPointToRay(Vec2 pixel) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 pixelAndDepth) const;

    // The enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main(World& world);
    // Every enabled camera on an active object, sorted by depth.
    static std::vector<Camera*> allCameras(World& world);
};

}  // namespace nf
