// The coaching lines of a puzzle. Each value's name is also the name of the scene object that carries the
// line's voice-over sequence under the "Scaffolding" object, and of its clip ("voice/DragUpTheSides").
// Stored as 32-bit integers; the values never change, new lines go at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nf {

enum class ScaffoldingLine : std::int32_t {
    DragUpTheSides = 0,
    ThatsTheBottom = 1,
    SwipeTheGround = 2,
    PositiveRivet1 = 3,
    PositiveRivet2 = 4,
    PositiveRivet3 = 5,
    PositiveRivet4 = 6,
    PositiveRivet5 = 7,
    PositiveSprocket1 = 8,
    PositiveSprocket2 = 9,
    PositiveSprocket3 = 10,
    PositiveSprocket4 = 11,
    PositiveSprocket5 = 12,
    DontForgetYouHaveOtherShapes = 13,
    CheckThePicture = 14,
    ThisShapeIsntInThePicture = 15,
    GreatJobThatsTheBottom = 16,
    NextBuilding1 = 17,
    NextBuilding2 = 18,
    NextBuilding3 = 19,
    StackingYouGotIt = 20,
    StackingToRotate = 21,
    StackingThatsIt = 22,
    StackingNiceGoing = 23,
    Help1_1 = 24,
    Help1_2 = 25,
    Help1_3 = 26,
    Help2_1 = 27,
    Help2_2 = 28,
    Help2_3 = 29,
    Help3_1 = 30,
    Help3_2 = 31,
    Help3_3 = 32,
    Help1Combined = 33,
    Help2Combined = 34,
    Help3Combined = 35,
    Help4_1 = 36,
    Help4_2 = 37,
    Help4_3 = 38,
    Help4Combined = 39,
    GreatJobThatsTheBottomYouNeedToStack = 40,
    GoodAsNewYouNeedToStack = 41,
    Help5_1 = 42,
    Help5_2 = 43,
    Help5_3 = 44,
    Help5Combined = 45,
    Help6_1 = 46,
    Help6_2 = 47,
    Help6_3 = 48,
    Help6Combined = 49,
    Help7_1 = 50,
    Help7_2 = 51,
    Help7_3 = 52,
    Help7Combined = 53,
    Help8_1 = 54,
    Help8_2 = 55,
    Help8_3 = 56,
    Help8Combined = 57,
    ToStack = 58,
    DragTheTopShape = 59,
    GreatJobThatsTheBottomToChangeShapes = 60,
    GreatJobToChangeShapes = 61,
    DoesThatMatchThePicture = 62,
    NONE = 63,
    DoesThatMatchThePictureDoubleTap = 64,
};

inline constexpr int kScaffoldingLineCount = 65;

// Every value's name, indexed by value (what scene files write for a ScaffoldingLine field).
const std::vector<std::string>& ScaffoldingLineNames();
// "DragUpTheSides"; an out-of-range value gives an empty string.
const std::string& Name(ScaffoldingLine line);
// The value of that exact name, or nothing.
std::optional<ScaffoldingLine> ParseScaffoldingLine(std::string_view name);

}  // namespace nf
