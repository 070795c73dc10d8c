// A particle system: soft round dots that are emitted in bursts or at a steady rate, fly out in a cone,
// fall under gravity, and change size and colour over their lives (fireworks, the sparkle at a finished
// building). Particles live in world space, so moving the emitter leaves the flying ones behind.
//
// The simulation runs in Update with the frame's game time and a seeded random sequence, so a run with a
// fixed step repeats exactly. Each emission cycle lasts `duration`: a burst of `burstCount` at its start
// and `rate` per second through it; a looping emitter starts the next cycle, another stops emitting.
//
// Confetti: with a palette each particle keeps one of its colours for life (tinted by the start-to-end
// colour, so the end colour's alpha fades it), and `paper` draws flat paper pieces that spin and flutter
// as they fall instead of soft glowing dots.
//
// Drawing: the dots are camera-facing quads, built when the renderer asks for the mesh. They face the
// main camera when it sees the emitter's layer, otherwise the first camera by depth that does (the level
// and end-screen cameras), and with no camera at all they face -z, towards an unrotated camera. They are
// turned to the camera's orientation rather than towards its position, so under a perspective camera the
// dots stay round and parallel to the screen, as under an orthographic one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/core/Types.h"
#include "common/render/MeshRenderer.h"

namespace nf {

class Camera;

class ParticleEmitter : public Renderer {
  public:
    // --- scene settings
    int burstCount = 0;  // particles at the start of each cycle
    float rate = 10;     // particles per second through the cycle
    float duration = 1;  // seconds per cycle
    bool looping = true;
    bool playOnAwake = true;   // emits whenever its object becomes active
    float lifetime = 1;        // seconds
    float lifetimeSpread = 0;  // 0..1: each life is shorter by up to this fraction, at random
    float speed = 2;           // world units per second
    float speedSpread = 0;     // 0..1: each speed is off by up to this fraction either way
    Vec3 direction{0, 1, 0};   // the cone's axis, in the emitter's own axes
    float coneAngle = 25;      // degrees from the axis; 180 sends particles every way
    float gravity = 0;         // world units per second squared, downwards (world -y)
    float startSize = 0.25f;   // world units across
    float endSize = 0.25f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    int maxParticles = 1000;  // emissions beyond this many live particles are dropped
    int seed = 1;
    std::vector<Color> palette;  // when set, each particle takes one of these colours
    bool paper = false;          // paper pieces (twice as tall as wide) that spin and flutter
    float spin = 360;            // paper: up to this many degrees per second, either way

    ParticleEmitter();

    // Emits n particles now, whether or not the emitter is emitting.
    void Emit(int n);
    // Starts a new cycle (with its burst) from now.
    void Play();
    // Ends emitting; the particles in flight live out their lives.
    void Stop();
    // Removes every particle at once.
    void Clear();
    bool isEmitting() const { return emitting_; }
    int liveCount() const { return int(particles_.size()); }

    struct Particle {
        Vec3 position;  // world
        Vec3 velocity;
        float age = 0;
        float life = 1;
        Color color;
        float size = 0;
        Color tint = Color::White();  // its palette colour
        float angle = 0;              // paper: degrees about the view axis
        float spinRate = 0;           // degrees per second
        float flutterRate = 0;        // radians per second of its tumble
    };
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances the particles by dt seconds and emits what is due (Update does this with the frame time).
    void Simulate(float dt);
    const Mesh* mesh() const override;

    // The soft round dot the particles are drawn with, made once.
    static std::shared_ptr<Texture> DotTexture();
    // A crisp rounded piece of paper, for confetti.
    static std::shared_ptr<Texture> PaperTexture();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    // One particle born `age` seconds ago at the emitter.
    void Spawn(float age);
    void Step(Particle& p, float dt) const;
    float Random();  // [0, 1)
    const Camera* FacingCamera() const;

    std::vector<Particle> particles_;
    bool emitting_ = false;
    bool burstDone_ = false;
    double cycleTime_ = 0;
    double emittedThisCycle_ = 0;  // a count, kept as a double like the cycle time it is compared with
    std::uint64_t random_ = 0;
    bool seeded_ = false;

    mutable Mesh mesh_;
    mutable bool meshStale_ = true;
    mutable Quat builtFacing_{1, 0, 0, 0};
    mutable Mat4 builtMatrix_{1.0f};
};

}  // namespace nf
