#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestSupport.h"
#include "common/core/Scene.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/MeshRenderer.h"

namespace nf {
namespace {

::testing::AssertionResult Near(Vec3 expected, Vec3 actual, float tol = 1e-4f) {
    if (glm::length(expected - actual) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got (" << actual.x
           << ", " << actual.y << ", " << actual.z << ")";
}

// Two 2 x 2 squares facing each other along z, at z = 0 and z = 2: no sides, so only its hull is closed.
std::shared_ptr<Mesh> OpenTube() {
    auto m = std::make_shared<Mesh>();
    m->name = "OpenTube";
    for (float z : {0.0f, 2.0f})
        m->positions.insert(m->positions.end(), {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}});
    m->submeshes = {{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}};
    return m;
}

struct HullCase {
    const char* name;
    bool convex;
    Vec3 scale;
    Vec3 origin, direction;
    bool hit;
    float distance = 0;
    Vec3 normal{0, 0, 0};
};

TEST(MeshColliderTest, ConvexCollidersPickTheHullOfTheMesh) {
    const HullCase cases[] = {
        {"side: the hull is closed", true, {1, 1, 1}, {10, 0, 1}, {-1, 0, 0}, true, 9, {1, 0, 0}},
        {"side: the mesh has no side", false, {1, 1, 1}, {10, 0, 1}, {-1, 0, 0}, false},
        {"side of a stretched hull", true, {2, 1, 1}, {10, 0, 1}, {-1, 0, 0}, true, 8, {1, 0, 0}},
        {"top edge, stretched", true, {1, 3, 1}, {0, 10, 1}, {0, -1, 0}, true, 7, {0, 1, 0}},
        {"front: both pick the square", true, {1, 1, 1}, {0, 0, -5}, {0, 0, 1}, true, 5, {0, 0, -1}},
        {"front, not convex", false, {1, 1, 1}, {0, 0, -5}, {0, 0, 1}, true, 5, {0, 0, -1}},
        {"from inside the hull: not picked", true, {1, 1, 1}, {0, 0, 1}, {0, 0, 1}, false},
        {"from inside, not convex: the far one", false, {1, 1, 1}, {0, 0, 1}, {0, 0, 1}, true, 1, {0, 0, -1}},
        {"hull behind the origin", true, {1, 1, 1}, {0, 0, 5}, {0, 0, 1}, false},
        {"past a corner of the hull", true, {1, 1, 1}, {1.01f, 1.01f, -5}, {0, 0, 1}, false},
    };
    for (const HullCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        World w;
        GameObject* g = w.CreateObject("Tube");
        g->transform().setLocalScale(tc.scale);
        auto* c = g->AddComponent<MeshCollider>();
        c->sharedMesh = OpenTube();
        c->convex = tc.convex;
        RaycastHit hit;
        ASSERT_EQ(tc.hit, c->Raycast(Ray{tc.origin, tc.direction}, Physics::kInfinity, hit));
        if (!tc.hit) continue;
        EXPECT_NEAR(tc.distance, hit.distance, 1e-4f);
        EXPECT_TRUE(Near(tc.origin + tc.direction * tc.distance, hit.point));
        EXPECT_TRUE(Near(tc.normal, hit.normal));
        EXPECT_EQ(c, hit.collider);
    }
}

TEST(MeshColliderTest, ConvexMeshesWithoutAHullArePickedByTheirTriangles) {
    World w;
    test::LogCapture log;
    // A flat square has no volume; a fine sphere has too many points to wrap. Both are convex already.
    GameObject* flat = w.CreateObject("Flat");
    auto* quad = flat->AddComponent<MeshCollider>();
    quad->sharedMesh = Mesh::Quad();
    quad->convex = true;
    GameObject* round = w.CreateObject("Round");
    round->transform().setLocalPosition({5, 0, 0});
    auto* ball = round->AddComponent<MeshCollider>();
    ball->sharedMesh = Mesh::Sphere(24);
    ball->convex = true;

    RaycastHit hit;
    ASSERT_TRUE(quad->Raycast(Ray{{0, 0, -3}, {0, 0, 1}}, Physics::kInfinity, hit));
    EXPECT_NEAR(3, hit.distance, 1e-5f);
    ASSERT_TRUE(ball->Raycast(Ray{{5, 0, -3}, {0, 0, 1}}, Physics::kInfinity, hit));
    EXPECT_NEAR(2.5f, hit.distance, 1e-3f);
    EXPECT_TRUE(log.Contains("Round"));
    EXPECT_TRUE(log.Contains("too many for a convex hull"));
}

TEST(MeshColliderTest, TakesTheRenderersMeshOnlyWhenItHasNone) {
    World w;
    RaycastHit hit;
    const Ray ray{{0, 0, -5}, {0, 0, 1}};

    GameObject* drawn = w.CreateObject("Drawn");
    drawn->AddComponent<MeshRenderer>()->sharedMesh = Mesh::Cube();
    auto* fromRenderer = drawn->AddComponent<MeshCollider>();
    EXPECT_EQ(drawn->GetComponent<MeshRenderer>()->sharedMesh, fromRenderer->sharedMesh);
    ASSERT_TRUE(fromRenderer->Raycast(ray, Physics::kInfinity, hit));
    EXPECT_NEAR(4.5f, hit.distance, 1e-5f);

    // Set before it wakes (its object is inactive until then): its own mesh stays.
    GameObject* own = w.CreateObject("Own");
    own->SetActive(false);
    own->AddComponent<MeshRenderer>()->sharedMesh = Mesh::Cube();
    auto* ownMesh = own->AddComponent<MeshCollider>();
    auto quad = Mesh::Quad();
    ownMesh->sharedMesh = quad;
    own->SetActive(true);
    EXPECT_EQ(quad, ownMesh->sharedMesh);

    // Neither its own mesh nor a renderer: never hit, never a fault.
    GameObject* bare = w.CreateObject("Bare");
    auto* none = bare->AddComponent<MeshCollider>();
    EXPECT_FALSE(none->Raycast(ray, Physics::kInfinity, hit));
    none->sharedMesh = std::make_shared<Mesh>();
    EXPECT_FALSE(none->Raycast(ray, Physics::kInfinity, hit));
}

TEST(MeshColliderTest, BrokenTrianglesAreSkippedAndReported) {
    World w;
    test::LogCapture log;
    auto m = std::make_shared<Mesh>();
    m->name = "Torn";
    m->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // The second triangle points past the vertices; the last two corners make no triangle.
    m->submeshes = {{0, 1, 2, 0, 2, 9, 1, 2}};
    GameObject* g = w.CreateObject("Card");
    auto* c = g->AddComponent<MeshCollider>();
    c->sharedMesh = m;
    RaycastHit hit;
    EXPECT_TRUE(c->Raycast(Ray{{0.5f, -0.5f, -1}, {0, 0, 1}}, Physics::kInfinity, hit));
    EXPECT_FALSE(c->Raycast(Ray{{-0.5f, 0.5f, -1}, {0, 0, 1}}, Physics::kInfinity, hit));
    EXPECT_TRUE(log.Contains("Card"));
    EXPECT_TRUE(log.Contains("Torn"));

    // A corner that is not a number spoils only its own triangle, convex or not.
    m->positions.push_back({NAN, 0, 0});
    m->submeshes[0].insert(m->submeshes[0].end(), {0, 3, 4});
    m->MarkChanged();
    for (bool convex : {false, true}) {
        c->convex = convex;
        EXPECT_TRUE(c->Raycast(Ray{{0.5f, -0.5f, -1}, {0, 0, 1}}, Physics::kInfinity, hit)) << convex;
        EXPECT_NEAR(1, hit.distance, 1e-5f);
    }
}

TEST(MeshColliderTest, FollowsChangesToTheMeshAndTheNode) {
    World w;
    GameObject* g = w.CreateObject("Face");
    auto* c = g->AddComponent<MeshCollider>();
    auto quad = Mesh::Quad();
    c->sharedMesh = quad;
    c->convex = true;  // flat: falls back to triangles, but the hull is looked for again after a change
    const Ray ray{{0, 0, -5}, {0, 0, 1}};
    RaycastHit hit;
    ASSERT_TRUE(c->Raycast(ray, Physics::kInfinity, hit));
    EXPECT_NEAR(5, hit.distance, 1e-5f);

    // Folded into a box-like solid: the mesh data change and say so.
    const std::uint64_t version = quad->version;
    *quad = *Mesh::Cube();
    quad->version = version;
    quad->MarkChanged();
    ASSERT_TRUE(c->Raycast(ray, Physics::kInfinity, hit));
    EXPECT_NEAR(4.5f, hit.distance, 1e-5f);
    EXPECT_FALSE(c->Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, Physics::kInfinity, hit)) << "inside the solid";

    // A new mesh object, and a moved node.
    c->sharedMesh = Mesh::Quad();
    g->transform().setLocalPosition({0, 0, 2});
    ASSERT_TRUE(c->Raycast(ray, Physics::kInfinity, hit));
    EXPECT_NEAR(7, hit.distance, 1e-5f);
    // A node scaled to nothing on one axis picks nothing and reports no nonsense.
    g->transform().setLocalScale({0, 1, 1});
    EXPECT_FALSE(c->Raycast(ray, Physics::kInfinity, hit));
}

TEST(BoxColliderTest, SolidFromOutsideOnly) {
    World w;
    GameObject* near = w.CreateObject("Zone");
    auto* zone = near->AddComponent<BoxCollider>();
    zone->size = {4, 4, 4};
    GameObject* far = w.CreateObject("Target");
    far->transform().setLocalPosition({0, 0, 10});
    auto* target = far->AddComponent<BoxCollider>();
    target->size = {-2, 2, 2};  // a negative size is the same box as the positive one

    RaycastHit hit;
    // From inside the zone: the zone is not picked, the target beyond it is.
    EXPECT_FALSE(zone->Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, Physics::kInfinity, hit));
    ASSERT_TRUE(Physics::Raycast(w, Ray{{0, 0, 0}, {0, 0, 1}}, hit));
    EXPECT_EQ(far, hit.gameObject);
    EXPECT_NEAR(9, hit.distance, 1e-5f);
    // From outside the zone it is in front.
    ASSERT_TRUE(Physics::Raycast(w, Ray{{0, 0, -10}, {0, 0, 1}}, hit));
    EXPECT_EQ(near, hit.gameObject);
    EXPECT_NEAR(8, hit.distance, 1e-5f);
    // Scaled to nothing: no hit, no NaN.
    far->transform().setLocalScale({1, 0, 1});
    EXPECT_FALSE(target->Raycast(Ray{{0, 0, 5}, {0, 0, 1}}, Physics::kInfinity, hit));
}

TEST(BoxColliderTest, FlatBoxIsHitOnItsFace) {
    // A touch zone with no depth, as 2D areas are laid out.
    World w;
    GameObject* g = w.CreateObject("Pad");
    g->transform().setLocalPosition({0, 0, 3});
    auto* c = g->AddComponent<BoxCollider>();
    c->size = {2, 1, 0};
    RaycastHit hit;
    ASSERT_TRUE(c->Raycast(Ray{{0.9f, 0, 0}, {0, 0, 1}}, Physics::kInfinity, hit));
    EXPECT_NEAR(3, hit.distance, 1e-5f);
    EXPECT_TRUE(Near({0, 0, -1}, hit.normal));
    EXPECT_FALSE(c->Raycast(Ray{{1.1f, 0, 0}, {0, 0, 1}}, Physics::kInfinity, hit));
}

TEST(ColliderSceneFileTest, FieldsAreReadAndBadValuesNamed) {
    World w;
    test::LogCapture log;
    Scene& s = w.scenes().CreateScene("test");
    auto report = LoadSceneJson(w, s, R"({ "objects": [
        { "name": "Shape", "layer": 8, "components": [
            { "type": "MeshCollider", "convex": true, "isTrigger": true },
            { "type": "MeshRenderer", "mesh": "Cube" } ] },
        { "name": "Face", "components": [ { "type": "MeshCollider", "mesh": "Quad" } ] },
        { "name": "Area", "components": [
            { "type": "BoxCollider", "size": [4, 2, 1], "center": [0, 1, 0], "isTrigger": true,
              "enabled": false } ] },
        { "name": "Bad", "components": [
            { "type": "BoxCollider", "size": "big" },
            { "type": "MeshCollider", "convex": 1 } ] }
      ] })",
                                "colliders.json");

    auto* shape = w.Find("Shape")->GetComponent<MeshCollider>();
    ASSERT_NE(nullptr, shape);
    EXPECT_TRUE(shape->convex);
    EXPECT_TRUE(shape->isTrigger);
    // Listed before the renderer, it still woke after the whole scene was read and took its mesh.
    EXPECT_EQ(w.Find("Shape")->GetComponent<MeshRenderer>()->sharedMesh, shape->sharedMesh);
    auto* face = w.Find("Face")->GetComponent<MeshCollider>();
    ASSERT_NE(nullptr, face->sharedMesh);
    EXPECT_EQ("Quad", face->sharedMesh->name);
    EXPECT_FALSE(face->convex);
    EXPECT_FALSE(face->isTrigger);
    auto* area = w.Find("Area")->GetComponent<BoxCollider>();
    EXPECT_TRUE(Near({4, 2, 1}, area->size));
    EXPECT_TRUE(Near({0, 1, 0}, area->center));
    EXPECT_TRUE(area->isTrigger);
    EXPECT_FALSE(area->enabled());

    ASSERT_EQ(2u, report.errors.size());
    auto mentions = [&](const char* a, const char* b) {
        for (auto& e : report.errors)
            if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("Bad", "BoxCollider.size"));
    EXPECT_TRUE(mentions("Bad", "MeshCollider.convex"));
    EXPECT_TRUE(mentions("colliders.json", "Bad"));
}

}  // namespace
}  // namespace nf
