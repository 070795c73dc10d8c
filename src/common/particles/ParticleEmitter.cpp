/*
 * Particles are simulated in world space and drawn as quads that face a camera. Each update ages
 * the living, removes the dead and then spawns what fell due during the step, already aged to the
 * step's end. The mesh is built only when asked for, and again only after the particles, the
 * camera's rotation or the emitter's matrix have changed; meshStale_ carries that news from the
 * simulation. Play and Stop switch the timed emission, while Emit adds particles at once whether
 * or not it is running.
 */
#include "common/particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/render/Camera.h"

namespace nf {

// A static object, so the type is registered during start-up. The strings are the names data is
// read by, so renaming one breaks the scenes that use it.
static const ComponentRegistration<ParticleEmitter> kParticleEmitter(
    "ParticleEmitter", [](TypeBuilder<ParticleEmitter>& t) {
        t.Field("burstCount", &ParticleEmitter::burstCount);
        t.Field("rate", &ParticleEmitter::rate);
        t.Field("duration", &ParticleEmitter::duration);
        t.Field("looping", &ParticleEmitter::looping);
        t.Field("playOnAwake", &ParticleEmitter::playOnAwake);
        t.Field("lifetime", &ParticleEmitter::lifetime);
        t.Field("lifetimeSpread", &ParticleEmitter::lifetimeSpread);
        t.Field("speed", &ParticleEmitter::speed);
        t.Field("speedSpread", &ParticleEmitter::speedSpread);
        t.Field("direction", &ParticleEmitter::direction);
        t.Field("coneAngle", &ParticleEmitter::coneAngle);
        t.Field("gravity", &ParticleEmitter::gravity);
        t.Field("startSize", &ParticleEmitter::startSize);
        t.Field("endSize", &ParticleEmitter::endSize);
        t.Field("startColor", &ParticleEmitter::startColor);
        t.Field("endColor", &ParticleEmitter::endColor);
        t.Field("maxParticles", &ParticleEmitter::maxParticles);
        t.Field("seed", &ParticleEmitter::seed);
        t.Field("palette", &ParticleEmitter::palette);
        t.Field("spin", &ParticleEmitter::spin);
        // Paper pieces come with their own picture unless the scene gives one.
        t.Custom("paper", [](Component& c, const nlohmann::json& j, FieldReader& r) {
            auto& e = static_cast<ParticleEmitter&>(c);
            FieldCodec<bool>::Read(j, r, e.paper);
            auto& tex = e.materials[0]->texture;
            // Each built-in picture is a single shared instance, so comparing pointers tells
            // whether the texture is still a default. A picture of the scene's own is left alone
            // whichever of the two fields is read first.
            if (e.paper && tex == ParticleEmitter::DotTexture()) tex = ParticleEmitter::PaperTexture();
            if (!e.paper && tex == ParticleEmitter::PaperTexture()) tex = ParticleEmitter::DotTexture();
        });
        t.Field("sortingOrder", &ParticleEmitter::sortingOrder);
        // Another picture for the dots; without one they are the soft round dot.
        t.Custom("texture", [](Component& c, const nlohmann::json& j, FieldReader& r) {
            std::shared_ptr<Texture> tex;
            FieldCodec<std::shared_ptr<Texture>>::Read(j, r, tex);
            static_cast<ParticleEmitter&>(c).materials[0]->texture =
                tex ? tex : ParticleEmitter::DotTexture();
        });
        t.NamesAsset("texture", typeid(Texture));
        t.Message("Play", &ParticleEmitter::Play);
        t.Message("Stop", &ParticleEmitter::Stop);
        t.Message("Clear", &ParticleEmitter::Clear);
        t.Message("Emit", &ParticleEmitter::Emit);
    });

namespace {
constexpr int kMaxCyclesPerStep = 256;
constexpr float kPi = 3.14159265f;
}  // namespace

std::shared_ptr<Texture> ParticleEmitter::DotTexture() {
    // Built on first use and shared by all emitters that show it, so changing its pixels would
    // change them all.
    static const std::shared_ptr<Texture> dot = [] {
        auto t = std::make_shared<Texture>();
        t->name = "ParticleDot";
        t->width = t->height = 64;
        t->rgba.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // A bright core that fades smoothly to nothing at the rim, so dots glow rather than show
                // an edge, and overlapping ones blend into one soft light.
                float dx = (float(x) + 0.5f) / 32.0f - 1.0f, dy = (float(y) + 0.5f) / 32.0f - 1.0f;
                // Without the cap the corners, at d of about 1.39, would pass the curve's low
                // point and come back with an alpha near 0.58.
                float d = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
                // An inverted smoothstep: 1 at the centre, 0.5 at d = 0.5 and 0 at the rim, flat
                // at both ends.
                float a = 1.0f - d * d * (3.0f - 2.0f * d);
                std::uint8_t* px = &t->rgba[std::size_t(y * 64 + x) * 4];
                px[0] = px[1] = px[2] = 255;
                px[3] = std::uint8_t(std::lround(a * 255.0f));
            }
        return t;
    }();
    return dot;
}

