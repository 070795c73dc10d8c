// The hosts' spoken lines that move a mouth: each value is the row of its lip-sync timing in
// VoiceoverSettings::pairsStrings. The name says who speaks it (Rivet or Sprocket; Complete_ lines are the
// completion overlay's); its clip is "voice/<name>". Stored as 32-bit integers; the values never change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nf {

enum class VoiceoverLine : std::int32_t {
    Blank = 0,
    Rivet_Gridquest = 1,
    Rivet_PressPlayToBegin = 2,
    Rivet_OneStar = 3,
    Rivet_TwoStars = 4,
    Rivet_ThreeStars = 5,
    Sprocket_Tada = 6,
    Rivet_WoohooYouDidIt = 7,
    Sprocket_YouDidIt = 8,
    Rivet_YouFixedAllOfTinkerton = 9,
    Sprocket_YoureAHero = 10,
    Rivet_HoorayWoohoo = 11,
    Sprocket_HoorayWoohoo = 12,
    Sprocket_LetsGetRebuilding = 13,
    Rivet_BackForMore = 14,
    Rivet_PickAShape = 15,
    Rivet_WhichShape = 16,
    Rivet_PickOne = 17,
    Rivet_WannaPick = 18,
    Complete_Rivet_OneStar = 19,
    Complete_Rivet_TwoStars = 20,
    Complete_Rivet_ThreeStars = 21,
    Complete_Sprocket_OneStar = 22,
    Complete_Sprocket_TwoStars = 23,
    Complete_Sprocket_ThreeStars = 24,
    Complete_YouFixedTheWhole = 25,
    Complete_ThisAllFixed = 26,
    Complete_YouRebuilt = 27,
    Sprocket_TapOnTheShapeShort = 28,
};

inline constexpr int kVoiceoverLineCount = 29;

// Every value's name, indexed by value (what scene files write for a VoiceoverLine).
const std::vector<std::string>& VoiceoverLineNames();
// "Rivet_OneStar"; an out-of-range value gives an empty string.
const std::string& Name(VoiceoverLine line);
// The value of that exact name, or nothing.
std::optional<VoiceoverLine> ParseVoiceoverLine(std::string_view name);

}  // namespace nf
