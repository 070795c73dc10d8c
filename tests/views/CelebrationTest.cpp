// The celebration of a finished shape or building on its own: the hop sits on top of whatever the views'
// own tweens do and always ends at the exact resting pose, the confetti comes and goes, one party per
// building, and a jingle never sounds twice at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/particles/ParticleEmitter.h"
#include "common/render/MeshRenderer.h"
#include "common/tween/Tween.h"
#include "support/CaseName.h"
#include "views/Bounce.h"
#include "views/Celebration.h"

namespace nf {
namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Table {
    World world;
    test::LogCapture log;
    GameObject* shape = nullptr;

    Table() {
        world.time().fixedStep = kStep;
        // A cube three units across standing on the table (y = 0), its origin at its centre, under a
        // parent that is moved and turned like a puzzle's root.
        GameObject* root = world.CreateObject("Puzzle");
        root->transform().setPosition({4, 0, -2});
        root->transform().setLocalEulerAngles({0, 30, 0});
        shape = world.CreateObject("Cube View", root);
        shape->transform().setLocalPosition({1, 1.5f, 2});
        shape->transform().setLocalScale({3, 3, 3});
        shape->setLayer(8);
        auto* r = shape->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Cube();
        r->materials.push_back(std::make_shared<Material>());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
    float Bottom() const {
        Vec3 lo, hi;
        return Celebration::DrawnBounds(*shape, lo, hi) ? lo.y : 1e9f;
    }
    int Count(const std::string& part) const {
        return int(std::count_if(log.lines.begin(), log.lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

TEST(CelebrationTest, AShapeHopsStandingOnTheTableAndComesBackToRestExactly) {
    Table t;
    const Vec3 at = t.shape->transform().localPosition(), size = t.shape->transform().localScale();
    const float bottom = t.Bottom();
    Celebration::Of(t.world).CelebrateShape(t.shape);
    float highest = bottom, widest = size.x;
    for (int i = 0; i < 90; ++i) {
        t.Frames(1);
        // Squashed or stretched, it never sinks into the table.
        EXPECT_GE(t.Bottom(), bottom - 1e-4f) << "frame " << i;
        highest = std::max(highest, t.Bottom());
        widest = std::max(widest, t.shape->transform().localScale().x);
    }
    EXPECT_GT(highest, bottom + 0.5f) << "it leaves the table";
    EXPECT_GT(widest, size.x * 1.05f) << "it squashes";
    EXPECT_EQ(t.shape->transform().localPosition(), at);
    EXPECT_EQ(t.shape->transform().localScale(), size);
    EXPECT_FALSE(t.shape->GetComponent<Bounce>()) << "the hop leaves nothing behind";
    ParticleEmitter* confetti = Celebration::Of(t.world).shapeConfetti.get();
    ASSERT_TRUE(confetti);
    EXPECT_EQ(confetti->liveCount(), 0) << "the confetti is over in well under two seconds";
}

TEST(CelebrationTest, TheHopRidesOnTheViewsOwnGlideAndEndsWhereTheGlideDoes) {
    // The glide of a finished shape moves and scales the same node the hop does; the hop shows on top of
    // it (the same glide on a second table, without a party, is the yardstick) and leaves the glide's end
    // pose untouched.
    Table t, plain;
    const Vec3 target{-2, 1.5f, 0}, targetScale{1.5f, 1.5f, 1.5f};
    for (Table* x : {&t, &plain}) {
        Tween::MoveTo(x->shape, target, 1.0f, Space::Self).Easing("easeInOutQuad");
        Tween::ScaleTo(x->shape, targetScale, 1.0f).Easing("easeInOutQuad");
    }
    Celebration::Of(t.world).CelebrateShape(t.shape);
    float lifted = 0;
    for (int i = 0; i < 40; ++i) {
        t.Frames(1);
        plain.Frames(1);
        EXPECT_GE(t.Bottom(), plain.Bottom() - 1e-4f) << "frame " << i;
        lifted = std::max(lifted, t.Bottom() - plain.Bottom());
    }
    EXPECT_GT(lifted, 0.3f);
    t.Seconds(1);
    EXPECT_EQ(t.shape->transform().localPosition(), target);
    EXPECT_EQ(t.shape->transform().localScale(), targetScale);
    EXPECT_FALSE(t.shape->GetComponent<Bounce>());
}

struct RepeatCase {
    const char* name;
    int framesBetween;  // frames from one hop to the next
};

class CelebrationRepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(CelebrationRepeatTest, ManyHopsLeaveNoDrift) {
    Table t;
    const Vec3 at = t.shape->transform().localPosition(), size = t.shape->transform().localScale();
    for (int k = 0; k < 60; ++k) {
        Celebration::Of(t.world).CelebrateShape(t.shape);
        t.Frames(GetParam().framesBetween);
    }
    t.Seconds(1.5f);
    EXPECT_EQ(t.shape->transform().localPosition(), at);
    EXPECT_EQ(t.shape->transform().localScale(), size);
}

INSTANTIATE_TEST_SUITE_P(Hops, CelebrationRepeatTest,
                         ::testing::Values(RepeatCase{"OneAfterAnother", 50},
                                           RepeatCase{"ANewOneHalfWayThrough", 17},
                                           RepeatCase{"AgainEveryFrame", 1}),
                         test::CaseName());

TEST(CelebrationTest, AResetDuringTheHopStandsAndTheHopEndsThere) {
    // A restart puts the shape back at its start while it hops: the reset pose is where it rests.
    Table t;
    Celebration::Of(t.world).CelebrateShape(t.shape);
    t.Seconds(0.25f);
    Celebration::StopBounce(t.shape);
    const Vec3 start{6, 1.5f, 3};
    t.shape->transform().setLocalPosition(start);
    t.shape->transform().setLocalScale({3, 3, 3});
    t.Frames(1);
    EXPECT_FALSE(t.shape->GetComponent<Bounce>());
    EXPECT_EQ(t.shape->transform().localPosition(), start);
    EXPECT_EQ(t.shape->transform().localScale(), Vec3(3, 3, 3));

    // Without being told, a hop takes a pose written over it as its new rest.
    Celebration::Of(t.world).CelebrateShape(t.shape);
    t.Seconds(0.25f);
    const Vec3 moved{-1, 1.5f, -1};
    t.shape->transform().setLocalPosition(moved);
    t.Seconds(1);
    EXPECT_EQ(t.shape->transform().localPosition(), moved);
    EXPECT_EQ(t.shape->transform().localScale(), Vec3(3, 3, 3));
}

TEST(CelebrationTest, AFingerPickingUpAYieldingShapeEndsItsHop) {
    Table t;
    Celebration::Of(t.world).CelebrateShape(t.shape, /*yieldToOthers=*/true);
    t.Seconds(0.2f);
    ASSERT_NE(t.shape->transform().localScale(), Vec3(3, 3, 3)) << "mid-squash";
    const Vec3 dragged{0, 2, 5};
    t.shape->transform().setLocalPosition(dragged);
    t.Frames(1);
    EXPECT_EQ(t.shape->transform().localPosition(), dragged) << "where the finger put it";
    EXPECT_EQ(t.shape->transform().localScale(), Vec3(3, 3, 3)) << "and its own size again";
    EXPECT_FALSE(t.shape->GetComponent<Bounce>());
}

TEST(CelebrationTest, StopAllPutsEverythingBackAtOnceAndAGoneShapeIsNoTrouble) {
    Table t;
    Celebration& party = Celebration::Of(t.world);
    const Vec3 at = t.shape->transform().localPosition();
    party.CelebrateBuilding(t.shape);
    t.Seconds(0.3f);
    ASSERT_TRUE(party.buildingConfetti);
    EXPECT_GT(party.buildingConfetti->liveCount(), 0);
    party.StopAll();
    EXPECT_EQ(t.shape->transform().localPosition(), at);
    EXPECT_EQ(t.shape->transform().localScale(), Vec3(3, 3, 3));
    EXPECT_EQ(party.buildingConfetti->liveCount(), 0);
    EXPECT_FALSE(party.celebratingBuilding()) << "a restarted puzzle can be celebrated again";
    t.Frames(1);
    EXPECT_FALSE(t.shape->GetComponent<Bounce>());

    // The puzzle goes away in the middle of a hop (the child leaves).
    party.CelebrateShape(t.shape);
    t.Frames(5);
    t.world.Destroy(t.shape->transform().parent() ? &t.shape->transform().parent()->gameObject() : t.shape);
    t.Seconds(2);
    party.StopAll();
    EXPECT_TRUE(t.log.errors.empty());
}

TEST(CelebrationTest, ABuildingsPartyHasItsShapesInIt) {
    Table t;
    Celebration& party = Celebration::Of(t.world);
    GameObject* stack = t.world.CreateObject("The Stack");
    auto* r = stack->AddComponent<MeshRenderer>();
    r->sharedMesh = Mesh::Cube();
    r->materials.push_back(std::make_shared<Material>());
    const Vec3 shapeAt = t.shape->transform().localPosition();

    // The last shape starts hopping, then the building it finishes takes over: the shape's little hop
    // ends at rest and only the building hops.
    party.CelebrateShape(t.shape);
    t.Frames(6);
    party.CelebrateBuilding(stack);
    EXPECT_EQ(t.shape->transform().localPosition(), shapeAt);
    t.Frames(1);
    EXPECT_FALSE(t.shape->GetComponent<Bounce>());
    EXPECT_TRUE(stack->GetComponent<Bounce>());

    // Shapes finished and buildings asked for again during the party are part of it.
    party.CelebrateShape(t.shape);
    party.CelebrateBuilding(stack);
    EXPECT_EQ(t.Count("Celebration: building"), 1);
    EXPECT_EQ(t.Count("Celebration: shape"), 1);
    t.Frames(1);
    EXPECT_FALSE(t.shape->GetComponent<Bounce>());

    // Once it is over, the next finished shape has its own.
    t.Seconds(2.1f);
    party.CelebrateShape(t.shape);
    EXPECT_EQ(t.Count("Celebration: shape"), 2);
}

TEST(CelebrationTest, AJingleIsNeverStartedOnTopOfItself) {
    Table t;
    auto* source = t.world.CreateObject("Level Manager")->AddComponent<AudioSource>();
    auto jingle = AudioClip::FromSamples("building_complete", 8000, 1, std::vector<std::int16_t>(8000, 1000));
    AudioDevice& device = t.world.Service<AudioSystem>().device();
    EXPECT_TRUE(Celebration::PlayJingle(source, jingle));
    EXPECT_FALSE(Celebration::PlayJingle(source, jingle));
    t.Seconds(0.5f);
    EXPECT_FALSE(Celebration::PlayJingle(source, jingle));
    EXPECT_EQ(device.VoicesOf("building_complete"), 1);
    t.Seconds(0.6f);
    EXPECT_EQ(device.VoicesOf("building_complete"), 0);
    EXPECT_TRUE(Celebration::PlayJingle(source, jingle)) << "once it has finished it may play again";
    EXPECT_FALSE(Celebration::PlayJingle(source, nullptr));
}

}  // namespace
}  // namespace nf