std::shared_ptr<Texture> ParticleEmitter::PaperTexture() {
    static const std::shared_ptr<Texture> paper = [] {
        auto t = std::make_shared<Texture>();
        t->name = "ParticlePaper";
        t->width = 32;
        t->height = 64;
        t->rgba.resize(32 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x) {
                // A slip of paper with softly rounded corners and a one-pixel soft edge, so it stays
                // crisp when small without jagged rims; a faint fold line down its middle catches light.
                float px = std::abs((float(x) + 0.5f) - 16.0f), py = std::abs((float(y) + 0.5f) - 32.0f);
                float qx = std::max(px - 10.0f, 0.0f), qy = std::max(py - 26.0f, 0.0f);
                // Signed distance in pixels to a rounded rectangle with half extents 15 by 31 (10
                // + 5 and 26 + 5) and corner radius 5; negative inside.
                float outside = std::sqrt(qx * qx + qy * qy) - 5.0f;
                float a = std::clamp(0.5f - outside, 0.0f, 1.0f);
                // Only columns 15 and 16 lie within a pixel of the middle, each half a pixel off,
                // so they get 1 - 0.12 * 0.5 = 0.94 and the rest stay white.
                float shade = 1.0f - 0.12f * std::max(0.0f, 1.0f - std::abs(float(x) + 0.5f - 16.0f));
                std::uint8_t* p = &t->rgba[std::size_t(y * 32 + x) * 4];
                p[0] = p[1] = p[2] = std::uint8_t(std::lround(shade * 255.0f));
                p[3] = std::uint8_t(std::lround(a * 255.0f));
            }
        return t;
    }();
    return paper;
}

// The field readers use materials[0] and the mesh builder submeshes[0] without a check, so both
// must exist from construction. The material is made per emitter, so changing one emitter's
// texture leaves the others as they are.
ParticleEmitter::ParticleEmitter() {
    auto m = std::make_shared<Material>();
    m->name = "Particles";
    m->shader = ShaderKind::Sprite;
    m->transparent = true;
    m->doubleSided = true;
    m->texture = DotTexture();
    materials.push_back(std::move(m));
    mesh_.name = "Particles";
    mesh_.submeshes.emplace_back();
}

void ParticleEmitter::OnEnable() {
    if (playOnAwake) {
        Clear();
        Play();
    }
}

void ParticleEmitter::OnDisable() {
    Clear();
    // Otherwise an emitter enabled again with playOnAwake off would carry on with its interrupted
    // cycle.
    emitting_ = false;
}

void ParticleEmitter::Update() { Simulate(world().time().deltaTime); }

// Starts a fresh cycle, burst included. Living particles stay and the random sequence runs on.
void ParticleEmitter::Play() {
    emitting_ = true;
    burstDone_ = false;
    cycleTime_ = 0;
    emittedThisCycle_ = 0;
}

// Living particles still move and age, because Simulate steps them before it looks at this flag.
void ParticleEmitter::Stop() { emitting_ = false; }

void ParticleEmitter::Clear() {
    particles_.clear();
    meshStale_ = true;
}

void ParticleEmitter::Emit(int n) {
    // Spawn may reject a particle, so the list need not grow on each turn; counting i is what
    // bounds the loop.
    for (int i = 0; i < n && int(particles_.size()) < maxParticles; ++i) Spawn(0);
    meshStale_ = true;
}

float ParticleEmitter::Random() {
    // Seeding waits for the first draw, so a seed read after construction still counts. Once
    // seeded_ is set, changing the seed has no effect.
    if (!seeded_) {
        random_ = std::uint64_t(std::uint32_t(seed)) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
        seeded_ = true;
    }
    // splitmix64: the same numbers on every platform, unlike the standard distributions.
    std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The shift leaves 24 bits, which a float holds exactly, so the result lies in [0, 1) and
    // never rounds up to 1.
    return float(z >> 40) * (1.0f / 16777216.0f);
}

void ParticleEmitter::Step(Particle& p, float dt) const {
    p.age += dt;
    // Velocity changes before position and the new velocity is used for the move: from rest with
    // gravity 10 and dt 0.1, y velocity becomes -1 and y drops by 0.1.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    const float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
    // Paper stays solid and fades only in the last part of its life, as it flutters away.
    const Color c = Lerp(startColor, endColor, paper ? std::max(0.0f, t - 0.6f) / 0.4f : t);
    // Worked out afresh from the start and end colours at each step, so the tint never compounds.
    // For paper, t = 0.8 is halfway through the fade.
    p.color = {c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a * p.tint.a};
    p.size = startSize + (endSize - startSize) * t;
    p.angle += p.spinRate * dt;
}

