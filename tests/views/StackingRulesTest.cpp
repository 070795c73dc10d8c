// The stacking rules on their own: stacks written as building indices, bottom first.
#include <gtest/gtest.h>

#include <vector>

#include "folding/LevelMessages.h"
#include "support/CaseName.h"
#include "views/StackingRules.h"

namespace nf {
namespace {

// One stack with the answers expected of it. inOrder needs an entry for each position, since the
// test reads it at every index of stack.
struct OrderCase {
    const char* name;
    std::vector<int> stack;
    std::vector<bool> inOrder;  // for each position on the stack
    int next;                   // the building index the stack needs next, or -1 when it needs none
};
class StackOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StackOrderTest, OrderAndTheNextShape) {
    const OrderCase& c = GetParam();
    for (std::size_t k = 0; k < c.stack.size(); ++k)
        EXPECT_EQ(stacking::IsInOrder(c.stack, int(k)), c.inOrder[k]) << "position " << k;
    // Valid positions run from 0 to size - 1, so both the size itself and -1 must give a plain
    // false. For the empty stack the position past the top is 0.
    EXPECT_FALSE(stacking::IsInOrder(c.stack, int(c.stack.size()))) << "past the top";
    EXPECT_FALSE(stacking::IsInOrder(c.stack, -1));
    // When next is -1 no b equals it, so IsNext has to refuse all five indices.
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(stacking::IsNext(c.stack, b), b == c.next) << "building index " << b;
}

// A position is in order when it holds its own number, and the next shape is the stack's size as
// long as nothing is out of order. In {0, 3, 1} position 1 holds 3 and position 2 holds 1, so only
// the base counts and no shape is next.
INSTANTIATE_TEST_SUITE_P(
    Stacks, StackOrderTest,
    ::testing::Values(OrderCase{"Empty", {}, {}, 0}, OrderCase{"BaseAlone", {0}, {true}, 1},
                      OrderCase{"TwoInOrder", {0, 1}, {true, true}, 2},
                      OrderCase{"SecondOnTheBottom", {1, 0}, {false, false}, -1},
                      OrderCase{"DistractorOnTheBase", {0, 3, 1}, {true, false, false}, -1},
                      OrderCase{"ShapeOutsideTheLists", {0, -1}, {true, false}, -1}),
    test::CaseName());

// distractor and turnedRight are looked up by building index, not by stack position, which is why
// they can be longer than stack, as in OneMissing.
struct CompleteCase {
    const char* name;
    std::vector<int> stack;
    std::vector<bool> distractor, turnedRight;
    bool complete;
};
class StackCompleteTest : public ::testing::TestWithParam<CompleteCase> {};

TEST_P(StackCompleteTest, EveryNeededShapeInPlaceAndTurnedRight) {
    const CompleteCase& c = GetParam();
    EXPECT_EQ(stacking::IsComplete(c.stack, c.distractor, c.turnedRight), c.complete);
}

// With building index 2 as the distractor, the needed shapes are 0 and 1. {0, 1, 2} has both at
// their own positions, so the distractor above them and its wrong turn are ignored. {0, 2, 1}
// pushes shape 1 up to position 2 and fails. A list with distractors alone is not complete either,
// although nothing is missing from its stack.
INSTANTIATE_TEST_SUITE_P(
    Stacks, StackCompleteTest,
    ::testing::Values(
        CompleteCase{"AllInPlaceAndTurned", {0, 1, 2}, {false, false, false}, {true, true, true}, true},
        CompleteCase{"OneTurnedAway", {0, 1, 2}, {false, false, false}, {true, false, true}, false},
        CompleteCase{"OneMissing", {0, 1}, {false, false, false}, {true, true, true}, false},
        CompleteCase{"OutOfOrder", {1, 0}, {false, false}, {true, true}, false},
        CompleteCase{
            "ADistractorOnTopDoesNotMatter", {0, 1, 2}, {false, false, true}, {true, true, false}, true},
        CompleteCase{"ADistractorInBetween", {0, 2, 1}, {false, false, true}, {true, true, true}, false},
        CompleteCase{"NoNeededShapesIsABrokenScene", {}, {true}, {true}, false}),
    test::CaseName());

// An empty message means that no turn message is expected for this landing.
struct TurnCase {
    const char* name;
    int needed, buildingIndex;
    std::string_view message;
};
class TurnMessageTest : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnMessageTest, NamesTheShapeToTurn) {
    EXPECT_EQ(stacking::TurnMessage(GetParam().needed, GetParam().buildingIndex), GetParam().message);
}

// The last shape has building index needed - 1, so index 1 is the last of two but the middle of
// three, and the message changes with it. Index 1 of four is neither, and gets none.
INSTANTIATE_TEST_SUITE_P(Landings, TurnMessageTest,
                         ::testing::Values(TurnCase{"LastOfTwo", 2, 1, LevelMessage::RotateLast},
                                           TurnCase{"MiddleOfThree", 3, 1, LevelMessage::RotateTop},
                                           TurnCase{"LastOfThree", 3, 2, LevelMessage::RotateLast},
                                           TurnCase{"SecondOfFour", 4, 1, {}},
                                           TurnCase{"LastOfFour", 4, 3, LevelMessage::RotateLast}),
                         test::CaseName());

TEST(StackingRulesTest, TheSecondShapeSnapIsTheMiddleOfThreeWithTwoOnTheStack) {
    // The arguments are the needed count, the building index, whether the shape is in order, and
    // the number of shapes on the stack. The first three refusals each change a single argument of
    // this accepted call; the last moves on to index 2 with three on the stack.
    EXPECT_TRUE(stacking::IsSecondShapeSnap(3, 1, true, 2));
    EXPECT_FALSE(stacking::IsSecondShapeSnap(3, 1, false, 2)) << "out of order";
    EXPECT_FALSE(stacking::IsSecondShapeSnap(3, 1, true, 3)) << "a distractor on top";
    EXPECT_FALSE(stacking::IsSecondShapeSnap(4, 1, true, 2)) << "a building of four";
    EXPECT_FALSE(stacking::IsSecondShapeSnap(3, 2, true, 3)) << "the last shape";
}

}  // namespace
}  // namespace nf
