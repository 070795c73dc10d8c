/*
 * Coaching lines are turned into text and back through one table, in which a name's position is
 * the enum's numeric value. Name indexes the table directly, while ParseScaffoldingLine searches
 * it and casts the position it finds back to the enum.
 */
#include "level/ScaffoldingLine.h"

namespace nf {

const std::vector<std::string>& ScaffoldingLineNames() {
    // Entry i must spell the enumerator whose value is i, so a new line is appended here and in
    // the enum together; an insertion in the middle would rename every later value. "NONE" is an
    // ordinary entry at 63, with one more line after it.
    static const std::vector<std::string> names = {
        "DragUpTheSides",
        "ThatsTheBottom",
        "SwipeTheGround",
        "PositiveRivet1",
        "PositiveRivet2",
        "PositiveRivet3",
        "PositiveRivet4",
        "PositiveRivet5",
        "PositiveSprocket1",
        "PositiveSprocket2",
        "PositiveSprocket3",
        "PositiveSprocket4",
        "PositiveSprocket5",
        "DontForgetYouHaveOtherShapes",
        "CheckThePicture",
        "ThisShapeIsntInThePicture",
        "GreatJobThatsTheBottom",
        "NextBuilding1",
        "NextBuilding2",
        "NextBuilding3",
        "StackingYouGotIt",
        "StackingToRotate",
        "StackingThatsIt",
        "StackingNiceGoing",
        "Help1_1",
        "Help1_2",
        "Help1_3",
        "Help2_1",
        "Help2_2",
        "Help2_3",
        "Help3_1",
        "Help3_2",
        "Help3_3",
        "Help1Combined",
        "Help2Combined",
        "Help3Combined",
        "Help4_1",
        "Help4_2",
        "Help4_3",
        "Help4Combined",
        "GreatJobThatsTheBottomYouNeedToStack",
        "GoodAsNewYouNeedToStack",
        "Help5_1",
        "Help5_2",
        "Help5_3",
        "Help5Combined",
        "Help6_1",
        "Help6_2",
        "Help6_3",
        "Help6Combined",
        "Help7_1",
        "Help7_2",
        "Help7_3",
        "Help7Combined",
        "Help8_1",
        "Help8_2",
        "Help8_3",
        "Help8Combined",
        "ToStack",
        "DragTheTopShape",
        "GreatJobThatsTheBottomToChangeShapes",
        "GreatJobToChangeShapes",
        "DoesThatMatchThePicture",
        "NONE",
        "DoesThatMatchThePictureDoubleTap",
    };
    return names;
}

const std::string& Name(ScaffoldingLine line) {
    static const std::string none;
    const auto& names = ScaffoldingLineNames();
    int v = static_cast<int>(line);
    // A value outside 0..64, such as one cast from -1, gets the shared static empty string, so the
    // returned reference stays valid.
    return v >= 0 && v < int(names.size()) ? names[std::size_t(v)] : none;
}

std::optional<ScaffoldingLine> ParseScaffoldingLine(std::string_view name) {
    const auto& names = ScaffoldingLineNames();
    // Matching is exact and case-sensitive: "ToStack" is found at index 58.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<ScaffoldingLine>(i);
    return std::nullopt;
}

}  // namespace nf