// Age is how long the particle has already lived by the end of this step. The order of the random
// draws below fixes what a seed looks like, so moving or adding one changes existing effects.
void ParticleEmitter::Spawn(float age) {
    if (int(particles_.size()) >= maxParticles) return;
    Particle p;
    // The spread only shortens: lifetime 2 with spread 0.5 gives lives above 1 and up to 2.
    // Simulate relies on lifetime being the upper limit when it skips particles.
    p.life = lifetime * (1.0f - std::clamp(lifetimeSpread, 0.0f, 1.0f) * Random());

    // A direction spread evenly over the cap of the cone around the axis.
    Vec3 axis = transform().TransformDirection(direction);
    // A zero direction cannot be normalized and would give NaN, so it falls back to straight up.
    axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(0, 1, 0);
    const float cone = std::clamp(coneAngle, 0.0f, 180.0f) * kDegToRad;
    // Equal steps of the cosine cover equal areas of the sphere, whereas an evenly drawn angle
    // would crowd the axis. With a 90 degree cone a draw of 0.5 gives cosine 0.5, which is 60
    // degrees off the axis.
    const float cosTheta = 1.0f - Random() * (1.0f - std::cos(cone));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = 2.0f * kPi * Random();
    // The helper must not be parallel to the axis, or the cross product vanishes and u becomes
    // NaN; a nearly vertical axis therefore uses x.
    const Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 u = glm::normalize(glm::cross(helper, axis));
    const Vec3 v = glm::cross(axis, u);
    const Vec3 dir = axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
    // Unlike the lifetime, speed varies both ways: speed 4 with spread 0.25 gives 3 to 5.
    const float s = speed * (1.0f + std::clamp(speedSpread, 0.0f, 1.0f) * (2.0f * Random() - 1.0f));

    // Only emitters that use them draw these, so plain ones keep their random sequence.
    if (!palette.empty())
        p.tint = palette[std::min(std::size_t(Random() * float(palette.size())), palette.size() - 1)];
    if (paper) {
        p.angle = 360.0f * Random();
        p.spinRate = spin * (2.0f * Random() - 1.0f);
        p.flutterRate = 4.0f + 8.0f * Random();
    }

    // Rejected only after all its draws, so a particle that is dropped here uses up as many random
    // numbers as one that is kept. The negated test also turns away a NaN life.
    if (!(p.life > 0) || age >= p.life) return;
    p.position = transform().position();
    p.velocity = dir * s;
    // Needed even at age 0, since this also sets the first colour and size.
    Step(p, age);
    particles_.push_back(p);
}

void ParticleEmitter::Simulate(float dt) {
    dt = std::max(dt, 0.0f);
    // The living are stepped before any spawning; newborns get their age in Spawn and would
    // otherwise be aged twice.
    for (Particle& p : particles_) Step(p, dt);
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());
    meshStale_ = true;
    if (!emitting_) return;

    // Everything born in this step, each with the age it has reached by the step's end, so a steady
    // stream stays even whatever the frame rate.
    const double cycle = duration > 0.01f ? double(duration) : 0.01;
    // The step's end on the current cycle's clock. With cycle 1, cycleTime_ 0.9 and dt 0.3 it is
    // 1.2; the first pass emits up to 1, and the second sees 0.2 and starts the next cycle's burst
    // at that age.
    double end = cycleTime_ + double(dt);
    for (int pass = 0; pass < kMaxCyclesPerStep; ++pass) {
        const double upTo = std::min(end, cycle);
        // The burst belongs to time 0 of the cycle, so its age is the whole of end.
        if (!burstDone_) {
            burstDone_ = true;
            for (int i = 0; i < burstCount && int(particles_.size()) < maxParticles; ++i) Spawn(float(end));
        }
        if (rate > 0 && std::isfinite(rate)) {
            // Particle n is born at n / rate. The small addition keeps a product that rounding
            // left just under a whole number from delaying its particle by a step.
            const double due = std::floor(double(rate) * upTo + 1e-6);
            // Those that would already have lived out their lives are skipped, not made and dropped.
            emittedThisCycle_ =
                std::max(emittedThisCycle_, std::floor((end - double(lifetime)) * double(rate)));
            // With rate 5, lifetime 2 and end 10 in a longer cycle, counting resumes from 40, born
            // at 8 and just expired, so at most 41 to 50 are made, however long the step.
            while (emittedThisCycle_ < due) {
                if (int(particles_.size()) >= maxParticles) {
                    // Births that find no room are written off, so they do not all rush out once
                    // space appears.
                    emittedThisCycle_ = due;
                    break;
                }
                emittedThisCycle_ += 1;
                Spawn(float(end - emittedThisCycle_ / double(rate)));
            }
        }
        // An end exactly on the cycle's length counts as finished, so a looping emitter starts its
        // next burst in this same step at age 0.
        if (end < cycle) {
            cycleTime_ = end;
            return;
        }
        if (!looping) {
            // The last cycle's burst and stream were emitted above, up to the cycle's end, so
            // stopping here cuts nothing short.
            emitting_ = false;
            cycleTime_ = cycle;
            return;
        }
        end -= cycle;
        burstDone_ = false;
        emittedThisCycle_ = 0;
    }
    // Reached only when one step spans more cycles than the pass limit. The whole cycles left over
    // are skipped, but the position within the cycle is kept.
    cycleTime_ = std::fmod(end, cycle);
}

