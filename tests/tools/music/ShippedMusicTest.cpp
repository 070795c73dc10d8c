// The music as the build plays it with real instruments: every loop about as loud as the others, never
// clipping, and joining its end to its start without a jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/audio/AudioClip.h"
#include "common/audio/AudioTestHelpers.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

TEST(ShippedMusicTest, LoopsShareTheirLoudnessAndJoinCleanly) {
    std::vector<double> loudness;
    for (const char* name : {"title", "level_select", "level"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto clip = AudioClip::LoadFile(
            (fs::path(NETFOLD_CONTENT_DIR) / "music" / (std::string(name) + ".ogg")).string(), &error);
        ASSERT_TRUE(clip) << error;
        int peak = 0;
        for (int16_t s : clip->samples) peak = std::max(peak, std::abs(int(s)));
        double peakDb = 20 * std::log10(peak / 32768.0);
        EXPECT_LE(peakDb, -2.5);
        EXPECT_GE(peakDb, -8.0);
        loudness.push_back(20 * std::log10(test::Rms(*clip)));
        // The last frame leads into the first as smoothly as neighbouring frames do elsewhere.
        const auto& s = clip->samples;
        const int ch = clip->channels;
        int largestStep = 0;
        for (std::size_t i = std::size_t(ch); i < s.size(); ++i)
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - std::size_t(ch)]));
        for (int c = 0; c < ch; ++c)
            EXPECT_LE(std::abs(s[std::size_t(c)] - s[s.size() - std::size_t(ch) + std::size_t(c)]),
                      largestStep);
    }
    ASSERT_EQ(loudness.size(), 3u);
    auto [quiet, loud] = std::minmax_element(loudness.begin(), loudness.end());
    EXPECT_LT(*loud - *quiet, 2.0) << "no track jumps out when the screens change";
}

}  // namespace
}  // namespace nf
