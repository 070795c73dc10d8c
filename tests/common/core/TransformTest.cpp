/*
 * Checks that world matrices, positions and rotations follow changes made to a transform or to one
 * above it. A parameterised case builds a Chain whose world poses have already been read, applies
 * one Change, and compares the four nodes with FromScratch, which multiplies local matrices up the
 * parents. Reading before the change matters, because a remembered pose can go stale only if there
 * is one. A separate test covers a child created under a parent that has moved.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "support/CaseName.h"

namespace nf {
namespace {

// The world matrix of a node worked out from the local poses alone, with nothing remembered.
Mat4 FromScratch(const Transform& t) {
    // The parent's matrix goes on the left, so a leaf works out as root * middle * leaf; a node
    // without a parent ends the recursion.
    return t.parent() ? FromScratch(*t.parent()) * t.localMatrix() : t.localMatrix();
}

// glm indexes the column first, so a failure prints [column][row].
void ExpectNear(const Mat4& a, const Mat4& b, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << what << " [" << c << "][" << r << "]";
}

// A chain root > middle > leaf plus a spare root, with every world pose read (and so remembered) before
// the change under test.
struct Chain {
    // Declared first because members are initialised in order and the pointers below are created
    // through it.
    World w;
    GameObject* root = w.CreateObject("Root");
    GameObject* middle = w.CreateObject("Middle", root);
    GameObject* leaf = w.CreateObject("Leaf", middle);
    GameObject* spare = w.CreateObject("Spare");
    Chain() {
        root->transform().setLocalPosition({1, 2, 3});
        middle->transform().setLocalEulerAngles({10, 20, 30});
        leaf->transform().setLocalPosition({0, 1, 0});
        // Away from root's position, so that moving middle here with its local pose kept changes
        // where it is in the world.
        spare->transform().setLocalPosition({-4, 0, 2});
        for (GameObject* g : {root, middle, leaf, spare}) (void)g->transform().worldMatrix();
    }
};

struct Change {
    const char* name;
    std::function<void(Chain&)> apply;
};

class TransformChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(TransformChangeTest, WorldPosesFollowEveryChangeAbove) {
    Chain c;
    // Read after the Chain is built, whose own setters would otherwise count.
    const std::uint64_t before = Transform::changeCount();
    GetParam().apply(c);
    EXPECT_GT(Transform::changeCount(), before) << "a change is counted";
    for (GameObject* g : {c.root, c.middle, c.leaf, c.spare}) {
        const Transform& t = g->transform();
        // Worked out from the local poses after the change, so a case needs no expected numbers of
        // its own.
        const Mat4 expected = FromScratch(t);
        ExpectNear(t.worldMatrix(), expected, g->name());
        Vec3 p = t.position();
        EXPECT_NEAR(glm::distance(p, Vec3(expected[3])), 0.0f, 1e-4f) << g->name();
        // The scales here are uniform, so the world rotation turns the axes onto the matrix's columns.
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 unit(0);
            unit[axis] = 1;
            // Normalising removes the scale: in RootScales the columns have length 2.
            EXPECT_NEAR(glm::distance(t.rotation() * unit, glm::normalize(Vec3(expected[axis]))), 0.0f, 1e-4f)
                << g->name() << " axis " << axis;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TransformChangeTest,
    ::testing::Values(Change{"RootMoves",
                             [](Chain& c) {
                                 c.root->transform().setLocalPosition({5, 0, 0});
                             }},
                      Change{"MiddleTurns",
                             [](Chain& c) {
                                 c.middle->transform().Rotate({0, 1, 0}, 45);
                             }},
                      Change{"RootScales",
                             [](Chain& c) {
                                 c.root->transform().setLocalScale({2, 2, 2});
                             }},
                      Change{"MiddlePlacedInTheWorld",
                             [](Chain& c) {
                                 // With root at (1, 2, 3) and unturned, middle's local position
                                 // has to become (6, 5, 4).
                                 c.middle->transform().setPosition({7, 7, 7});
                             }},
                      Change{"LeafTurnedInTheWorld",
                             [](Chain& c) {
                                 c.leaf->transform().setRotation(EulerToQuat({0, 90, 0}));
                             }},
                      Change{"MiddleMovesToTheSpareKeepingItsWorldPose",
                             [](Chain& c) { c.middle->transform().SetParent(&c.spare->transform(), true); }},
                      Change{"MiddleMovesToTheSpareKeepingItsLocalPose",
                             [](Chain& c) { c.middle->transform().SetParent(&c.spare->transform(), false); }},
                      Change{"LeafBecomesARoot",
                             [](Chain& c) { c.leaf->transform().SetParent(nullptr, true); }},
                      Change{"RootMovesTwiceBetweenReads",
                             [](Chain& c) {
                                 // After the first move middle is read again but leaf is not. The
                                 // second change must still reach leaf, even though its remembered
                                 // pose was already out of date.
                                 c.root->transform().setLocalPosition({0, 9, 0});
                                 (void)c.middle->transform().worldMatrix();
                                 c.root->transform().setLocalEulerAngles({0, 0, 90});
                             }},
                      Change{"EulerAnglesOfTheRoot",
                             [](Chain& c) {
                                 c.root->transform().setEulerAngles({30, 0, 0});
                             }}),
    test::CaseName());

TEST(TransformTest, AChildMadeUnderAMovedParentStartsFromItsPose) {
    World w;
    GameObject* parent = w.CreateObject("Parent");
    parent->transform().setLocalPosition({3, 0, 0});
    (void)parent->transform().worldMatrix();
    GameObject* child = w.CreateObject("Child", parent);
    EXPECT_NEAR(glm::distance(child->transform().position(), Vec3(3, 0, 0)), 0.0f, 1e-6f);
    // The child's pose has just been read, so this move also checks that the remembered one is
    // dropped.
    parent->transform().setLocalPosition({0, 0, 0});
    EXPECT_NEAR(glm::distance(child->transform().position(), Vec3(0, 0, 0)), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace nf
