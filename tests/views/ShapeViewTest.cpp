#include <gtest/gtest.h>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "folding/Fold.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "support/CaseName.h"
#include "support/FingerReach.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/ViewFixture.h"

namespace nf {
namespace {

using viewtest::Puzzle;
using viewtest::PuzzleOptions;

bool RayHitsNet(Puzzle& p, int i) {
    RaycastHit hit;
    Ray ray = p.foldingCamera->ScreenPointToRay(p.NetPixel(i));
    return Physics::Raycast(p.world, ray, hit, Physics::kInfinity, LayerBit(viewtest::kFoldingLayer)) &&
           picking::IsAtOrBelow(hit.gameObject, &p.views[std::size_t(i)]->gameObject());
}

float Yaw(const Transform& t) { return NormalizeAngle180(t.localEulerAngles().y); }

TEST(ShapeViewTest, SetUpUnfoldsTheNetAndDropsTheFinishedPoseColliders) {
    Puzzle p;
    p.Frame();
    ShapeView* v = p.views[0];
    EXPECT_TRUE(v->didSetup);
    EXPECT_FALSE(v->complete->activeSelf());
    EXPECT_EQ(v->complete->GetComponentsInChildren<MeshCollider>(true).size(), 0u);
    EXPECT_TRUE(p.nets[0]->AnyFoldsIncomplete());  // flat
    EXPECT_FALSE(v->NetAcceptsInput());
    EXPECT_FALSE(p.nets[0]->acceptInput);
    EXPECT_TRUE(RotationsEqual(v->originalRotation, kIdentityRotation));
    EXPECT_EQ(v->originalPosition, Vec3(0, 0.5f, 0));
}

// Each state switches the net's object and the reach of the view's colliders.
TEST(ShapeViewTest, StatesSwitchTheNetAndTheCollidersWithinReach) {
    Puzzle p;
    p.Start();
    ShapeView* v = p.views[0];
    ASSERT_EQ(v->GetState(), ShapeViewState::Initial);
    struct Case {
        ShapeViewState state;
        bool reachable;
        bool netActive;
    } cases[] = {{ShapeViewState::Library, false, true},    {ShapeViewState::Folding, true, true},
                 {ShapeViewState::Transition, false, true}, {ShapeViewState::Stacking, true, false},
                 {ShapeViewState::Library, false, true},    {ShapeViewState::Initial, true, true}};
    for (const Case& c : cases) {
        v->SetState(c.state);
        EXPECT_EQ(v->GetState(), c.state);
        EXPECT_EQ(v->HasColliders(), c.reachable) << int(c.state);
        EXPECT_EQ(v->net->activeSelf(), c.netActive) << int(c.state);
        if (c.netActive) {
            EXPECT_EQ(RayHitsNet(p, 0), c.reachable) << int(c.state);
        }
    }
    // The colliders come back as the net set them up, the finished shape's convex trigger included.
    auto* single = v->net->transform().Find("Collider")->gameObject().GetComponent<MeshCollider>();
    v->SetState(ShapeViewState::Library);
    v->SetState(ShapeViewState::Folding);
    EXPECT_TRUE(single->convex);
    EXPECT_TRUE(single->isTrigger);
    EXPECT_FALSE(v->gameObjectsThatHadMeshCollider.empty());
}

TEST(ShapeViewTest, SettingThePresentStateChangesNothing) {
    Puzzle p;
    p.Start();
    ShapeView* v = p.views[0];
    v->shouldLog = true;
    v->SetState(ShapeViewState::Library);
    std::size_t lines = p.quiet.lines.size();
    EXPECT_TRUE(p.quiet.Contains("View 0 :: RemoveColliders! -------> True"));
    v->SetState(ShapeViewState::Library);
    EXPECT_EQ(p.quiet.lines.size(), lines);
    v->SetState(ShapeViewState::Folding);
    EXPECT_TRUE(p.quiet.Contains("View 0 :: <------- RestoreColliders! True"));
}

struct TurnCase {
    const char* name;
    bool twoFingers;  // else the mouse with Shift
    Vec2 fromCenter;  // where the first finger (or the mouse) goes down, relative to the turn centre
    bool turns;
};

class ShapeViewTurnTest : public ::testing::TestWithParam<TurnCase> {};

// A second finger turns the view about the turn centre; with the mouse, Shift stands in for it.
TEST_P(ShapeViewTurnTest, TurnsAboutTheScreenPoint) {
    const TurnCase& c = GetParam();
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    ShapeView* v = p.views[0];
    ASSERT_EQ(v->GetState(), ShapeViewState::Folding);
    Vec2 center = picking::TurnCenter(p.world);
    EXPECT_NEAR(center.x, 640, 1e-3);
    EXPECT_NEAR(center.y, 720 * 0.333f, 1e-3);
    InputBuilder& in = p.bot.input();
    Vec2 a = center + c.fromCenter;
    if (c.twoFingers) {
        Vec2 b = a + Vec2(240, 0);
        in.TouchDown(0, a);
        p.Frame();
        in.TouchDown(1, b);
        p.Frame();
        // Turn the second finger a quarter turn counter-clockwise about the first.
        Vec2 arm = b - a;
        in.TouchMove(1, a + Vec2(-arm.y, arm.x));
        p.Frame();
        EXPECT_EQ(v->dragging, c.turns);
        EXPECT_NEAR(Yaw(v->transform()), c.turns ? -90.0f : 0.0f, 0.5f);
        in.TouchUp(1, a + Vec2(-arm.y, arm.x));
        in.TouchUp(0, a);
        p.Frame();
    } else {
        in.KeyEvent(Key::LeftShift, true);
        p.MouseDown(a);
        p.Frame();
        // The mirror point through the centre turns with the mouse: a quarter turn about the centre.
        Vec2 r = a - center;
        p.MouseMove(center + Vec2(-r.y, r.x));
        p.Frame();
        EXPECT_EQ(v->dragging, c.turns);
        EXPECT_NEAR(Yaw(v->transform()), c.turns ? -90.0f : 0.0f, 0.5f);
        p.MouseUp(center + Vec2(-r.y, r.x));
        p.Frame();
        in.KeyEvent(Key::LeftShift, false);
    }
    EXPECT_FALSE(v->dragging);
}

INSTANTIATE_TEST_SUITE_P(Gestures, ShapeViewTurnTest,
                         ::testing::Values(TurnCase{"FingersAboutTheCentre", true, {-120, 0}, true},
                                           TurnCase{"FingersFarFromTheCentre", true, {-560, -200}, false},
                                           TurnCase{"ShiftAndMouseNearby", false, {-200, -100}, true},
                                           TurnCase{"ShiftAndMouseAnywhere", false, {-600, 300}, true}),
                         test::CaseName());

TEST(ShapeViewTest, OneFingerFoldsAFaceWithoutTurningTheView) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    p.Seconds(3.0f);  // the faces learn their up direction
    ShapeView* v = p.views[0];
    Fold* face = p.nets[0]->folds[0].get();
    ASSERT_TRUE(face);
    std::string failure;
    EXPECT_TRUE(p.bot.FoldFace(*face, &failure)) << failure;
    EXPECT_TRUE(RotationsEqual(v->transform().localRotation(), kIdentityRotation));
    EXPECT_EQ(p.Count(LevelMessage::FoldFolded), 1);
    // The only face: the net is finished and the glide has begun.
    EXPECT_TRUE(v->IsFolded());
    EXPECT_FALSE(v->NetAcceptsInput());
}

// Scene authors may put the shape views anywhere: the nets see the press that starts a fold and the taps
// of a double tap whichever per-frame step runs first.
struct SceneOrderCase {
    const char* name;
    bool viewsAheadOfLevel;
};
class ShapeViewSceneOrderTest : public ::testing::TestWithParam<SceneOrderCase> {};

TEST_P(ShapeViewSceneOrderTest, TheNetFoldsAndHearsDoubleTaps) {
    PuzzleOptions options;
    options.viewsAheadOfLevel = GetParam().viewsAheadOfLevel;
    Puzzle p(options);
    p.Start();
    p.PickFirst(0);
    ASSERT_EQ(p.State(), LevelStates::Folding);
    p.Seconds(3.0f);  // the faces learn their up direction
    p.TapAt(p.NetPixel(0));
    p.TapAt(p.NetPixel(0));
    EXPECT_EQ(p.Count(LevelMessage::NetDoubleTap), 1);
    p.Seconds(0.5f);
    Fold* face = p.nets[0]->folds[0].get();
    ASSERT_TRUE(face);
    std::string failure;
    EXPECT_TRUE(p.bot.FoldFace(*face, &failure)) << failure;
    EXPECT_EQ(p.Count(LevelMessage::FoldFolded), 1);
    EXPECT_TRUE(p.views[0]->IsFolded());
}

INSTANTIATE_TEST_SUITE_P(SceneOrder, ShapeViewSceneOrderTest,
                         ::testing::Values(SceneOrderCase{"ViewsBelowTheLevelView", false},
                                           SceneOrderCase{"ViewsAheadOfTheLevelView", true}),
                         test::CaseName());

// Small fingers miss: a press that lands just beside the net still lets the net read the finger, through
// the ring of probe rays around it.
TEST(ShapeViewTest, APressJustBesideTheNetReachesIt) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    auto hits = [&](Vec2 pixel) {
        RaycastHit hit;
        Ray ray = p.foldingCamera->ScreenPointToRay(pixel);
        return Physics::Raycast(p.world, ray, hit, Physics::kInfinity, LayerBit(viewtest::kFoldingLayer));
    };
    Vec2 off = p.NetPixel(0);
    while (hits(off) && off.y > 0) off.y -= 1;
    off.y -= 8;
    ASSERT_FALSE(hits(off)) << "the press must land beside the net";
    p.MouseDown(off);
    p.Frame();
    EXPECT_TRUE(p.views[0]->NetAcceptsInput());
    p.MouseUp(off);
    p.Frame();
}

