/*
 * Checks that pointer picking on the folding layer answers the same from kept results as from work
 * done afresh. Two scenes carry the parameterised tests: a single box under the middle of the
 * screen, and three nets among awkward neighbours. A case asks first, so that there is something
 * to keep, then changes the scene through its function, asks again and compares with casts and
 * measurements made straight from the world. Every case builds its own scene, so a change cannot
 * leak into the next one. The closing tests cover a moved pointer, the layout of the probe points
 * and a world without a folding camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestSupport.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "folding/NetBuilder.h"
#include "folding/Picking.h"
#include "support/CaseName.h"

namespace nf {
namespace {

// A folding camera looking straight down at a box on the folding layer that lies under the middle of the
// screen.
struct Table {
    // Must stay the first member: the objects and components below are created in it while the
    // members are initialised, in the order they are declared.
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
        // The second vector sets which way is up on the screen, here +z. The y axis cannot serve,
        // as it is parallel to a view straight down.
        cameraObject->transform().setRotation(LookRotation({0, -1, 0}, {0, 0, 1}));
        box->setLayer(kFoldingLayer);
        collider->size = {2, 0.2f, 2};
    }

    // What a cast made afresh finds under probe point k.
    bool Fresh(int k) {
        RaycastHit hit;
        // Looks the camera up by tag on each call instead of using the member, so a retagged
        // camera counts as no camera and the answer becomes false.
        Camera* c = world.FindWithTag("FoldingCamera")
                        ? world.FindWithTag("FoldingCamera")->GetComponent<Camera>()
                        : nullptr;
        if (!c) return false;
        // The mask comes from the camera's own layer, so a box moved to another layer is no longer
        // seen.
        return Physics::Raycast(world, c->ScreenPointToRay(picking::ProbePoint(middle, k)), hit,
                                Physics::kInfinity, LayerBit(c->gameObject().layer()));
    }
};

// One edit to the scene and whether something should still lie under the middle of the screen
// after it. The same hitAfter is expected of the kept answer, the fresh cast and the search over
// any collider.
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
    // This first question gives the picking code an answer to keep; without it the later checks
    // could not catch a stale one.
    ASSERT_TRUE(picking::ProbeHit(t.world, t.middle, 0, hit));
    EXPECT_EQ(hit.gameObject, t.box);
    GetParam().apply(t);
    // No frame is run between the change and this question, so a kept answer has to be dropped
    // because of the change itself. The hit object is not looked at again, since the change may
    // have destroyed it.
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
                                 // The box itself is not edited after this point: its world matrix
                                 // is read once, then only the parent moves. The box still ends up
                                 // at z = 50, so the change has to be noticed through the
                                 // hierarchy.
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
                                 // Turns the view straight up, which leaves the box behind the
                                 // camera.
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

// A table of nets seen at a slant, with what else may lie on the folding layer: a box (no outline to
// keep), a face turned up towards the camera and a sheet reaching behind it (no outline on the screen).
struct NetTable {
    World world;
    Camera* camera = nullptr;
    std::vector<GameObject*> nets;
    GameObject* sheet = nullptr;

    // Failures in here are only recorded, as a constructor cannot stop the test. A model that is
    // not found is skipped, so nets may hold fewer than three entries and the test checks the size
    // before it indexes them.
    NetTable() {
        world.setScreenSize({1280, 720});
        GameObject* cam = world.CreateObject("Folding Camera");
        cam->setTag("FoldingCamera");
        cam->setLayer(kFoldingLayer);
        cam->transform().setPosition({0, 14, -12});
        // The view direction is (0, -14, 14), which is 45 degrees downwards.
        cam->transform().setRotation(LookRotation(Vec3(0, 0, 2) - Vec3(0, 14, -12)));
        camera = cam->AddComponent<Camera>();
        int i = 0;
        for (const char* name : {"cube_cross", "tetrahedron_star", "hexagonal_prism_flower"}) {
            std::string error;
            auto model = FindNetModel(name, error);
            EXPECT_TRUE(model) << error;
            if (!model) continue;
            GameObject* net = BuildNet(world, *model, nullptr);
            // Spaces the nets 5 apart along x: i = 0, 1, 2 gives -5, 0, 5. The index advances only
            // for a net that was built, so a skipped model leaves no gap.
            net->transform().setPosition({float(i++) * 5 - 5, 0, 0});
            net->transform().setLocalScale(Vec3(1.5f));
            nets.push_back(net);
        }
        if (!nets.empty()) Face(0, -1).setLocalEulerAngles({-70, 0, 0});
        GameObject* box = world.CreateObject("Box");
        box->setLayer(kFoldingLayer);
        box->transform().setPosition({0, 0.5f, 6});
        box->AddComponent<BoxCollider>();
        sheet = world.CreateObject("Sheet");
        sheet->setLayer(kFoldingLayer);
        sheet->transform().setPosition({-14, -0.2f, -10});
        sheet->transform().setLocalScale({1, 1, 6});
        sheet->AddComponent<MeshCollider>()->sharedMesh = Mesh::Plane();
        world.Frame(0);
    }

    // The node of face i of net n (from the last when i < 0).
    Transform& Face(int n, int i) {
        // A negative i counts from the end: with six faces, -1 becomes index 5. The index is not
        // checked against the number of faces.
        auto faces = nets[std::size_t(n)]->GetComponentsInChildren<MeshCollider>();
        return faces[std::size_t(i < 0 ? int(faces.size()) + i : i)]->transform();
    }

    // What a plain look finds: a cast against every collider, and every collider's outline measured.
    bool PlainHit(Vec2 at, RaycastHit& hit) {
        return Physics::Raycast(world, camera->ScreenPointToRay(at), hit, Physics::kInfinity,
                                LayerBit(kFoldingLayer));
    }
    // Measures every enabled mesh collider on the folding layer with nothing kept between calls:
    // its vertices are projected to the screen, wrapped in a convex hull, and the distance from
    // the pointer to that outline is compared. Returns null when no outline lies within radius.
    GameObject* PlainNearest(Vec2 pointer, float radius) {
        GameObject* nearest = nullptr;
        float best = radius;
        for (MeshCollider* m : world.FindObjectsOfType<MeshCollider>()) {
            if (!m->enabled() || m->gameObject().layer() != kFoldingLayer) continue;
            std::vector<Vec2> points;
            bool behind = false;
            for (const Vec3& v : m->sharedMesh->positions) {
                const Vec3 s = camera->WorldToScreenPoint(m->transform().TransformPoint(v));
                // One vertex level with or behind the camera rules out the whole collider, because
                // such a point has no usable place on the screen and would distort the hull.
                behind = behind || s.z <= 0;
                points.push_back(Vec2(s));
            }
            if (behind) continue;
            // Starting best at radius makes the reach inclusive: with a radius of 150, a distance
            // of exactly 150 counts. On a tie the collider visited later wins.
            if (float d = DistanceToOutline(ConvexHull(points), pointer); d <= best)
                best = d, nearest = &m->gameObject();
        }
        return nearest;
    }

    // Every probe ray and a wide reach at pointers all over the screen; the number of disagreements.
    int Disagreements(int* hits, int* reaches) {
        int wrong = 0;
        const Vec2 screen = world.screenSize();
        // The steps follow the screen size, giving 23 rows of 35 pointers, 805 in all, at both
        // 1280x720 and 2400x1080. The small starting offsets keep the pointers off the very edge.
        for (float y = 3; y < screen.y; y += screen.y / 23)
            for (float x = 5; x < screen.x; x += screen.x / 35) {
                const Vec2 pointer{x, y};
                // One probe object serves all the rays and the reach for this pointer, so whatever
                // it keeps between them is tested too.
                picking::PointerProbe probe(world, pointer);
                for (int k = 0; k < picking::kProbeCount; ++k) {
                    RaycastHit kept, plain;
                    const bool found = probe.Hit(k, kept);
                    const bool expected = PlainHit(picking::ProbePoint(pointer, k), plain);
                    *hits += expected;
                    // The object and distance are compared only when both casts hit, as a miss
                    // leaves nothing to compare. The distances must be exactly equal, without
                    // tolerance.
                    if (found != expected ||
                        (found && (kept.gameObject != plain.gameObject || kept.distance != plain.distance)))
                        ++wrong;
                }
                GameObject* expected = PlainNearest(pointer, 150);
                *reaches += expected != nullptr;
                if (probe.Nearest(150) != expected) ++wrong;
            }
        return wrong;
    }
};

// Carries no expected result, because the plain look is worked out again after the change and
// serves as the reference.
struct TableChange {
    const char* name;
    std::function<void(NetTable&)> apply;
};

class PickingOutlineTest : public ::testing::TestWithParam<TableChange> {};

// The outlines kept between frames, and the rays cast only near them, answer as a plain look does, before
// and after the scene changes under them.
TEST_P(PickingOutlineTest, KeptOutlinesAnswerAsAPlainLook) {
    NetTable t;
    ASSERT_EQ(t.nets.size(), 3u);
    int hits = 0, reaches = 0;
    EXPECT_EQ(t.Disagreements(&hits, &reaches), 0) << "before the change";
    GetParam().apply(t);
    EXPECT_EQ(t.Disagreements(&hits, &reaches), 0) << "after the change";
    // The counters run on over both passes. These minimums keep the test from passing merely
    // because neither side found anything.
    EXPECT_GT(hits, 500) << "the pointers land on things";
    EXPECT_GT(reaches, 200) << "and beside them";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PickingOutlineTest,
    ::testing::Values(TableChange{"NothingChanged", [](NetTable&) {}},
                      TableChange{"ANetMoved",
                                  [](NetTable& t) {
                                      t.nets[1]->transform().setPosition({1, 0, 3});
                                  }},
                      TableChange{"AFaceTurnedUp",
                                  [](NetTable& t) {
                                      t.Face(2, 1).setLocalEulerAngles({60, 0, 0});
                                  }},
                      TableChange{"AFacesMeshChangedInPlace",
                                  [](NetTable& t) {
                                      auto* m = t.nets[1]->GetComponentsInChildren<MeshCollider>()[0];
                                      // The collider keeps the same mesh object and only the
                                      // vertices inside it grow, so comparing mesh pointers would
                                      // show no difference. MarkChanged follows the edits to
                                      // announce them.
                                      for (Vec3& v : m->sharedMesh->positions) v *= 1.6f;
                                      m->sharedMesh->MarkChanged();
                                  }},
                      TableChange{"ANetSwitchedOff", [](NetTable& t) { t.nets[0]->SetActive(false); }},
                      TableChange{"ANetDestroyed",
                                  [](NetTable& t) {
                                      // The entry in nets is left pointing at the destroyed net
                                      // and must not be used afterwards. The comparison is
                                      // unaffected, as it searches the world and not this list.
                                      t.world.Destroy(t.nets[2]);
                                      t.world.Frame(0);
                                  }},
                      TableChange{"TheCameraMoved",
                                  [](NetTable& t) {
                                      t.camera->transform().setPosition({3, 10, -9});
                                  }},
                      TableChange{"TheScreenChangedShape",
                                  [](NetTable& t) {
                                      // Goes from 16:9 to 20:9, so outlines measured in pixels for
                                      // the old screen no longer fit.
                                      t.world.setScreenSize({2400, 1080});
                                  }}),
    test::CaseName());

TEST(PickingTest, AnotherPointerIsAnotherProbe) {
    Table t;
    RaycastHit hit;
    EXPECT_TRUE(picking::ProbeHit(t.world, t.middle, 0, hit));
    EXPECT_FALSE(picking::ProbeHit(t.world, {5, 5}, 0, hit)) << "the corner of the screen sees the floor";
    // Asking at the middle again shows that the miss in the corner does not stand in for the
    // earlier pointer's answer.
    EXPECT_TRUE(picking::ProbeHit(t.world, t.middle, 0, hit));
}

TEST(PickingTest, TheRingStartsStraightUpAndGoesClockwise) {
    const Vec2 p{100, 100};
    struct Case {
        int k;
        Vec2 expected;
    };
    // Probe 0 is the pointer itself and probe k lies 20 pixels away at (k - 1) * 36 degrees
    // clockwise from straight up. Probe 2 is thus about (11.8, 16.2) from the pointer, probe 6 is
    // straight below at 180 degrees, and probe 10 mirrors probe 2 at 324.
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
    // Without a tagged camera there is no ray to cast, so the lookup gives null and the queries
    // answer false instead of failing.
    EXPECT_EQ(picking::FoldingCamera(w), nullptr);
    EXPECT_FALSE(picking::ProbeAnyCollider(w, {640, 360}));
    EXPECT_FALSE(picking::RaycastPointer(w, hit));
}

}  // namespace
}  // namespace nf