const Camera* ParticleEmitter::FacingCamera() const {
    World& w = world();
    const LayerMask bit = LayerBit(gameObject().layer());
    // The main camera is preferred, but only if it draws this object's layer; otherwise the first
    // camera that does is used. With none, the quads are built unrotated.
    if (Camera* c = Camera::main(w); c && (c->cullingMask & bit)) return c;
    for (Camera* c : Camera::allCameras(w))
        if (c->cullingMask & bit) return c;
    return nullptr;
}

const Mesh* ParticleEmitter::mesh() const {
    const Camera* cam = FacingCamera();
    const Quat facing = cam ? cam->transform().rotation() : kIdentityRotation;
    const Mat4 matrix = transform().localToWorldMatrix();
    // The comparison is exact, so even the smallest turn or move rebuilds the mesh, while repeated
    // requests between changes cost nothing.
    if (!meshStale_ && facing == builtFacing_ && matrix == builtMatrix_) return &mesh_;
    meshStale_ = false;
    builtFacing_ = facing;
    builtMatrix_ = matrix;

    mesh_.positions.clear();
    mesh_.uvs.clear();
    mesh_.colors.clear();
    mesh_.normals.clear();
    auto& indices = mesh_.submeshes[0];
    indices.clear();
    // A matrix flattened by a zero scale has no inverse; the mesh is then left empty rather than
    // filled with NaN.
    const bool invertible = std::abs(glm::determinant(matrix)) > 1e-12f;
    if (invertible && !particles_.empty()) {
        // Vertices are stored in the object's own space. Taking its matrix out here means that
        // applying it again puts each particle back at its world position, so old ones do not
        // follow a moving emitter.
        const Mat4 toLocal = glm::inverse(matrix);
        const Vec3 right = facing * Vec3(1, 0, 0), up = facing * Vec3(0, 1, 0),
                   forward = facing * Vec3(0, 0, 1);
        // Farthest first, so nearer dots blend over farther ones.
        std::vector<std::uint32_t> order(particles_.size());
        std::iota(order.begin(), order.end(), 0u);
        // Depth is measured along the view direction; the camera's position would shift all depths
        // alike and is not needed. The stable sort keeps particles of equal depth from swapping
        // places and flickering.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return glm::dot(particles_[a].position, forward) > glm::dot(particles_[b].position, forward);
        });
        mesh_.positions.reserve(order.size() * 4);
        mesh_.uvs.reserve(order.size() * 4);
        mesh_.colors.reserve(order.size() * 4);
        indices.reserve(order.size() * 6);
        for (std::uint32_t i : order) {
            const Particle& p = particles_[i];
            Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            if (paper) {
                // Half as wide as tall, turned in the picture plane, and narrowing and widening as
                // the slip tumbles.
                const float a = p.angle * kDegToRad;
                // Runs from 0.25 to 1, so a slip never vanishes edge-on. At size 2 it is 2 tall
                // and between 0.25 and 1 wide.
                const float flutter = 0.25f + 0.75f * std::abs(std::cos(p.flutterRate * p.age));
                const Vec3 along = right * std::cos(a) + up * std::sin(a);
                const Vec3 across = up * std::cos(a) - right * std::sin(a);
                r = along * (p.size * 0.25f * flutter);
                u = across * (p.size * 0.5f);
            }
            // Taken before the corners are added, so it is the index of the first. They go bottom
            // left, bottom right, top right, top left, and the texture coordinates below must keep
            // that order.
            const auto base = std::uint32_t(mesh_.positions.size());
            for (const Vec3& corner :
                 {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u})
                mesh_.positions.push_back(Vec3(toLocal * Vec4(corner, 1)));
            mesh_.uvs.insert(mesh_.uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
            mesh_.colors.insert(mesh_.colors.end(), 4, p.color);
            // Clockwise as the camera sees it, like the built-in quad.
            indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    // Also done when no quads were made, so that the bounds of earlier particles do not linger.
    mesh_.RecalculateBounds();
    mesh_.MarkChanged();
    return &mesh_;
}

}  // namespace nf