// Past the ring of probe rays, a finger on bare table still reaches the nearest face of the net being
// folded, as far as a finger's radius, as it does on a net lying on its own; farther out it picks nothing.
TEST(ShapeViewTest, APressWithinAFingersReachOfTheNetPicksAFace) {
    const float reach = picking::FingerRadius(Puzzle().world);
    for (const test::FingerReachCase& c : test::FingerReachCases(reach)) {
        SCOPED_TRACE(c.name);
        Puzzle p;
        p.Start();
        p.PickFirst(0);
        p.Seconds(3.0f);  // the faces learn their up direction
        auto hits = [&](Vec2 pixel) {
            RaycastHit hit;
            Ray ray = p.foldingCamera->ScreenPointToRay(pixel);
            return Physics::Raycast(p.world, ray, hit, Physics::kInfinity, LayerBit(viewtest::kFoldingLayer));
        };
        // Out from the base across the face, to the first pixel beside the net, and on.
        Fold* face = p.nets[0]->folds[0].get();
        ASSERT_TRUE(face);
        const Vec2 base = p.NetPixel(0);
        const auto* collider = face->GetComponent<MeshCollider>();
        ASSERT_TRUE(collider && collider->sharedMesh);
        Vec3 centre(0);
        for (const Vec3& v : collider->sharedMesh->positions) centre += face->transform().TransformPoint(v);
        Vec2 edge = p.bot.OnScreen(centre / float(collider->sharedMesh->positions.size()));
        const Vec2 out = glm::normalize(edge - base);
        while (hits(edge)) edge += out;
        const Vec2 at = edge + out * c.beyond;
        ASSERT_FALSE(picking::ProbeAnyCollider(p.world, at)) << "out of the probe ring's reach";
        p.MouseDown(at);
        p.Frame();
        p.MouseMove(at + out * 40.0f);
        p.Frame();
        EXPECT_EQ(Fold::AnyBeingDragged(p.world), c.picks);
        EXPECT_EQ(p.Count(LevelMessage::TryToFoldBase), 0) << "not a press on the net";
        p.MouseUp(at + out * 40.0f);
        p.Frame();
    }
}

