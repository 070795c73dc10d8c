#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestSupport.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "folding/NetBuilder.h"
#include "folding/Picking.h"
#include "support/CaseName.h"

namespace nf {
namespace {

// A folding camera looking straight down at a box on the folding layer that lies under the middle of the
// screen.
struct Table {
    World world;
    GameObject* cameraObject = world.CreateObject("Folding Camera");
    Camera* camera = cameraObject->AddComponent<Camera>();
    GameObject* box = world.CreateObject("Box");
    BoxCollider* collider = box->AddComponent<BoxCollider>();
    const Vec2 middle{640, 360};

    Table() {
        world.setScreenSize({1280, 720});
        cameraObject->setTag("FoldingCamera");
        cameraObject->setLayer(kFoldingLayer);
        cameraObject->transform().setPosition({0, 10, 0});
        cameraObject->transform().setRotation(LookRotation({0, -1, 0}, {0, 0, 1}));
        box->setLayer(kFoldingLayer);
        collider->size = {2, 0.2f, 2};
    }

    // What a cast made afresh finds under probe point k.
    bool Fresh(int k) {
        RaycastHit hit;
        Camera* c = world.FindWithTag("FoldingCamera")
                        ? world.FindWithTag("FoldingCamera")->GetComponent<Camera>()
                        : nullptr;
        if (!c) return false;
        return Physics::Raycast(world, c->ScreenPointToRay(picking::ProbePoint(middle, k)), hit,
                                Physics::kInfinity, LayerBit(c->gameObject().layer()));
    }
};

struct Change {
    const char* name;
    std::function<void(Table&)> apply;
    bool hitAfter;
};

class PickingChangeTest : public ::testing::TestWithParam<Change> {};

// The answers are kept for every net that asks in a frame, but never past a change to what they depend on.
TEST_P(PickingChangeTest, KeptAnswersFollowTheScene) {
    Table t;
    RaycastHit hit;
    ASSERT_TRUE(picking::ProbeHit(t.world, t.middle, 0, hit));
    EXPECT_EQ(hit.gameObject, t.box);
    GetParam().apply(t);
    EXPECT_EQ(picking::ProbeHit(t.world, t.middle, 0, hit), GetParam().hitAfter);
    EXPECT_EQ(t.Fresh(0), GetParam().hitAfter) << "a fresh cast agrees";
    EXPECT_EQ(picking::ProbeAnyCollider(t.world, t.middle), GetParam().hitAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PickingChangeTest,
    ::testing::Values(Change{"NothingChanged", [](Table&) {}, true},
                      Change{"BoxMovedAway",
                             [](Table& t) {
                                 t.box->transform().setPosition({50, 0, 0});
                             },
                             false},
                      Change{"BoxParentMovedAway",
                             [](Table& t) {
                                 GameObject* holder = t.world.CreateObject("Holder");
                                 t.box->transform().SetParent(&holder->transform());
                                 (void)t.box->transform().worldMatrix();
                                 holder->transform().setPosition({0, 0, 50});
                             },
                             false},
                      Change{"ColliderSwitchedOff", [](Table& t) { t.collider->setEnabled(false); }, false},
                      Change{"BoxDeactivated", [](Table& t) { t.box->SetActive(false); }, false},
                      Change{"BoxDestroyed", [](Table& t) { t.world.Destroy(t.box); }, false},
                      Change{"BoxOnAnotherLayer", [](Table& t) { t.box->setLayer(0); }, false},
                      Change{"CameraTurnedAway",
                             [](Table& t) {
                                 t.cameraObject->transform().setRotation(LookRotation({0, 1, 0}, {0, 0, 1}));
                             },
                             false},
                      Change{"CameraNarrowedOntoTheBox", [](Table& t) { t.camera->fieldOfView = 10; }, true},
                      Change{"CameraRetagged", [](Table& t) { t.cameraObject->setTag("Untagged"); }, false},
                      Change{"AnotherBoxInFront",
                             [](Table& t) {
                                 GameObject* other = t.world.CreateObject("Other");
                                 other->setLayer(kFoldingLayer);
                                 other->transform().setPosition({0, 5, 0});
                                 other->AddComponent<BoxCollider>();
                             },
                             true}),
    test::CaseName());

TEST(PickingTest, AnotherPointerIsAnotherProbe) {
    Table t;
    RaycastHit hit;
    EXPECT_TRUE(picking::ProbeHit(t.world, t.middle, 0, hit));
    EXPECT_FALSE(picking::ProbeHit(t.world, {5, 5}, 0, hit)) << "the corner of the screen sees the floor";
    EXPECT_TRUE(picking::ProbeHit(t.world, t.middle, 0, hit));
}

TEST(PickingTest, TheRingStartsStraightUpAndGoesClockwise) {
    const Vec2 p{100, 100};
    struct Case {
        int k;
        Vec2 expected;
    };
    const float s36 = 20 * std::sin(36 * kDegToRad), c36 = 20 * std::cos(36 * kDegToRad);
    for (Case c : {Case{0, p}, Case{1, p + Vec2(0, 20)}, Case{2, p + Vec2(s36, c36)},
                   Case{6, p + Vec2(0, -20)}, Case{10, p + Vec2(-s36, c36)}}) {
        EXPECT_NEAR(glm::distance(picking::ProbePoint(p, c.k), c.expected), 0.0f, 1e-4f) << "probe " << c.k;
    }
}

TEST(PickingTest, NoFoldingCameraNoHits) {
    World w;
    w.CreateObject("Box")->AddComponent<BoxCollider>();
    RaycastHit hit;
    EXPECT_EQ(picking::FoldingCamera(w), nullptr);
    EXPECT_FALSE(picking::ProbeAnyCollider(w, {640, 360}));
    EXPECT_FALSE(picking::RaycastPointer(w, hit));
}

}  // namespace
}  // namespace nf
