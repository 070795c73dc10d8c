// The named messages the puzzle sends to the level manager object, declared once. Senders, receivers and
// test recorders use these names, so a misspelt message fails to compile instead of going unheard.
#pragma once

#include <array>
#include <string_view>

namespace nf::LevelMessage {

// From the folds and nets, without argument.
inline constexpr std::string_view FoldFolded = "FoldFolded";
inline constexpr std::string_view FoldUnfolded = "FoldUnfolded";
inline constexpr std::string_view TryToFoldBase = "TryToFoldBase";
inline constexpr std::string_view NetDoubleTap = "NetDoubleTap";
inline constexpr std::string_view NoFoldForAwhile = "NoFoldForAwhile";
inline constexpr std::string_view NoFoldForLongTime = "NoFoldForLongTime";

// From the level views, without argument.
inline constexpr std::string_view ShapeDropped = "ShapeDropped";
inline constexpr std::string_view PlayDockSound = "PlayDockSound";
inline constexpr std::string_view PlaySnapSound = "PlaySnapSound";
inline constexpr std::string_view SecondShapeSnapped = "SecondShapeSnapped";
inline constexpr std::string_view WrongAction = "WrongAction";
inline constexpr std::string_view RotateTop = "RotateTop";
inline constexpr std::string_view RotateLast = "RotateLast";
inline constexpr std::string_view IncorrectlyStacked = "IncorrectlyStacked";
inline constexpr std::string_view MoreShapesToFold = "MoreShapesToFold";
inline constexpr std::string_view WrongShapeOnStack = "WrongShapeOnStack";
inline constexpr std::string_view HowToRotate = "HowToRotate";
inline constexpr std::string_view StopScaffolding = "StopScaffolding";
inline constexpr std::string_view PlayBuildingCompleteSound = "PlayBuildingCompleteSound";

// From the help overlay: "HideHelp" without argument, "PlayHelpVO" with the ScaffoldingLine of the slide.
inline constexpr std::string_view HideHelp = "HideHelp";
inline constexpr std::string_view PlayHelpVO = "PlayHelpVO";

// Every message the folds, nets and level views send, all without argument.
inline constexpr std::array<std::string_view, 19> kFromPuzzle = {FoldFolded,
                                                                 FoldUnfolded,
                                                                 TryToFoldBase,
                                                                 NetDoubleTap,
                                                                 NoFoldForAwhile,
                                                                 NoFoldForLongTime,
                                                                 ShapeDropped,
                                                                 PlayDockSound,
                                                                 PlaySnapSound,
                                                                 SecondShapeSnapped,
                                                                 WrongAction,
                                                                 RotateTop,
                                                                 RotateLast,
                                                                 IncorrectlyStacked,
                                                                 MoreShapesToFold,
                                                                 WrongShapeOnStack,
                                                                 HowToRotate,
                                                                 StopScaffolding,
                                                                 PlayBuildingCompleteSound};

// The messages the help overlay sends.
inline constexpr std::array<std::string_view, 2> kFromHelp = {HideHelp, PlayHelpVO};

}  // namespace nf::LevelMessage