// The view lets the net see each release once, so two quick taps on the net make a double tap.
TEST(ShapeViewTest, TwoTapsOnTheNetAreADoubleTap) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    ShapeView* v = p.views[0];
    Vec2 base = p.NetPixel(0);
    p.MouseDown(base);
    p.Frame();
    EXPECT_TRUE(v->NetAcceptsInput());
    EXPECT_GT(p.Count(LevelMessage::TryToFoldBase), 0);
    p.MouseUp(base);
    p.Frame();
    EXPECT_FALSE(v->NetAcceptsInput());
    EXPECT_FALSE(p.nets[0]->tapHit);
    EXPECT_TRUE(p.nets[0]->possibleDoubleTap);
    EXPECT_EQ(p.Count(LevelMessage::NetDoubleTap), 0);
    p.TapAt(base);
    EXPECT_EQ(p.Count(LevelMessage::NetDoubleTap), 1);
}

TEST(ShapeViewTest, IdleNudgesComeAfterFiveAndFifteenSeconds) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    p.nets[0]->elapsedTime = 0;
    p.Seconds(4.8f);
    EXPECT_EQ(p.Count(LevelMessage::NoFoldForAwhile), 0);
    p.Seconds(0.4f);
    EXPECT_EQ(p.Count(LevelMessage::NoFoldForAwhile), 1);
    EXPECT_TRUE(p.nets[0]->folds[0]->flashing);
    p.Seconds(9.6f);
    EXPECT_EQ(p.Count(LevelMessage::NoFoldForLongTime), 0);
    p.Seconds(0.4f);
    EXPECT_EQ(p.Count(LevelMessage::NoFoldForLongTime), 1);
    // Views away from the folding position do not count.
    EXPECT_EQ(p.nets[1]->elapsedTime, 0);
}

