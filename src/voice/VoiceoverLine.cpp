/*
 * Converts voice-over lines to names and back through one list indexed by enum value, so the list
 * must keep the enumerators' order and length.
 */
#include "voice/VoiceoverLine.h"

namespace nf {

const std::vector<std::string>& VoiceoverLineNames() {
    static const std::vector<std::string> names = {
        "Blank",
        "Rivet_Gridquest",
        "Rivet_PressPlayToBegin",
        "Rivet_OneStar",
        "Rivet_TwoStars",
        "Rivet_ThreeStars",
        "Sprocket_Tada",
        "Rivet_WoohooYouDidIt",
        "Sprocket_YouDidIt",
        "Rivet_YouFixedAllOfTinkerton",
        "Sprocket_YoureAHero",
        "Rivet_HoorayWoohoo",
        "Sprocket_HoorayWoohoo",
        "Sprocket_LetsGetRebuilding",
        "Rivet_BackForMore",
        "Rivet_PickAShape",
        "Rivet_WhichShape",
        "Rivet_PickOne",
        "Rivet_WannaPick",
        "Complete_Rivet_OneStar",
        "Complete_Rivet_TwoStars",
        "Complete_Rivet_ThreeStars",
        "Complete_Sprocket_OneStar",
        "Complete_Sprocket_TwoStars",
        "Complete_Sprocket_ThreeStars",
        "Complete_YouFixedTheWhole",
        "Complete_ThisAllFixed",
        "Complete_YouRebuilt",
        "Sprocket_TapOnTheShapeShort",
    };
    return names;
}

const std::string& Name(VoiceoverLine line) {
    // The function returns a reference, so the out-of-range case needs an empty string that
    // outlives the call.
    static const std::string none;
    const auto& names = VoiceoverLineNames();
    int v = static_cast<int>(line);
    return v >= 0 && v < int(names.size()) ? names[std::size_t(v)] : none;
}

std::optional<VoiceoverLine> ParseVoiceoverLine(std::string_view name) {
    const auto& names = VoiceoverLineNames();
    // The match is exact, case included, and the index found is the enum value: "Sprocket_Tada"
    // stands at index 6, the value of that enumerator.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<VoiceoverLine>(i);
    return std::nullopt;
}

}  // namespace nf
