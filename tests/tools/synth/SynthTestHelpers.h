// Measuring rendered sound in the synth's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "synth/Synth.h"

namespace nf::test {

// Uses EXPECT because a fatal ASSERT cannot return a value: on a parse error the test is marked
// failed but carries on with whatever the score holds.
inline synth::Score ParseOrFail(const std::string& text) {
    synth::Score score;
    std::string error;
    EXPECT_TRUE(synth::ParseScore(text, "t.score", &score, &error)) << error;
    return score;
}

inline std::vector<float> RenderText(const std::string& text) { return synth::Render(ParseOrFail(text)); }

// Rounds to the nearest frame, so a time such as 1.4, which has no exact binary form, does not
// lose a frame.
inline std::size_t Frame(double seconds) { return std::size_t(std::llround(seconds * synth::kSampleRate)); }

// RMS of the samples between two times.
inline double WindowRms(const std::vector<float>& s, double from, double to) {
    std::size_t a = std::min(Frame(from), s.size()), b = std::min(Frame(to), s.size());
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    // An empty window gives 0 instead of dividing by zero.
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// Pitch between two times from the rising zero crossings, interpolated between samples.
inline double ZeroCrossingHz(const std::vector<float>& s, double from, double to) {
    std::size_t a = std::min(Frame(from), s.size()), b = std::min(Frame(to), s.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = a + 1; i < b; ++i) {
        // Counting zero on the rising side alone keeps a sample of exactly 0 from being counted
        // twice.
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            // From -0.2 at sample 10 to 0.6 at sample 11 the crossing lies at 10.25.
            double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    // Three crossings enclose two periods, hence the minus one.
    return crossings > 1 ? (crossings - 1) * synth::kSampleRate / (last - first) : 0.0;
}

}  // namespace nf::test
