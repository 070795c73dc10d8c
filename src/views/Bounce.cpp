#include "views/Bounce.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/core/GameObject.h"
#include "common/core/Lifetime.h"
#include "common/core/Registry.h"
#include "common/core/World.h"

namespace nf {

static const ComponentRegistration<Bounce> kBounce("Bounce", [](TypeBuilder<Bounce>& t) {
    t.Field("squash", &Bounce::squash);
    t.Field("hop", &Bounce::hop);
    t.Field("period", &Bounce::period);
    t.Field("pivot", &Bounce::pivot);
    t.Field("yieldToOthers", &Bounce::yieldToOthers);
    t.Message("Play", &Bounce::Play);
    t.Message("Stop", &Bounce::Stop);
});

namespace {

constexpr float kPi = 3.14159265f;

// Lays every hop over its node after the tweens of the frame have written theirs, so the hop shows on
// top of a glide instead of being overwritten by it.
class BounceService : public WorldService {
  public:
    explicit BounceService(World&) {}
    int order() const override { return -5; }  // after the tweens (-10), before the sound
    void Add(Bounce* b) {
        for (auto& r : bounces_)
            if (r.get() == b) return;
        bounces_.emplace_back(b);
    }
    void Advance(World& world) override {
        const float dt = world.time().deltaTime;
        // Apply may end a hop; walk a copy.
        std::vector<Ref<Bounce>> now = bounces_;
        for (auto& r : now)
            if (Bounce* b = r.get(); b && b->playing()) b->Apply(dt);
        bounces_.erase(std::remove_if(bounces_.begin(), bounces_.end(),
                                      [](const Ref<Bounce>& r) { return !r || !r->playing(); }),
                       bounces_.end());
    }

  private:
    std::vector<Ref<Bounce>> bounces_;
};

}  // namespace

void Bounce::Curve(float t, float period, float squash, float hop, float& height, float& lift) {
    const float T = std::max(period, 0.01f);
    height = 1;
    lift = 0;
    if (t <= 0 || t >= 2 * T) return;
    // A damped swing that starts by squashing: down at T/4, stretched at 3T/4 as it rises, a smaller
    // squash when it lands at 5T/4, and still again at 2T.
    height = 1 - squash * std::sin(2 * kPi * t / T) * std::exp(-0.9f * t / T);
    // Off the table from the top of the first stretch's rise (T/2) until the landing (5T/4).
    if (t > T / 2 && t < 1.25f * T) lift = hop * std::sin(kPi * (t - T / 2) / (0.75f * T));
}

float Bounce::progress() const {
    return playing_ ? std::clamp(age_ / std::max(duration(), 1e-4f), 0.0f, 1.0f) : 1.0f;
}

void Bounce::Play() {
    // Hopping again from the start keeps the resting pose it has; the node now shows the hop.
    if (!playing_) wrote_ = false;
    playing_ = true;
    age_ = 0;
    world().Service<BounceService>().Add(this);
}

void Bounce::Stop() {
    if (!playing_) return;
    Rest();
    playing_ = false;
    Finish();
}

void Bounce::Rest() {
    if (!wrote_) return;
    Transform& t = transform();
    if (t.localPosition() == wrotePosition_) t.setLocalPosition(restPosition_);
    if (t.localScale() == wroteScale_) t.setLocalScale(restScale_);
    wrote_ = false;
}

void Bounce::Finish() {
    playing_ = false;
    world().Destroy(this);
}

void Bounce::OnDestroy() {
    if (playing_) Rest();
    playing_ = false;
}

void Bounce::Apply(float dt) {
    if (!playing_) return;
    Transform& t = transform();
    const bool moved = wrote_ && t.localPosition() != wrotePosition_;
    const bool scaled = wrote_ && t.localScale() != wroteScale_;
    if (yieldToOthers && (moved || scaled)) {
        // Someone has taken the node (a finger dragging the shape): what they wrote stands, and what
        // they left alone goes back to rest.
        Rest();
        Finish();
        return;
    }
    if (!wrote_ || moved) restPosition_ = t.localPosition();
    if (!wrote_ || scaled) restScale_ = t.localScale();

    age_ += std::max(dt, 0.0f);
    if (age_ >= duration()) {
        t.setLocalPosition(restPosition_);
        t.setLocalScale(restScale_);
        wrote_ = false;
        Finish();
        return;
    }
    float height = 1, lift = 0;
    Curve(age_, period, squash, hop, height, lift);
    const float width = 1 / std::sqrt(std::max(height, 0.05f));
    const Vec3 f(width, height, width);
    const Vec3 scale = restScale_ * f;
    // Scaled about the pivot in the node's own axes, then lifted straight up in the world.
    Vec3 offset = t.localRotation() * (restScale_ * (pivot - f * pivot));
    Vec3 up(0, lift, 0);
    if (Transform* parent = t.parent()) up = Vec3(parent->worldToLocalMatrix() * Vec4(0, lift, 0, 0));
    wrotePosition_ = restPosition_ + offset + up;
    wroteScale_ = scale;
    t.setLocalPosition(wrotePosition_);
    t.setLocalScale(wroteScale_);
    wrote_ = true;
}

}  // namespace nf
