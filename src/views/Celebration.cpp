#include "views/Celebration.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/particles/ParticleEmitter.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "views/Bounce.h"

namespace nf {

static const ComponentRegistration<Celebration> kCelebration("Celebration", [](TypeBuilder<Celebration>& t) {
    t.Field("shapeConfetti", &Celebration::shapeConfetti);
    t.Field("buildingConfetti", &Celebration::buildingConfetti);
    t.Field("shapePieces", &Celebration::shapePieces);
    t.Field("buildingPieces", &Celebration::buildingPieces);
    t.Field("palette", &Celebration::palette);
    t.Message("StopAll", &Celebration::StopAll);
});

namespace {

// Paper in the colours of a toy box: red, orange, yellow, green, sky blue, violet, pink.
const std::vector<Color> kBrightPaper = {
    {1.00f, 0.23f, 0.28f}, {1.00f, 0.58f, 0.10f}, {1.00f, 0.88f, 0.12f}, {0.30f, 0.85f, 0.32f},
    {0.18f, 0.62f, 1.00f}, {0.62f, 0.38f, 1.00f}, {1.00f, 0.42f, 0.76f},
};

// Hops are measured in heights of what hops: a shape jumps a good way, a tall stack a little less.
constexpr float kShapeHop = 0.3f, kShapeSquash = 0.2f, kShapePeriod = 0.34f;
constexpr float kBuildingHop = 0.16f, kBuildingSquash = 0.13f, kBuildingPeriod = 0.42f;
// A building's party lasts as long as its shower: a shape finished meanwhile belongs to it.
constexpr float kBuildingSeconds = 2.0f;
// How much of the world a building puzzle shows from top to bottom at its stack on a 16:9 screen: the
// confetti's sizes are worked out there and keep their look on the screen wherever it is thrown.
constexpr float kReferenceViewHeight = 24.0f;

// Confetti is drawn by the camera that draws the shape: on the layer of its meshes (a view's own node
// may sit on another).
int DrawnLayer(const GameObject& node) {
    for (MeshRenderer* r : node.GetComponentsInChildren<MeshRenderer>())
        if (r->enabled()) return r->gameObject().layer();
    return node.layer();
}

}  // namespace

Celebration& Celebration::Of(World& world) {
    if (Celebration* c = world.FindObjectOfType<Celebration>(true)) return *c;
    GameObject* o = world.CreateObject("Celebration");
    return *o->AddComponent<Celebration>();
}

bool Celebration::DrawnBounds(const GameObject& node, Vec3& min, Vec3& max) {
    min = Vec3(std::numeric_limits<float>::max());
    max = Vec3(-std::numeric_limits<float>::max());
    bool any = false;
    for (MeshRenderer* r : node.GetComponentsInChildren<MeshRenderer>()) {
        const Mesh* m = r->mesh();
        if (!r->enabled() || !m || m->positions.empty()) continue;
        const Mat4& w = r->transform().worldMatrix();
        for (int k = 0; k < 8; ++k) {
            Vec3 c((k & 1) ? m->boundsMax.x : m->boundsMin.x, (k & 2) ? m->boundsMax.y : m->boundsMin.y,
                   (k & 4) ? m->boundsMax.z : m->boundsMin.z);
            Vec3 p(w * Vec4(c, 1));
            min = glm::min(min, p);
            max = glm::max(max, p);
            any = true;
        }
    }
    return any;
}

bool Celebration::celebratingBuilding() const {
    return buildingUntil_ >= 0 && world().time().time < buildingUntil_;
}

Bounce* Celebration::Hop(GameObject* node, const Style& style, bool yieldToOthers) {
    Vec3 lo, hi;
    Vec3 ground = node->transform().position();
    float height = 1;
    if (DrawnBounds(*node, lo, hi)) {
        ground = {(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f};
        height = std::max(hi.y - lo.y, 0.1f);
    }
    Bounce* b = node->GetComponent<Bounce>();
    if (!b) b = node->AddComponent<Bounce>();
    // A hop already running keeps the resting pose it knows; the pivot is worked out from that pose.
    if (!b->playing()) b->pivot = node->transform().InverseTransformPoint(ground);
    b->squash = style.squash;
    b->hop = style.hop * height;
    b->period = style.period;
    b->yieldToOthers = yieldToOthers;
    b->Play();
    bounces_.erase(std::remove_if(bounces_.begin(), bounces_.end(), [](const Ref<Bounce>& r) { return !r; }),
                   bounces_.end());
    if (std::find_if(bounces_.begin(), bounces_.end(), [b](const Ref<Bounce>& r) { return r.get() == b; }) ==
        bounces_.end())
        bounces_.emplace_back(b);
    return b;
}

ParticleEmitter* Celebration::Confetti(bool building) {
    Ref<ParticleEmitter>& slot = building ? buildingConfetti : shapeConfetti;
    if (ParticleEmitter* e = slot.get()) return e;
    GameObject* o = world().CreateObject(building ? "Building Confetti" : "Shape Confetti", &gameObject());
    auto* e = o->AddComponent<ParticleEmitter>();
    e->playOnAwake = false;
    slot = e;
    return e;
}

float Celebration::ViewHeightAt(World& world, Vec3 at, int layer) {
    const LayerMask bit = LayerBit(layer);
    Camera* cam = Camera::main(world);
    if (!cam || !(cam->cullingMask & bit)) {
        cam = nullptr;
        for (Camera* c : Camera::allCameras(world))
            if (c->cullingMask & bit) {
                cam = c;
                break;
            }
    }
    if (!cam) return kReferenceViewHeight;
    if (cam->orthographic) return 2 * cam->orthographicSize;
    const float depth = glm::dot(at - cam->transform().position(), cam->transform().forward());
    return 2 * std::max(depth, 0.1f) * std::tan(0.5f * cam->fieldOfView * kDegToRad);
}

namespace {
// How a burst of confetti flies; speeds, the fall and sizes are for the reference picture height.
struct ConfettiLook {
    float lifetime, lifetimeSpread, speed, speedSpread, coneAngle, gravity, startSize, endSize, spin;
};
constexpr ConfettiLook kShower{1.9f, 0.25f, 18, 0.4f, 45, 15, 1.1f, 0.95f, 420};
constexpr ConfettiLook kPop{1.15f, 0.3f, 11, 0.35f, 65, 18, 1.0f, 0.85f, 540};
}  // namespace

void Celebration::Burst(ParticleEmitter& e, bool building, Vec3 at, int layer) {
    // The same party on any screen and at any distance: sizes, speeds and the fall are measured in
    // heights of the picture at the burst, so the pieces look alike whether the camera is near or far.
    const float k = ViewHeightAt(world(), at, layer) / kReferenceViewHeight;
    e.looping = false;
    e.rate = 0;
    e.burstCount = 0;
    e.paper = true;
    e.materials[0]->texture = ParticleEmitter::PaperTexture();
    e.palette = palette.empty() ? kBrightPaper : palette;
    e.startColor = Color::White();
    e.endColor = {1, 1, 1, 0};
    e.direction = {0, 1, 0};
    e.sortingOrder = 5;
    e.maxParticles = 600;
    // A shower thrown high over the stack that drifts down across the picture, gone in two seconds; or
    // a quick pop around the shape, over in about a second.
    const ConfettiLook& look = building ? kShower : kPop;
    e.lifetime = look.lifetime;
    e.lifetimeSpread = look.lifetimeSpread;
    e.speed = look.speed * k;
    e.speedSpread = look.speedSpread;
    e.coneAngle = look.coneAngle;
    e.gravity = look.gravity * k;
    e.startSize = look.startSize * k;
    e.endSize = look.endSize * k;
    e.spin = look.spin;
    e.gameObject().setLayer(layer);
    e.transform().setPosition(at);
    e.transform().setRotation(kIdentityRotation);
    e.Emit(building ? buildingPieces : shapePieces);
}

void Celebration::CelebrateShape(GameObject* shape, bool yieldToOthers) {
    if (!shape) return;
    // The building's party already has this shape in it.
    if (celebratingBuilding()) return;
    log::Debug("Celebration: shape " + shape->path());
    Hop(shape, {kShapeSquash, kShapeHop, kShapePeriod}, yieldToOthers);
    Vec3 lo, hi;
    Vec3 at = shape->transform().position();
    if (DrawnBounds(*shape, lo, hi)) at = {(lo.x + hi.x) * 0.5f, hi.y, (lo.z + hi.z) * 0.5f};
    if (ParticleEmitter* e = Confetti(false)) Burst(*e, false, at, DrawnLayer(*shape));
}

void Celebration::CelebrateBuilding(GameObject* building) {
    if (!building) return;
    // Once per building, however many ask.
    if (celebratingBuilding()) return;
    buildingUntil_ = world().time().time + kBuildingSeconds;
    log::Debug("Celebration: building " + building->path());
    // The building's hop takes over from its shapes' little ones.
    for (auto& r : bounces_)
        if (Bounce* b = r.get(); b && &b->gameObject() != building) b->Stop();
    Hop(building, {kBuildingSquash, kBuildingHop, kBuildingPeriod}, false);
    Vec3 lo, hi;
    Vec3 at = building->transform().position();
    if (DrawnBounds(*building, lo, hi)) at = {(lo.x + hi.x) * 0.5f, hi.y, (lo.z + hi.z) * 0.5f};
    if (ParticleEmitter* e = Confetti(true)) Burst(*e, true, at, DrawnLayer(*building));
}

void Celebration::StopBounce(GameObject* node) {
    if (!node) return;
    if (Bounce* b = node->GetComponent<Bounce>()) b->Stop();
}

void Celebration::StopAll() {
    for (auto& r : bounces_)
        if (Bounce* b = r.get()) b->Stop();
    bounces_.clear();
    if (ParticleEmitter* e = shapeConfetti.get()) e->Clear();
    if (ParticleEmitter* e = buildingConfetti.get()) e->Clear();
    buildingUntil_ = -1;
}

bool Celebration::IsSounding(World& world, const std::shared_ptr<AudioClip>& clip) {
    return clip && world.Service<AudioSystem>().device().VoicesOf(clip->name) > 0;
}

bool Celebration::PlayJingle(AudioSource* source, const std::shared_ptr<AudioClip>& clip) {
    if (!source || !clip) return false;
    if (IsSounding(source->world(), clip)) {
        log::Debug("Celebration: " + clip->name + " is still playing; not again on top of it");
        return false;
    }
    source->PlayOneShot(clip);
    return true;
}

}  // namespace nf
