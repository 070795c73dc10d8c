/*
 * Draws a camera's view into a texture and shows it through a child sprite. Start makes the
 * texture and the sprite, and SetCamera ties a camera to the texture, before or after Start. From
 * then on Update compares a hash of the visible scene with the last one drawn and switches the
 * camera on only for frames that need a new picture. The camera belongs to someone else, so it is
 * touched later only while its target is still this texture.
 */
#include "menus/PreviewRender.h"

#include <cmath>
#include <cstring>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Sprite.h"

namespace nf {

static const ComponentRegistration<PreviewRender> kPreviewRender(
    "PreviewRender", [](TypeBuilder<PreviewRender>& t) {
        t.Field("targetSize", &PreviewRender::targetSize);
        t.Field("startingCamera", &PreviewRender::startingCamera);
        t.Message("Refresh", &PreviewRender::Refresh);
    });

namespace {
// Folds bytes into a running 64-bit number by xor and multiply, in the manner of FNV-1a. The order
// of the bytes counts, and the multiplication is meant to wrap around.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the raw memory of the value, so it suits plain types without padding or pointers;
    // stray padding bytes could make equal values look different.
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
};
}  // namespace

int RoundHalfToEven(float v) {
    const float f = std::floor(v);
    const float frac = v - f;
    int i = int(f);
    // 2.5 has the floor 2, which is even, and stays 2; 3.5 has the floor 3 and goes up to 4. The
    // test is for not 0 rather than for 1 because -3 % 2 is -1 in C++, so -2.5 correctly gives -2.
    if (frac > 0.5f || (frac == 0.5f && (i % 2) != 0)) ++i;
    return i;
}

Vec2 PreviewRender::PictureUnits() const {
    return {float(RoundHalfToEven(targetSize.x)), float(RoundHalfToEven(targetSize.y))};
}

void PreviewRender::Start() {
    const Vec2 units = PictureUnits();
    const int w = int(units.x), h = int(units.y);
    const int s = ArtSet::Current() == "2x" ? 1 : 0;
    // The shift doubles the size for "2x" art: 320 units become 640 pixels. The lower bound of 1
    // avoids an empty texture and a division by zero in RendererScale.
    const int pw = std::max(1, w << s), ph = std::max(1, h << s);
    renderTexture = Texture::MakeRenderTarget("Preview " + gameObject().path(), pw, ph);
    // A camera attached before Start had no texture to draw into and was left off. Attaching it
    // again completes the job, and it takes precedence over startingCamera.
    if (Camera* c = previewCamera.get())
        SetCamera(c);  // attached while the picture was still hidden
    else if (Camera* c = startingCamera.get())
        SetCamera(c);

    GameObject* r = world().CreateObject("renderer", &gameObject());
    r->setLayer(gameObject().layer());
    auto* sprite = r->AddComponent<Sprite>();
    sprite->SetSprite(SpriteCollection::FromTexture("renderer", renderTexture,
                                                    Vec4(0, 0, float(pw), float(ph)), Vec2(0, 0), 1.0f),
                      "renderer");
    sprite->sortingOrder = sortingOrder;
    r->transform().setLocalPosition(Vec3(0, 0, 0));
    // A picture 640 pixels wide for a target of 320 units gets the scale 320 / 640 = 0.5, so the
    // doubled pixels do not double its size on screen.
    const float scale = RendererScale(pw);
    r->transform().setLocalScale(Vec3(scale, scale, scale));
    renderer_ = r;
}

void PreviewRender::SetCamera(Camera* camera) {
    // The old camera loses its target and is switched off together: left on without a target it
    // would draw to the screen. Attaching the same camera again skips this.
    if (Camera* old = previewCamera.get(); old && old != camera) {
        old->targetTexture = nullptr;
        old->setEnabled(false);
    }
    previewCamera = camera;
    if (!camera) return;
    // While the picture is hidden the camera waits; it draws as soon as the picture shows.
    // A camera without the picture would draw over the whole screen, so it stays off until Start.
    camera->setEnabled(isActiveAndEnabled() && renderTexture != nullptr);
    camera->depth = 2;
    camera->targetTexture = renderTexture;
    // Forces one draw, as the new camera's signature could equal the stored one while the texture
    // holds nothing of its view.
    pendingDraws_ = 1;
}

// Only what is added here can trigger a redraw by itself. Other changes, such as a material
// swapped for another of the same colour, need a call to Refresh.
std::uint64_t PreviewRender::SceneSignature(const Camera& camera) const {
    Hasher hash;
    hash.Add(camera.transform().localToWorldMatrix());
    hash.Add(camera.fieldOfView);
    hash.Add(camera.backgroundColor);
    hash.Add(camera.cullingMask);
    for (Renderer* r : world().FindObjectsOfType<Renderer>()) {
        // Disabled renderers and layers the camera does not see are left out, so movement
        // elsewhere in the game does not cause redraws.
        if (!r->enabled() || !(LayerBit(r->gameObject().layer()) & camera.cullingMask)) continue;
        hash.Add(r->gameObject().id());
        hash.Add(r->transform().localToWorldMatrix());
        if (const Mesh* m = r->mesh()) hash.Add(m->version);
        for (const auto& mat : r->materials)
            if (mat) hash.Add(mat->color);
    }
    return hash.h;
}

void PreviewRender::Update() {
    Camera* camera = previewCamera.get();
    // A camera whose target has been changed is now used by something else, so its enabled state
    // is left alone.
    if (!camera || !renderTexture || camera->targetTexture != renderTexture) return;
    const std::uint64_t now = SceneSignature(*camera);
    // After SetCamera the pending draw switches the camera on for one frame; if the signature is
    // the same at the next Update, it goes off and the texture keeps the picture.
    if (now != drawnSignature_ || pendingDraws_ > 0) {
        // What changes later in this frame shows as a new signature next frame and is drawn then.
        camera->setEnabled(true);
        drawnSignature_ = now;
        if (pendingDraws_ > 0) --pendingDraws_;
        ++drawCount_;
    } else {
        camera->setEnabled(false);
    }
}

void PreviewRender::OnDisable() {
    if (Camera* c = previewCamera.get(); c && c->targetTexture == renderTexture) c->setEnabled(false);
}

void PreviewRender::OnDestroy() {
    if (Camera* c = previewCamera.get(); c && c->targetTexture == renderTexture) c->targetTexture = nullptr;
}

}  // namespace nf
