#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"

namespace nf {
namespace {

constexpr Vec3 kForward{0, 0, 1};

::testing::AssertionResult Near(Vec3 expected, Vec3 actual, float tol = 1e-4f) {
    if (glm::length(expected - actual) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got (" << actual.x
           << ", " << actual.y << ", " << actual.z << ")";
}

// One lane per situation, each along +z at its own x, so the rays of one lane meet nothing of another.
class PhysicsRaycast : public ::testing::Test {
  protected:
    void SetUp() override {
        // x = 0: two quads one behind the other; the nearer one is on layer 3.
        Quad("Far", {0, 0, 5});
        Quad("Near", {0, 0, 3})->setLayer(3);
        // x = 10: a box turned a quarter about y, stretched along its own x, off its node's centre; its
        // local x runs along world -z, so it spans z 15.5 .. 18.5.
        auto* turned = Box("TurnedBox", {10, 0, 20});
        turned->transform().setLocalRotation(AngleAxis(90, {0, 1, 0}));
        turned->transform().setLocalScale({3, 1, 1});
        turned->GetComponent<BoxCollider>()->center = {1, 0, 0};
        // x = 20: a unit box turned 45° about y: a slanted face is hit.
        Box("SlantedBox", {20, 0, 10})->transform().setLocalRotation(AngleAxis(45, {0, 1, 0}));
        // x = 30: a box on layer 8.
        Box("Layered", {30, 0, 5})->setLayer(8);
        // x = 40: a disabled collider in front of an enabled one.
        Box("Disabled", {40, 0, 4})->GetComponent<BoxCollider>()->setEnabled(false);
        Box("Behind", {40, 0, 8});
        // x = 50: an inactive object; x = 55: an object under an inactive parent.
        Box("Asleep", {50, 0, 4})->SetActive(false);
        GameObject* off = w.CreateObject("Off");
        Box("Hidden", {55, 0, 4}, off);
        off->SetActive(false);
        // x = 60: destroyed before the cast.
        w.Destroy(Box("Doomed", {60, 0, 4}));
        // x = 70: the convex trigger a finished shape is picked by.
        GameObject* trigger = w.CreateObject("Trigger");
        trigger->transform().setLocalPosition({70, 0, 6});
        auto* mc = trigger->AddComponent<MeshCollider>();
        mc->sharedMesh = Mesh::Cube();
        mc->convex = true;
        mc->isTrigger = true;
        // x = 80: a unit box one unit in front of a parent scaled by 2: it spans z 11 .. 13, x 79 .. 81.
        GameObject* parent = w.CreateObject("Parent");
        parent->transform().setLocalPosition({80, 0, 10});
        parent->transform().setLocalScale({2, 2, 2});
        Box("Scaled", {0, 0, 1}, parent);
        // x = 90: a cube mesh stretched six times along z: its near face is at 7.
        GameObject* tall = w.CreateObject("Tall");
        tall->transform().setLocalPosition({90, 0, 10});
        tall->transform().setLocalScale({1, 1, 6});
        tall->AddComponent<MeshCollider>()->sharedMesh = Mesh::Cube();

        w.Frame(1.0f / 60);
    }

    GameObject* Quad(const char* name, Vec3 at) {
        GameObject* g = w.CreateObject(name);
        g->transform().setLocalPosition(at);
        g->AddComponent<MeshCollider>()->sharedMesh = Mesh::Quad();
        return g;
    }
    GameObject* Box(const char* name, Vec3 at, GameObject* parent = nullptr) {
        GameObject* g = w.CreateObject(name, parent);
        g->transform().setLocalPosition(at);
        g->AddComponent<BoxCollider>();
        return g;
    }

    World w;
};

struct RayCase {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    const char* expect;  // null: no hit
    float distance = 0;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float maxDistance = Physics::kInfinity;
    LayerMask mask = kAllLayers;
    bool hitTriggers = true;
};

TEST_F(PhysicsRaycast, TableOfRays) {
    const float s = std::sqrt(0.5f);
    const float slant = 10 - (s - 0.2f);  // the face n·p = 0.5 with n = (s, 0, -s), met at x = 0.2
    const RayCase cases[] = {
        {"mesh: the nearer of two stacked", {0, 0, 0}, kForward, "Near", 3, {0, 0, 3}, {0, 0, -1}},
        {"mesh: back face, from behind", {0, 0, 10}, -kForward, "Far", 5, {0, 0, 5}, {0, 0, 1}},
        {"direction not unit length", {0, 0, 0}, {0, 0, 7}, "Near", 3, {0, 0, 3}, {0, 0, -1}},
        {"everything behind the origin", {0, 0, 10}, kForward, nullptr},
        {"max distance short of the hit", {0, 0, 0}, kForward, nullptr, 0, {}, {}, 2.5f},
        {"max distance exactly at the hit", {0, 0, 0}, kForward, "Near", 3, {0, 0, 3}, {0, 0, -1}, 3},
        {"layer mask leaves out the nearer",
         {0, 0, 0},
         kForward,
         "Far",
         5,
         {0, 0, 5},
         {0, 0, -1},
         Physics::kInfinity,
         kAllLayers & ~LayerBit(3)},
        {"box turned, stretched, off centre",
         {10, 0, 0},
         kForward,
         "TurnedBox",
         15.5f,
         {10, 0, 15.5f},
         {0, 0, -1}},
        {"box turned: slanted face",
         {20.2f, 0, 0},
         kForward,
         "SlantedBox",
         slant,
         {20.2f, 0, slant},
         {s, 0, -s}},
        {"layer in the mask",
         {30, 0, 0},
         kForward,
         "Layered",
         4.5f,
         {30, 0, 4.5f},
         {0, 0, -1},
         Physics::kInfinity,
         LayerBit(8)},
        {"layer not in the mask", {30, 0, 0}, kForward, nullptr, 0, {}, {}, Physics::kInfinity, LayerBit(9)},
        {"disabled collider passed through", {40, 0, 0}, kForward, "Behind", 7.5f, {40, 0, 7.5f}, {0, 0, -1}},
        {"inactive object", {50, 0, 0}, kForward, nullptr},
        {"under an inactive parent", {55, 0, 0}, kForward, nullptr},
        {"destroyed", {60, 0, 0}, kForward, nullptr},
        {"trigger hit", {70, 0, 0}, kForward, "Trigger", 5.5f, {70, 0, 5.5f}, {0, 0, -1}},
        {"trigger left out on request",
         {70, 0, 0},
         kForward,
         nullptr,
         0,
         {},
         {},
         Physics::kInfinity,
         kAllLayers,
         false},
        {"scaled parent", {80.9f, 0.9f, 0}, kForward, "Scaled", 11, {80.9f, 0.9f, 11}, {0, 0, -1}},
        {"scaled parent: just outside", {81.1f, 0, 0}, kForward, nullptr},
        {"mesh stretched along the ray", {90, 0, 0}, kForward, "Tall", 7, {90, 0, 7}, {0, 0, -1}},
        {"from the side of the stretched mesh",
         {100, 0, 12},
         {-1, 0, 0},
         "Tall",
         9.5f,
         {90.5f, 0, 12},
         {1, 0, 0}},
        {"nothing there", {200, 0, 0}, kForward, nullptr},
        {"no direction", {0, 0, 0}, {0, 0, 0}, nullptr},
    };
    for (const RayCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        RaycastHit hit;
        hit.distance = -1;
        const Ray ray{tc.origin, tc.direction};
        bool got = Physics::Raycast(w, ray, hit, tc.maxDistance, tc.mask, tc.hitTriggers);
        ASSERT_EQ(tc.expect != nullptr, got) << (got ? hit.gameObject->name() : std::string("no hit"));
        if (!got) {
            EXPECT_EQ(-1, hit.distance) << "a miss leaves the hit as it was";
            continue;
        }
        EXPECT_EQ(tc.expect, hit.gameObject->name());
        EXPECT_EQ(&hit.gameObject->transform(), hit.transform);
        EXPECT_EQ(hit.gameObject, &hit.collider->gameObject());
        EXPECT_NEAR(tc.distance, hit.distance, 1e-4f);
        EXPECT_TRUE(Near(tc.point, hit.point));
        EXPECT_TRUE(Near(tc.normal, hit.normal));
    }
}

TEST_F(PhysicsRaycast, RaycastAllListsEachColliderNearestFirst) {
    auto hits = Physics::RaycastAll(w, Ray{{0, 0, 0}, kForward});
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ("Near", hits[0].gameObject->name());
    EXPECT_EQ("Far", hits[1].gameObject->name());
    EXPECT_NEAR(5, hits[1].distance, 1e-4f);

    EXPECT_EQ(1u, Physics::RaycastAll(w, Ray{{0, 0, 0}, kForward}, 4).size());
    EXPECT_EQ(1u, Physics::RaycastAll(w, Ray{{0, 0, 0}, kForward}, Physics::kInfinity, ~LayerBit(3)).size());
    // The disabled collider in front is not listed.
    hits = Physics::RaycastAll(w, Ray{{40, 0, 0}, kForward});
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ("Behind", hits[0].gameObject->name());
    const Ray atTrigger{{70, 0, 0}, kForward};
    EXPECT_TRUE(Physics::RaycastAll(w, atTrigger, Physics::kInfinity, kAllLayers, false).empty());
}

TEST_F(PhysicsRaycast, SwitchingCollidersOffAndOnTakesEffectAtOnce) {
    const Ray ray{{40, 0, 0}, kForward};
    RaycastHit hit;
    GameObject* disabled = w.Find("Disabled");
    disabled->GetComponent<BoxCollider>()->setEnabled(true);
    ASSERT_TRUE(Physics::Raycast(w, ray, hit));
    EXPECT_EQ(disabled, hit.gameObject);

    disabled->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(w, ray, hit));
    EXPECT_EQ("Behind", hit.gameObject->name());
    disabled->SetActive(true);
    ASSERT_TRUE(Physics::Raycast(w, ray, hit));
    EXPECT_EQ(disabled, hit.gameObject);
}

TEST_F(PhysicsRaycast, DestroyedCollidersAreGoneBeforeAndAfterTheEndOfTheFrame) {
    const Ray ray{{40, 0, 0}, kForward};
    GameObject* behind = w.Find("Behind");
    RaycastHit hit;

    // Only the component destroyed: the object stays, the ray passes through.
    w.Destroy(behind->GetComponent<BoxCollider>());
    EXPECT_FALSE(Physics::Raycast(w, ray, hit));
    w.Frame(1.0f / 60);
    EXPECT_FALSE(Physics::Raycast(w, ray, hit));
    EXPECT_EQ(behind, w.Find("Behind"));

    // A collider added again (the way a shape view restores its colliders) is picked at once.
    behind->AddComponent<BoxCollider>();
    ASSERT_TRUE(Physics::Raycast(w, ray, hit));
    EXPECT_EQ(behind, hit.gameObject);

    // The whole object destroyed.
    w.Destroy(behind);
    EXPECT_FALSE(Physics::Raycast(w, ray, hit));
    w.Frame(1.0f / 60);
    EXPECT_FALSE(Physics::Raycast(w, ray, hit));
}

TEST_F(PhysicsRaycast, EqualDistancesGoToTheColliderThatWokeFirst) {
    // A second quad exactly where "Near" is: the earlier one wins, in both queries.
    Quad("Twin", {0, 0, 3});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(w, Ray{{0, 0, 0}, kForward}, hit));
    EXPECT_EQ("Near", hit.gameObject->name());
    auto hits = Physics::RaycastAll(w, Ray{{0, 0, 0}, kForward});
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ("Near", hits[0].gameObject->name());
    EXPECT_EQ("Twin", hits[1].gameObject->name());
}

}  // namespace
}  // namespace nf