TEST(ShapeViewTest, FinishingTheNetGlidesIntoTheFinishedPose) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    ShapeView* v = p.views[0];
    std::size_t mark = p.Mark();
    p.FoldAll(0);
    // About to complete: the coaching starts and the view counts as folded at once.
    EXPECT_EQ(p.Since(mark), std::vector<std::string>{"ShapeCompleted true false false"});
    EXPECT_TRUE(v->IsFolded());
    EXPECT_FALSE(v->allowDragging);
    EXPECT_FALSE(p.nets[0]->enabled());
    p.Frames(58);
    EXPECT_EQ(v->GetState(), ShapeViewState::Folding);
    p.Frames(3);
    // The glide has ended: the level has taken the shape towards the stack.
    EXPECT_EQ(v->GetState(), ShapeViewState::Transition);
    const Transform& done = v->complete->transform();
    EXPECT_TRUE(PositionsEqual(v->net->transform().localPosition(), done.localPosition()));
    EXPECT_TRUE(RotationsEqual(v->net->transform().localRotation(), done.localRotation()));
}

TEST(ShapeViewTest, ResetPutsTheNetBackFlatAndTurnable) {
    Puzzle p;
    p.Start();
    p.PickFirst(0);
    ShapeView* v = p.views[0];
    p.FoldAll(0);
    p.Frames(20);  // mid-glide
    v->ResetShape(true);
    p.Seconds(1.5f);
    EXPECT_FALSE(v->IsFolded());
    EXPECT_EQ(v->GetState(), ShapeViewState::Initial);
    EXPECT_TRUE(v->allowDragging);
    EXPECT_TRUE(p.nets[0]->startGrey);
    EXPECT_TRUE(p.nets[0]->AnyFoldsIncomplete());
    EXPECT_TRUE(p.nets[0]->enabled());
    // The glide that was running was dropped: the net is where it started.
    EXPECT_TRUE(PositionsEqual(v->net->transform().localPosition(), v->netStartPosition));
    EXPECT_TRUE(RotationsEqual(v->net->transform().localRotation(), v->netStartRotation));
}

}  // namespace
}  // namespace nf
