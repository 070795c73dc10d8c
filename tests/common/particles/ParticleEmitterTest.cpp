/*
 * Drives particle emitters through a World and checks the number, motion, look and mesh of their
 * particles against values worked out by hand. Make gives a quiet emitter on which a test turns on
 * what it measures, and Frames moves the world on in steps of 0.1 s, so frames count tenths of a
 * second. Emit adds particles at once, while rate and burst need a frame to run, and settings must
 * be in place before either. Tests that loop over separate cases share one World and destroy the
 * emitter after each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/core/SceneFile.h"
#include "common/particles/ParticleEmitter.h"
#include "common/render/Camera.h"

namespace nf {
namespace {

class ParticleEmitterTest : public ::testing::Test {
  protected:
    static constexpr float kStep = 0.1f;
    // The fixed step equals the frame step, so a frame of kStep matches one fixed step. A test
    // that runs frames of another length sets this again.
    void SetUp() override { world_.time().fixedStep = kStep; }

    // An emitter that does nothing until told: no rate, no burst, no spread.
    ParticleEmitter* Make(Vec3 at = {0, 0, 0}) {
        GameObject* g = world_.CreateObject("Sparks");
        g->transform().setPosition(at);
        auto* e = g->AddComponent<ParticleEmitter>();
        e->rate = 0;
        e->burstCount = 0;
        e->coneAngle = 0;
        // Long enough that no particle dies of age in the short runs below, so a count shows only
        // what was emitted. Tests about ageing set their own.
        e->lifetime = 10;
        return e;
    }
    void Frames(int n) { test::RunFrames(world_, n, kStep); }

    World world_;
};

TEST_F(ParticleEmitterTest, BurstsAtTheStartOfEachCycle) {
    const struct {
        bool looping;
        int afterTwoCycles;
    } cases[] = {{true, 40}, {false, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.looping ? "looping" : "once");
        ParticleEmitter* e = Make();
        e->burstCount = 20;
        e->duration = 1;
        e->looping = c.looping;
        Frames(1);
        EXPECT_EQ(e->liveCount(), 20);
        EXPECT_TRUE(e->isEmitting());
        Frames(5);
        EXPECT_EQ(e->liveCount(), 20);  // nothing more inside the cycle
        // Eleven frames in all make 1.1 s, just past the 1 s cycle. A looping emitter has then
        // burst twice, 2 x 20 = 40, and the first 20 are still alive with their 10 s lives.
        Frames(5);
        EXPECT_EQ(e->liveCount(), c.afterTwoCycles);
        EXPECT_EQ(e->isEmitting(), c.looping);
        world_.Destroy(&e->gameObject());
        Frames(1);
    }
}

TEST_F(ParticleEmitterTest, ParticlesEndAtTheEndOfTheirLives) {
    ParticleEmitter* e = Make();
    e->lifetime = 0.5f;
    e->looping = false;
    // Counted straight away, with no frame in between: Emit does not wait for the next update.
    e->Emit(8);
    EXPECT_EQ(e->liveCount(), 8);
    Frames(4);  // 0.4 s old
    EXPECT_EQ(e->liveCount(), 8);
    Frames(2);  // 0.6 s
    EXPECT_EQ(e->liveCount(), 0);

    // With a spread, lives fall between (1 - spread) and 1 of the lifetime: some go early, none late.
    e->lifetime = 1;
    e->lifetimeSpread = 0.5f;
    // Lives now lie between 0.5 and 1 s. At 0.4 s none can have ended, at 0.7 s some have and some
    // have not, and at 1.1 s all have. A hundred particles make it very unlikely that chance puts
    // them all on one side of 0.7 s.
    e->Emit(100);
    Frames(4);
    EXPECT_EQ(e->liveCount(), 100);
    Frames(3);
    EXPECT_GT(e->liveCount(), 0);
    EXPECT_LT(e->liveCount(), 100);
    Frames(4);
    EXPECT_EQ(e->liveCount(), 0);
}

TEST_F(ParticleEmitterTest, GravityPullsParticlesDown) {
    const struct {
        float gravity;
        Vec3 direction;
        float speed;
    } cases[] = {{9.81f, {0, 1, 0}, 0}, {9.81f, {0, 1, 0}, 3}, {4, {1, 0, 0}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gravity " << c.gravity << ", speed " << c.speed);
        ParticleEmitter* e = Make({1, 2, 3});
        e->gravity = c.gravity;
        e->direction = c.direction;
        e->speed = c.speed;
        e->Emit(1);
        // Ten frames make exactly 1 s, which is why the time factors below are 1 for the throw and
        // 0.5 for the fall.
        Frames(10);
        ASSERT_EQ(e->liveCount(), 1);
        const ParticleEmitter::Particle& p = e->particles()[0];
        // Fallen by close to g t^2 / 2 below where the throw alone would have taken it.
        const Vec3 thrown = Vec3(1, 2, 3) + c.direction * c.speed * 1.0f;
        // Moving once per 0.1 s frame does not give exactly 0.5 g: the sum is 0.45 g or 0.55 g,
        // depending on whether position or velocity is updated first. A tolerance of 0.06 g takes
        // in both orders.
        EXPECT_NEAR(p.position.y, thrown.y - c.gravity * 0.5f, c.gravity * 0.06f);
        EXPECT_NEAR(p.position.x, thrown.x, 1e-4);
        EXPECT_NEAR(p.position.z, thrown.z, 1e-4);
        EXPECT_NEAR(p.velocity.y, c.direction.y * c.speed - c.gravity * 1.0f, 1e-3);
        world_.Destroy(&e->gameObject());
        Frames(1);
    }
}

TEST_F(ParticleEmitterTest, RateEmitsEvenlyOverTime) {
    const struct {
        float rate;
        // The rates and steps do not always divide evenly: 25 a second in steps of 0.1 s is 2.5
        // particles a frame, so the fraction must be carried over. After 0.5 s that gives 12,
        // after 1 s 25.
        float step;
    } cases[] = {{10, 0.1f}, {10, 1.0f / 60}, {25, 0.1f}, {3, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " a second in steps of " << c.step);
        world_.time().fixedStep = c.step;
        ParticleEmitter* e = Make();
        e->rate = c.rate;
        e->duration = 100;
        e->lifetime = 100;
        int frames = 0;
        for (double checkAt : {0.5, 1.0, 2.0}) {
            // The small slack keeps rounding in the step from adding a frame when the product
            // falls just short of the time to check.
            while (frames * double(c.step) < checkAt - 1e-6) {
                world_.Frame(c.step);
                ++frames;
            }
            // Every particle due so far, whatever the frame rate; the first is due at 1 / rate.
            const double elapsed = frames * double(c.step);
            // The same slack here keeps a product such as 9.9999999 from being floored to 9.
            EXPECT_EQ(e->liveCount(), int(std::floor(c.rate * elapsed + 1e-6)))
                << "after " << elapsed << " s";
            float oldest = 0;
            for (const auto& p : e->particles()) oldest = std::max(oldest, p.age);
            // Age counts from the moment a particle was due, not from the end of the frame that
            // made it. At 25 a second the first is due at 0.04 s, so after 0.5 s it must be 0.46 s
            // old, although the first frame ended at 0.1 s.
            EXPECT_NEAR(oldest, elapsed - 1.0 / c.rate, 1e-3);
        }
        world_.Destroy(&e->gameObject());
        world_.Frame(c.step);
    }
}

TEST_F(ParticleEmitterTest, ColourAndSizeFollowTheLife) {
    ParticleEmitter* e = Make();
    e->lifetime = 1;
    e->startColor = Color(1, 0, 0, 1);
    e->endColor = Color(0, 0, 1, 0);
    e->startSize = 0.2f;
    e->endSize = 1.0f;
    e->Emit(1);
    const struct {
        // Frames to run since the previous entry, not since birth: 0, then 3, then 5 more, which
        // makes 0.8 s of a 1 s life. The entry with 0 checks the values a particle has at birth.
        int frames;
        float t;  // fraction of the life
    } steps[] = {{0, 0}, {3, 0.3f}, {5, 0.8f}};
    for (const auto& s : steps) {
        Frames(s.frames);
        SCOPED_TRACE(testing::Message() << "at " << s.t << " of its life");
        ASSERT_EQ(e->liveCount(), 1);
        const auto& p = e->particles()[0];
        EXPECT_NEAR(p.color.r, 1 - s.t, 1e-4);
        EXPECT_NEAR(p.color.b, s.t, 1e-4);
        EXPECT_NEAR(p.color.a, 1 - s.t, 1e-4);
        // Size goes in a straight line from 0.2 to 1.0: at 0.3 of the life it is 0.44, at 0.8 it
        // is 0.84.
        EXPECT_NEAR(p.size, 0.2f + 0.8f * s.t, 1e-4);
        // The drawing carries the same colour on each corner.
        const Mesh* m = e->mesh();
        ASSERT_EQ(m->colors.size(), 4u);
        for (const Color& col : m->colors) EXPECT_EQ(col, p.color);
    }
}

TEST_F(ParticleEmitterTest, LiveCountFollowsPlayStopClearAndTheLimit) {
    ParticleEmitter* e = Make();
    e->rate = 10;
    e->duration = 100;
    e->maxParticles = 25;
    Frames(10);
    EXPECT_EQ(e->liveCount(), 10);
    e->Stop();
    Frames(5);
    EXPECT_EQ(e->liveCount(), 10);  // in flight still
    EXPECT_FALSE(e->isEmitting());
    // Emit works on a stopped emitter too. With 10 in flight and a limit of 25, only 15 of the 30
    // find room.
    e->Emit(30);
    EXPECT_EQ(e->liveCount(), 25);  // beyond the limit is dropped
    e->Clear();
    EXPECT_EQ(e->liveCount(), 0);
    e->Play();
    // At 10 a second each 0.1 s frame brings one particle, so 3 shows that neither the stopped
    // time nor the cleared particles count.
    Frames(3);
    EXPECT_EQ(e->liveCount(), 3);

    // Switching the object off ends its particles; on again, it starts over.
    e->gameObject().SetActive(false);
    EXPECT_EQ(e->liveCount(), 0);
    e->gameObject().SetActive(true);
    EXPECT_TRUE(e->isEmitting());
    Frames(2);
    EXPECT_EQ(e->liveCount(), 2);

    // An emitter that does not play when it wakes only emits when told.
    e->gameObject().SetActive(false);
    // Changed while the object is off, so that switching it on finds the new value. The rate is
    // still 10, so 3 particles would appear if it played.
    e->playOnAwake = false;
    e->gameObject().SetActive(true);
    Frames(3);
    EXPECT_EQ(e->liveCount(), 0);
}

TEST_F(ParticleEmitterTest, ExtremeSettingsStayBoundedAndQuick) {
    const struct {
        const char* label;
        float rate, lifetime, duration;
        int burst, maxParticles;
        // The largest count allowed, from whichever bound is tighter. For the sparks it is the
        // life: 1e9 a second x 1e-4 s leaves 100000 alive at once, below the limit of 1000000. No
        // life or a negative limit must give 0.
        int atMost;
    } cases[] = {
        {"a flood", 1e9f, 1, 1, 0, 500, 500},
        {"a flood of sparks that die at once", 1e9f, 1e-4f, 1, 0, 1000000, 100000},
        {"a huge burst", 0, 1, 1, 2000000000, 300, 300},
        {"no cycle length", 5, 1, 0, 5, 1000, 1000},
        {"no life", 100, 0, 1, 10, 1000, 0},
        {"no room", 100, 1, 1, 10, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ParticleEmitter* e = Make();
        e->rate = c.rate;
        e->lifetime = c.lifetime;
        e->duration = c.duration;
        e->burstCount = c.burst;
        e->maxParticles = c.maxParticles;
        Frames(3);
        EXPECT_LE(e->liveCount(), c.atMost);
        // Four corners for each particle. This also runs when none is alive, so mesh() must then
        // give an empty mesh and not null.
        EXPECT_EQ(e->mesh()->positions.size(), std::size_t(e->liveCount()) * 4);
        world_.Destroy(&e->gameObject());
        Frames(1);
    }
}

TEST_F(ParticleEmitterTest, SameSeedSameParticlesAndTheConeIsKept) {
    // The seed is set before Emit, since that is where the random values are used. Emitters a and
    // b emit one after the other in the same world, so they match only if each draws its own
    // sequence from its seed and not from a shared one.
    auto run = [&](int seed, Vec3 at) {
        ParticleEmitter* e = Make(at);
        e->seed = seed;
        e->coneAngle = 30;
        e->speed = 2;
        e->speedSpread = 0.5f;
        e->direction = {0, 0, 1};
        e->Emit(200);
        return e;
    };
    ParticleEmitter* a = run(7, {0, 0, 0});
    ParticleEmitter* b = run(7, {0, 0, 0});
    ParticleEmitter* c = run(8, {0, 0, 0});
    Frames(3);
    ASSERT_EQ(a->liveCount(), 200);
    bool allSame = true, allSameAsOther = true;
    for (int i = 0; i < 200; ++i) {
        const auto &pa = a->particles()[i], &pb = b->particles()[i], &pc = c->particles()[i];
        allSame = allSame && pa.position == pb.position && pa.velocity == pb.velocity;
        allSameAsOther = allSameAsOther && pa.velocity == pc.velocity;
        const float s = glm::length(pa.velocity);
        // Speed spreads both ways, 2 x (1 - 0.5) = 1 to 2 x (1 + 0.5) = 3, unlike the life, which
        // is only shortened. Gravity acting during the three frames would break these bounds.
        EXPECT_GE(s, 1.0f - 1e-4f);
        EXPECT_LE(s, 3.0f + 1e-4f);
        // The cone's axis is z, so z over speed is the cosine of the angle to it. Rounding can
        // take that just past 1, where acos gives NaN, hence the clamp. The cone angle is measured
        // from the axis to the side, not across.
        const float angle = std::acos(std::clamp(pa.velocity.z / s, -1.0f, 1.0f)) * kRadToDeg;
        EXPECT_LE(angle, 30.0f + 1e-3f);
    }
    EXPECT_TRUE(allSame);
    EXPECT_FALSE(allSameAsOther);
}

TEST_F(ParticleEmitterTest, DrawsAQuadPerParticleFacingTheCamera) {
    ParticleEmitter* e = Make({0, 0, 5});
    e->startSize = e->endSize = 0.5f;
    e->Emit(3);
    // No camera: flat in the x-y plane.
    const Mesh* m = e->mesh();
    ASSERT_EQ(m->positions.size(), 12u);
    ASSERT_EQ(m->submeshes.size(), 1u);
    // Two triangles of three indices for each of the 3 quads.
    EXPECT_EQ(m->submeshes[0].size(), 18u);
    EXPECT_EQ(m->uvs.size(), 12u);
    for (const Vec3& p : m->positions) EXPECT_NEAR(p.z, 0, 1e-5);  // local to the emitter at z 5
    // No frame has run since Emit, so the three particles still lie on one spot and the bounds are
    // as wide as a single quad.
    EXPECT_NEAR(m->boundsMax.x - m->boundsMin.x, 0.5f, 1e-5);
    ASSERT_TRUE(e->materials[0]);
    EXPECT_EQ(e->materials[0]->shader, ShaderKind::Sprite);
    EXPECT_TRUE(e->materials[0]->transparent);
    EXPECT_EQ(e->materials[0]->texture, ParticleEmitter::DotTexture());

    // A main camera looking down: the quads lie flat, facing it, and the emitter's own turn and scale
    // do not change their size in the world.
    GameObject* camObject = world_.CreateObject("Main Camera");
    camObject->setTag("MainCamera");
    camObject->AddComponent<Camera>();
    camObject->transform().setPosition({0, 10, 5});
    camObject->transform().setEulerAngles({90, 0, 0});
    e->transform().setEulerAngles({0, 0, 40});
    e->transform().setLocalScale({2, 2, 2});
    // No frame has run since the camera was added and the emitter turned, so mesh() has to take
    // both into account when it is called.
    m = e->mesh();
    const Mat4 toWorld = e->transform().localToWorldMatrix();
    Vec3 lo(1e9f), hi(-1e9f);
    // The first four corners are one particle's quad. They are local to the emitter, so they are
    // taken to the world before measuring; if the scale of 2 were not cancelled out, the sides
    // would come to 1 instead of 0.5.
    for (int i = 0; i < 4; ++i) {
        Vec3 w = Vec3(toWorld * Vec4(m->positions[std::size_t(i)], 1));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    EXPECT_NEAR(hi.y - lo.y, 0, 1e-4);
    EXPECT_NEAR(hi.x - lo.x, 0.5f, 1e-4);
    EXPECT_NEAR(hi.z - lo.z, 0.5f, 1e-4);

    // The dot: opaque white at the centre, clear at the rim.
    auto dot = ParticleEmitter::DotTexture();
    ASSERT_EQ(dot->rgba.size(), std::size_t(dot->width) * std::size_t(dot->height) * 4);
    // Pixels lie row by row with four bytes each; the last of the four is alpha.
    auto alpha = [&](int x, int y) { return dot->rgba[std::size_t(y * dot->width + x) * 4 + 3]; };
    EXPECT_GT(alpha(dot->width / 2, dot->height / 2), 240);
    EXPECT_EQ(alpha(0, 0), 0);
    // The middle of an edge is the stricter test: a dot too large for its texture would still be
    // clear in the corners but cut off here.
    EXPECT_EQ(alpha(dot->width / 2, 0), 0);
}

TEST_F(ParticleEmitterTest, ReadsItsSettingsFromASceneFile) {
    Scene& scene = world_.scenes().CreateScene("end");
    SceneLoadReport report = LoadSceneJson(world_, scene, R"({ "objects": [
        { "name": "Fireworks", "components": [ { "type": "ParticleEmitter",
            "burstCount": 30, "rate": 0, "lifetime": 2, "gravity": 3, "coneAngle": 180, "looping": false,
            "startColor": [1, 0.5, 0, 1], "endSize": 0.1, "seed": 42, "sortingOrder": 4 } ] } ] })",
                                           "fireworks.json");
    // The message is evaluated only on failure, so errors[0] is not read from an empty list.
    ASSERT_TRUE(report.ok()) << report.errors[0];
    auto* e = world_.Find("Fireworks")->GetComponent<ParticleEmitter>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->burstCount, 30);
    EXPECT_FLOAT_EQ(e->gravity, 3);
    EXPECT_FLOAT_EQ(e->coneAngle, 180);
    EXPECT_FALSE(e->looping);
    EXPECT_EQ(e->startColor, Color(1, 0.5f, 0, 1));
    EXPECT_FLOAT_EQ(e->endSize, 0.1f);
    EXPECT_EQ(e->seed, 42);
    EXPECT_EQ(e->sortingOrder, 4);
    // The burst comes with the first frame; a rate of 0 adds nothing to it, and the 2 s life keeps
    // all 30 alive.
    Frames(1);
    EXPECT_EQ(e->liveCount(), 30);
}

TEST_F(ParticleEmitterTest, ConfettiPiecesKeepOneColourOfThePaletteAndStaySolidUntilLate) {
    ParticleEmitter* e = Make();
    e->palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    e->paper = true;
    // White, so that any blend towards the end colour would show as a colour outside the palette.
    // Only its alpha of 0 may have an effect.
    e->endColor = {1, 1, 1, 0};
    e->lifetime = 1;
    e->Emit(60);
    Frames(1);
    std::vector<Color> first;
    for (const auto& p : e->particles()) {
        // Alpha is set to 1 because it fades on its own; only red, green and blue are compared
        // with the palette.
        const Color c{p.color.r, p.color.g, p.color.b, 1};
        EXPECT_TRUE(std::find(e->palette.begin(), e->palette.end(), c) != e->palette.end());
        EXPECT_EQ(p.color.a, 1.0f) << "solid for most of its life";
        first.push_back(c);
    }
    // With 60 pieces and three colours about 20 of each are expected, so more than 5 leaves wide
    // room for chance.
    EXPECT_GT(std::count(first.begin(), first.end(), e->palette[0]), 5) << "every colour comes up";
    EXPECT_GT(std::count(first.begin(), first.end(), e->palette[2]), 5);
    Frames(7);  // 0.8 s: fading out, each piece still its own colour
    ASSERT_EQ(e->liveCount(), 60);
    // Pieces are matched by index, which works only while none has died since the colours were
    // noted; the check for 60 above makes sure of that.
    for (std::size_t i = 0; i < first.size(); ++i) {
        const auto& p = e->particles()[i];
        EXPECT_EQ((Color{p.color.r, p.color.g, p.color.b, 1}), first[i]);
        EXPECT_LT(p.color.a, 1.0f);
        EXPECT_GT(p.color.a, 0.0f);
    }
    e->Clear();
    e->Emit(1);
    ASSERT_TRUE(e->mesh());
    EXPECT_EQ(e->mesh()->positions.size(), 4u) << "a piece is one quad";
}

}  // namespace
}  // namespace nf
