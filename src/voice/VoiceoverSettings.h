// Voice, music and the hosts' mouths: voice-over sequences, lip-sync and its timing table, background
// music.
// Uses: common, progress.
//
// The lip-sync timing table: one row of text per VoiceoverLine, "k0,t0,k1,t1,...", each pair a mouth frame
// (0-9, 0 the closed mouth) and the fraction of the clip's length at which it begins. Fractions strictly
// increase within [0, 1); every filled row starts with the closed mouth. The rows of our clips come from
// the speech synthesizer's phoneme timings, made by the build.
//
// The coaching lines (the Scaffolding's, the help slides') are not VoiceoverLines: their rows live in a
// table of their own, keyed by the line's name, together with the host who says each one.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "voice/VoiceoverLine.h"

namespace nf {

struct VoiceoverSettings {
    // How many key/time pairs each row holds, by VoiceoverLine value (0: an empty row).
    static constexpr std::array<int, kVoiceoverLineCount> kPairCounts = {
        0,  35, 17, 6,  0,  0,  17, 12, 9,  34, 34, 33, 20, 60, 13,
        13, 17, 7,  16, 29, 24, 25, 26, 42, 22, 15, 34, 15, 21,
    };

    // Row i belongs to VoiceoverLine value i. Built once, the first time it is asked for; never changes.
    static const std::array<std::string, kVoiceoverLineCount>& pairsStrings();

    struct CoachingRow {
        std::string_view line;     // the line's name, as its clip "voice/<line>" and its ScaffoldingLine
        std::string_view speaker;  // "Rivet" or "Sprocket"
        std::string_view row;      // its timing row, in the same format as pairsStrings
    };
    // Every coaching line the build has a clip for, sorted by name.
    static std::span<const CoachingRow> coachingRows();
    // The entry of that line, or null for a line the build did not speak.
    static const CoachingRow* FindCoachingRow(std::string_view line);
};

}  // namespace nf
