/*
 * Checks how a single hinged face is set up, dragged, closed, opened and flashed. The fixture puts
 * a base, one flap and a message log in place of the level manager into a world. A test runs a
 * world frame so that the face finds the log, then calls setup(), which records the closed and
 * flat rotations that later checks measure against. Drag tests place the camera first, since
 * pointer positions are projected through it, and feed mouse states in through Frame(). Results
 * are read from the face's rotation and flags, and from the messages counted by the log.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "folding/Fold.h"
#include "progress/GameData.h"
#include "support/CaseName.h"

namespace nf {
namespace {

// A base square on the ground with one flap hinged on its right edge (x = 0.5, along z). The flap is
// authored closed, standing up; turning it +90° about its local z lays it flat towards +x.
struct FoldTest : ::testing::Test {
    World world;
    test::MessageLog* manager = nullptr;
    Camera* camera = nullptr;
    GameObject* base = nullptr;
    Fold* flap = nullptr;
    InputBuilder input;
    test::LogCapture quiet;

    void SetUp() override {
        // The pause flag is shared by the whole program and outlives the fixture. Left on, it
        // would keep the face from seeing the mouse, so it is cleared before a test and set again
        // in TearDown, even after a failed assertion.
        GameData::paused = false;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        GameObject* lm = world.CreateObject("Level Manager");
        lm->setTag("LevelManager");
        manager = lm->AddComponent<test::MessageLog>();
        base = world.CreateObject("Base");
        GameObject* face = world.CreateObject("Fold-90", base);
        face->transform().setLocalPosition({0.5f, 0, 0});
        // The half turn points the local z axis to world -z. That is why +90° about it tips the
        // flap outwards to +x; without it the flap would fall inwards over the base.
        face->transform().setLocalRotation(AngleAxis(180, {0, 1, 0}));
        auto* r = face->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Quad();
        // Two separate materials, the outside and the inside of the face. The flash test watches
        // slot 0.
        r->materials = {std::make_shared<Material>(), std::make_shared<Material>()};
        flap = face->AddComponent<Fold>();
    }
    void TearDown() override { GameData::paused = true; }

    // Must run before SwingPoint(), which projects through the camera stored here.
    void UseCamera(Vec3 position, Vec3 lookAt) {
        GameObject* c = world.CreateObject("Folding Camera");
        c->setTag("FoldingCamera");
        c->transform().setPosition(position);
        c->transform().setRotation(LookRotation(lookAt - position, {0, 1, 0}));
        camera = c->AddComponent<Camera>();
        camera->fieldOfView = 40;
    }
    // The screen point of the spot `radius` from the hinge at `degrees` above the flat net, on the plane
    // the flap swings in.
    Vec2 SwingPoint(float degrees, float radius = 0.5f) {
        // 0° points along +x, 90° straight up, and more than 90° leans back over the base. At the
        // default radius, 90° gives the world point (0.5, 0.5, 0).
        float a = degrees * kDegToRad;
        Vec3 p = Vec3(0.5f, 0, 0) + radius * Vec3(std::cos(a), std::sin(a), 0);
        Vec3 s = camera->WorldToScreenPoint(p);
        return {s.x, s.y};
    }
    void Frame() {
        // The queued mouse state has to reach the world before the frame runs, or the face would
        // react one frame late.
        input.BuildFrame(world.input());
        world.Frame(1.0f / 60.0f);
    }
    float DegreesFromFolded() const {
        // Meaningful only after setup() has recorded foldedRotation. It reads 90 when the flap is
        // flat and 0 when it is closed, with no sign for the direction.
        return AngleBetween(flap->transform().localRotation(), flap->foldedRotation);
    }
};

TEST_F(FoldTest, SetupLaysTheFaceFlatByTheAngleInItsName) {
    Quat authored = flap->transform().localRotation();
    flap->setup();
    EXPECT_TRUE(RotationsEqual(flap->foldedRotation, authored));
    EXPECT_NEAR(AngleBetween(flap->unfoldedRotation, authored), 90, 1e-3);
    EXPECT_FALSE(flap->isFolded());
    // Flat means lying on the ground, pointing away from the base.
    EXPECT_NEAR(glm::distance(flap->transform().up(), Vec3(1, 0, 0)), 0, 1e-5);
    flap->fold();
    EXPECT_TRUE(flap->isFolded());

    // A second set-up on the flat face takes the flat pose as closed and turns a further 90°.
    flap->reset();
    Quat flat = flap->transform().localRotation();
    flap->setup();
    EXPECT_TRUE(RotationsEqual(flap->foldedRotation, flat));
    // setup() works from the current pose, not from the one it recorded earlier: standing at 0°,
    // flat at 90°, then 180°, so the flap ends up pointing down.
    EXPECT_NEAR(AngleBetween(flap->transform().localRotation(), authored), 180, 1e-2);
}

// The angle is the run of digits after the first dash, and a further part such as "-left" is
// allowed. A second dash straight after the first is refused, not read as a minus sign.
TEST_F(FoldTest, FaceNamesCarryTheirAngle) {
    struct Case {
        const char* name;
        bool ok;
        int angle;
    } cases[] = {{"Fold-90", true, 90}, {"Fold-120-left", true, 120}, {"Fold-0", true, 0},
                 {"Fold", false, 0},    {"Fold-x", false, 0},         {"Fold--90", false, 0}};
    for (const Case& c : cases) {
        // Starting from -1 shows that the parser really writes the angle; with 0, "Fold-0" would
        // pass even if nothing were stored.
        int angle = -1;
        EXPECT_EQ(Fold::ParseFaceAngle(c.name, angle), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(angle, c.angle) << c.name;
        }
    }
}

struct ReleaseCase {
    const char* name;
    float releaseAt;  // degrees above flat when the finger lifts
    bool folds;
};
// FoldTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FoldReleaseTest : public FoldTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(FoldReleaseTest, SnapsShutWithin15DegreesOfClosed) {
    UseCamera({0.5f, 2.0f, -6.0f}, {0.5f, 0.5f, 0});
    world.Frame(1.0f / 60.0f);  // starts the fold (finds the level manager)
    flap->setup();
    flap->enable();
    // The finger is down at 0° for a full frame before the drag starts. The face follows the turn
    // since the grab, so from here finger degrees and face degrees are the same.
    input.MouseMove(SwingPoint(0));
    input.MouseButton(0, true);
    Frame();
    int callbacks = 0;
    flap->startFolding([&] { ++callbacks; });
    // The camera looks at the swing plane nearly face-on, so the finger's angle around the hinge
    // can be read from the screen.
    EXPECT_EQ(flap->foldMode, "angle");
    for (int step = 1; step <= 10; ++step) {
        input.MouseMove(SwingPoint(GetParam().releaseAt * float(step) / 10.0f));
        Frame();
    }
    input.MouseButton(0, false);
    Frame();
    EXPECT_FALSE(flap->folding);
    EXPECT_EQ(flap->isFolded(), GetParam().folds);
    EXPECT_EQ(manager->count(LevelMessage::FoldFolded), GetParam().folds ? 1 : 0);
    EXPECT_EQ(callbacks, GetParam().folds ? 1 : 0);
    if (!GetParam().folds) {
        // A face let go too early stays where the finger left it: released at 74° it is still 16°
        // from closed.
        EXPECT_NEAR(DegreesFromFolded(), 90 - GetParam().releaseAt, 0.5);
    }
}

// Closed is 90°, so 76° leaves 14° and snaps shut while 74° leaves 16° and does not. At 130° the
// finger has overshot by 40°, which still counts as closed.
INSTANTIATE_TEST_SUITE_P(Releases, FoldReleaseTest,
                         ::testing::Values(ReleaseCase{"At76Degrees", 76, true},
                                           ReleaseCase{"At74Degrees", 74, false},
                                           ReleaseCase{"At45Degrees", 45, false},
                                           ReleaseCase{"Upright", 90, true},
                                           ReleaseCase{"PastUprightAt130Degrees", 130, true}),
                         test::CaseName());

TEST_F(FoldTest, DraggingPastEitherEndKeepsTheFaceOnItsArc) {
    UseCamera({0.5f, 2.0f, -6.0f}, {0.5f, 0.5f, 0});
    world.Frame(1.0f / 60.0f);
    flap->setup();
    input.MouseMove(SwingPoint(10));
    input.MouseButton(0, true);
    Frame();
    flap->startFolding(nullptr);
    input.MouseMove(SwingPoint(-40));  // below the ground: stays flat
    Frame();
    EXPECT_NEAR(DegreesFromFolded(), 90, 0.5);
    input.MouseMove(SwingPoint(60));  // back onto the arc; the face follows the finger's turn since the grab
    Frame();
    // Grabbed at 10° and now at 60°, the finger has turned 50°, which leaves 40° to go. The
    // excursion below the ground is not added to the turn.
    EXPECT_NEAR(DegreesFromFolded(), 90 - (60 - 10), 1.0);
    GameData::paused = true;  // a pause hides the release...
    input.MouseButton(0, false);
    Frame();
    EXPECT_TRUE(flap->folding);
    GameData::paused = false;  // ...so the face still follows afterwards
    input.MouseMove(SwingPoint(70));
    Frame();
    // The turn is still measured from the first grab at 10°, not from the end of the pause: 60°
    // turned, 30° left.
    EXPECT_NEAR(DegreesFromFolded(), 90 - (70 - 10), 1.0);
}

TEST_F(FoldTest, EdgeOnSwingPlaneUsesDistanceAndTurnsAtMost20DegreesAFrame) {
    // Looking along the hinge's swing plane: the camera sits out on +x looking back at the flap.
    UseCamera({6.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0});
    world.Frame(1.0f / 60.0f);
    flap->setup();  // straight away: the face has not captured its up direction yet
    input.MouseMove({640, 300});
    input.MouseButton(0, true);
    Frame();
    flap->startFolding(nullptr);
    // Seen edge-on, the arc shrinks to a line on the screen and gives no usable angle, so the
    // finger's travel drives the face instead.
    EXPECT_EQ(flap->foldMode, "distance");
    float before = DegreesFromFolded();
    // Screen y grows upwards. The stroke covers 400 of the 720 pixels in a single frame, to press
    // against the limit on turning.
    input.MouseMove({640, 700});  // a fast stroke upward
    Frame();
    float turned = before - DegreesFromFolded();
    EXPECT_GT(turned, 0.0f) << "raising the finger closes the face";
    EXPECT_LE(turned, 20.0f + 1e-3f);
}

TEST_F(FoldTest, AClosedFaceHandsTheDragToTheFaceItHangsOn) {
    // Being a child of the flap is what makes the flap the face it hangs on.
    GameObject* outer = world.CreateObject("Fold-90", &flap->gameObject());
    outer->transform().setLocalPosition({0, 1, 0});
    auto* outerFold = outer->AddComponent<Fold>();
    UseCamera({0.5f, 2.0f, -6.0f}, {0.5f, 0.5f, 0});
    world.Frame(1.0f / 60.0f);
    outerFold->setup();
    outerFold->fold();
    flap->setup();
    // No mouse input is needed here: the hand-over happens inside the call, before another frame
    // runs.
    outerFold->startFolding(nullptr);
    EXPECT_FALSE(outerFold->folding);
    EXPECT_TRUE(flap->folding);
}

TEST_F(FoldTest, UnfoldAnimatesOnceAndTellsTheLevelManager) {
    world.Frame(1.0f / 60.0f);
    flap->setup();
    flap->fold();
    flap->unfold();
    flap->unfold();  // ignored while the first animation runs
    // Two calls, two messages: the ignored call starts no second animation but is still reported,
    // so a listener must not take messages for animations.
    EXPECT_EQ(manager->count(LevelMessage::FoldUnfolded), 2);
    EXPECT_TRUE(flap->rotating);
    test::RunFrames(world, 20);
    EXPECT_FALSE(flap->rotating);
    EXPECT_TRUE(RotationsEqual(flap->transform().localRotation(), flap->unfoldedRotation));
}

TEST_F(FoldTest, AnUnfoldStoppedHalfWayLeavesTheFaceFreeToAnimateAgain) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the face is
        // passed in.
        void (*stop)(Fold&);
    } cases[] = {
        {"stopped by name", [](Fold& f) { f.StopRoutine("animateFold"); }},
        {"every routine stopped", [](Fold& f) { f.StopAllRoutines(); }},
        {"its object switched off and on",
         [](Fold& f) {
             f.gameObject().SetActive(false);
             f.gameObject().SetActive(true);
         }},
    };
    world.Frame(1.0f / 60.0f);
    flap->setup();
    for (const Case& c : cases) {
        // The cases share one flap, and the previous one left it flat, so it is closed again
        // first.
        flap->fold();
        flap->unfold();
        test::RunFrames(world, 5);
        // Five frames must have moved the face off its closed pose, or the stop would not
        // interrupt anything.
        ASSERT_GT(AngleBetween(flap->transform().localRotation(), flap->foldedRotation), 1.0f) << c.what;
        c.stop(*flap);
        // The flag must clear however the routine ends. If it stayed set, the next unfold() would
        // be ignored as if an animation were still running, and the face would be stuck half open.
        EXPECT_FALSE(flap->rotating) << c.what;
        flap->unfold();
        test::RunFrames(world, 20);
        EXPECT_TRUE(RotationsEqual(flap->transform().localRotation(), flap->unfoldedRotation)) << c.what;
        EXPECT_FALSE(flap->rotating) << c.what;
    }
}

TEST_F(FoldTest, FlashBlinksWhiteAndStopRestoresTheColour) {
    world.Frame(1.0f / 60.0f);
    flap->setup();
    flap->color = Color(0.84f, 0.07f, 0.07f, 1);
    auto* r = flap->GetComponent<MeshRenderer>();
    flap->Flash();
    // The second call must not leave another blink running that a single StopFlash() would miss.
    flap->Flash();
    world.Frame(1.0f / 60.0f);
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(flap->flashing);
    // Green tells the two colours apart: the resting red has only 0.07 of it, white has 1.
    EXPECT_GT(r->materials[0]->color.g, 0.5f) << "starts from white";
    flap->StopFlash();
    world.Frame(1.0f / 60.0f);
    EXPECT_FALSE(flap->flashing);
    EXPECT_EQ(r->materials[0]->color, flap->color);
    // A blink also passes through the resting colour, so one match could be chance; half a second
    // later the colour must still hold.
    test::RunFrames(world, 30);
    EXPECT_EQ(r->materials[0]->color, flap->color) << "the blinking has stopped";
}

}  // namespace
}  // namespace nf
