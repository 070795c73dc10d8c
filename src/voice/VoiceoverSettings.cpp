#include "voice/VoiceoverSettings.h"

#include <cstdio>

namespace nf {

namespace {

// A steady talking mouth for a row whose clip has not been timed: open and close shapes in turn, evenly
// over the first nine tenths of the clip.
std::string EvenRow(int pairs) {
    static const int kShapes[] = {3, 1, 8, 4, 2, 5, 1, 7};
    std::string row;
    char buf[32];
    for (int i = 0; i < pairs; ++i) {
        int key = i == 0 || i == pairs - 1 ? 0 : kShapes[i % 8];
        std::snprintf(buf, sizeof buf, "%s%d,%.3f", i ? "," : "", key, 0.9 * i / pairs);
        row += buf;
    }
    return row;
}

}  // namespace

const std::array<std::string, kVoiceoverLineCount>& VoiceoverSettings::pairsStrings() {
    static const std::array<std::string, kVoiceoverLineCount> rows = [] {
        std::array<std::string, kVoiceoverLineCount> r;
        for (int i = 0; i < kVoiceoverLineCount; ++i)
            r[std::size_t(i)] = EvenRow(kPairCounts[std::size_t(i)]);
        // These three were timed by hand against their clips and are kept exactly.
        r[3] = "0,0.05,8,0.1,5,0.25,4,0.45,2,0.7,0,0.9";
        r[17] = "0,0.043,3,0.261,1,0.348,8,0.435,4,0.522,1,0.609,0,0.783";
        r[8] = "0,0.02,1,0.059,8,0.078,0,0.118,1,0.196,2,0.392,1,0.431,3,0.529,1,0.745";
        return r;
    }();
    return rows;
}

}  // namespace nf
