/*
 * Gives access to two timing tables, one indexed by VoiceoverLine value with three rows set here,
 * the other searched by coaching line name.
 */
#include "voice/VoiceoverSettings.h"

#include <algorithm>

namespace nf {

// Written by the build from the phoneme timings of our voice clips (tools/voice).
extern const char* const kVoiceoverTimedRows[kVoiceoverLineCount];
extern const VoiceoverSettings::CoachingRow kCoachingRows[];
// The array is declared without a size, so its length has to come from here.
extern const int kCoachingRowCount;

const std::array<std::string, kVoiceoverLineCount>& VoiceoverSettings::pairsStrings() {
    static const std::array<std::string, kVoiceoverLineCount> rows = [] {
        std::array<std::string, kVoiceoverLineCount> r;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (kPairCounts[i] > 0) r[i] = kVoiceoverTimedRows[i];
        // These three were timed by hand and are kept exactly.
        r[3] = "0,0.05,8,0.1,5,0.25,4,0.45,2,0.7,0,0.9";
        // Its seven pairs, like the six of r[3] and the nine of r[8], agree with kPairCounts.
        r[17] = "0,0.043,3,0.261,1,0.348,8,0.435,4,0.522,1,0.609,0,0.783";
        r[8] = "0,0.02,1,0.059,8,0.078,0,0.118,1,0.196,2,0.392,1,0.431,3,0.529,1,0.745";
        return r;
    }();
    return rows;
}

std::span<const VoiceoverSettings::CoachingRow> VoiceoverSettings::coachingRows() {
    return {kCoachingRows, std::size_t(kCoachingRowCount)};
}

const VoiceoverSettings::CoachingRow* VoiceoverSettings::FindCoachingRow(std::string_view line) {
    auto rows = coachingRows();
    // The binary search relies on the rows being sorted by name; it stops at the first name not
    // less than line, so equality must still be checked.
    auto it = std::lower_bound(rows.begin(), rows.end(), line,
                               [](const CoachingRow& r, std::string_view name) { return r.line < name; });
    return it != rows.end() && it->line == line ? &*it : nullptr;
}

}  // namespace nf
