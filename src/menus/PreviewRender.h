// Shows what a camera sees on the HUD: the camera draws into an off-screen picture, and a sprite named
// "renderer" (a child of this node, its lower left corner at the node) shows the picture at `targetSize`
// units whatever the art set. The picture has twice the pixels on "2x" screens.
//
// The camera draws only when what it shows has changed (the models, their colours, the camera itself),
// so a still preview costs one sprite per frame; the picture keeps what was drawn last.
// Uses: common (core, rendering, 2D toolkit).
#pragma once

#include <cstdint>
#include <memory>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class Camera;
class GameObject;
struct Texture;

class PreviewRender : public Component {
  public:
    Vec2 targetSize{320, 240};  // units
    int sortingOrder = 2;       // of the "renderer" sprite, to draw over the panel behind it
    Ref<Camera> startingCamera;
    Ref<Camera> previewCamera;
    std::shared_ptr<Texture> renderTexture;

    // Detaches (and switches off) the camera drawing now, and attaches this one (null: none).
    void SetCamera(Camera* camera);
    // Draws the picture again at the next frame even if nothing it shows seems to have changed.
    void Refresh() { pendingDraws_ = 1; }
    // How many frames the camera has been asked to draw (benchmarks and tests watch it).
    std::uint64_t drawCount() const { return drawCount_; }
    GameObject* rendererObject() const { return renderer_.get(); }

  protected:
    // The picture's size in units before the art set's scale.
    virtual Vec2 PictureUnits() const;
    // The "renderer" sprite's scale, given the picture's width in pixels.
    virtual float RendererScale(int pixelWidth) const { return targetSize.x / float(pixelWidth); }
    void Start() override;
    void Update() override;
    // A hidden picture costs nothing: its camera rests until the picture shows again.
    void OnEnable() override { pendingDraws_ = 1; }
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // Mixes everything the camera would draw into one number.
    std::uint64_t SceneSignature(const Camera& camera) const;
    Ref<GameObject> renderer_;
    std::uint64_t drawnSignature_ = 0;
    int pendingDraws_ = 0;
    std::uint64_t drawCount_ = 0;
};

// Rounds to the nearest whole number, halves to the even one (320.5 gives 320, 321.5 gives 322).
int RoundHalfToEven(float v);

}  // namespace nf
