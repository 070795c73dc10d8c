/*
 * Checks how a stacked shape tells where it belongs: the pose it remembers, the snap back to it,
 * and the test for being finished. The fixture gives an object its building pose and only then
 * adds the view, because the view takes the pose it finds as its target and moves away from it.
 * Each test then turns or shifts the object relative to that pose and asks the view what it makes
 * of the result.
 */
#include <gtest/gtest.h>

#include "common/core/GameObject.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "views/StackedShapeView.h"

namespace nf {
namespace {

struct StackedShapeViewTest : ::testing::Test {
    World world;
    StackedShapeView* view = nullptr;
    const Quat building = EulerToQuat({0, 30, 0});
    const Vec3 place{1, 2, 3};

    void SetUp() override {
        GameObject* g = world.CreateObject("Stacked");
        g->transform().setLocalPosition(place);
        g->transform().setLocalRotation(building);
        view = g->AddComponent<StackedShapeView>();
    }
    void TurnAway(float degrees) {
        // The turn starts from the building pose, not from the current rotation, so cases do not
        // add up and a snap in one case leaves the next unaffected.
        view->transform().setLocalRotation(building * AngleAxis(degrees, {0, 1, 0}));
    }
};

TEST_F(StackedShapeViewTest, RemembersItsBuildingPoseAndStartsAwayFromIt) {
    EXPECT_TRUE(RotationsEqual(view->GetCompleteRotation(), building));
    EXPECT_EQ(view->GetOriginalPosition(), place);
    EXPECT_TRUE(PositionsEqual(view->transform().localPosition(), place + Vec3(0, 5, 0)));
    EXPECT_TRUE(RotationsEqual(view->transform().localRotation(), building * EulerToQuat({45, 45, 45})));
    EXPECT_FALSE(view->IsComplete());
}

TEST_F(StackedShapeViewTest, SnapsOnlyWithinFifteenDegrees) {
    // The values sit on both sides of two limits: correct ends between 0.9 and 1.1 degrees,
    // snapping between 14.9 and 15.1. At 1.1 the shape can still snap but does not count as
    // correct yet.
    struct Case {
        float away;
        bool couldSnap, correct;
    } cases[] = {{0, true, true},       {0.9f, true, true},    {1.1f, true, false}, {14.9f, true, false},
                 {15.1f, false, false}, {-14.9f, true, false}, {90, false, false}};
    for (const Case& c : cases) {
        TurnAway(c.away);
        EXPECT_EQ(view->CouldSnap(), c.couldSnap) << c.away;
        EXPECT_EQ(view->IsRotatedCorrectly(), c.correct) << c.away;
        Quat before = view->transform().localRotation();
        EXPECT_EQ(view->SnapRotation(), c.couldSnap) << c.away;
        if (c.couldSnap) {
            EXPECT_TRUE(view->IsRotatedCorrectly()) << c.away;
            EXPECT_TRUE(RotationsEqual(view->transform().localRotation(), building)) << c.away;
        } else {
            EXPECT_TRUE(RotationsEqual(view->transform().localRotation(), before)) << c.away;
        }
    }
}

TEST_F(StackedShapeViewTest, StandsInPlaceOnlyWithinFloatingPointNoise) {
    // IsComplete depends on the rotation too, so the shape is turned right first and only the
    // offset decides below.
    TurnAway(0);
    // Near x = 1 floats lie about 1.2e-7 apart, so 3e-6 survives the addition as a real offset
    // that must still be tolerated.
    struct Case {
        Vec3 offset;
        bool inPlace;
    } cases[] = {{{0, 0, 0}, true}, {{3e-6f, 0, 0}, true}, {{0.001f, 0, 0}, false}, {{0, -0.001f, 0}, false}};
    for (const Case& c : cases) {
        view->transform().setLocalPosition(place + c.offset);
        EXPECT_EQ(view->IsPositionedCorrectly(), c.inPlace) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(view->IsComplete(), c.inPlace);
    }
}

}  // namespace
}  // namespace nf
