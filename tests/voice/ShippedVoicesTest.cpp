// Every line the game can speak has its clip, made by the build from assets/voice/lines.txt, and each
// clip is one a child can hear well: not too long, loud enough without clipping, and starting and ending
// in quiet so lines never click into each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/audio/AudioTestHelpers.h"
#include "common/core/Assets.h"
#include "level/ScaffoldingLine.h"
#include "voice/VoiceoverLine.h"

namespace nf {
namespace {

double PeakDb(const AudioClip& c) {
    int peak = 0;
    for (int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
    return 20 * std::log10(std::max(peak, 1) / 32768.0);
}

TEST(ShippedVoicesTest, EveryLineHasAClipWorthHearing) {
    std::vector<std::string> names;
    for (int i = 0; i < kScaffoldingLineCount; ++i)
        if (ScaffoldingLine(i) != ScaffoldingLine::NONE) names.push_back(Name(ScaffoldingLine(i)));
    for (int i = 0; i < kVoiceoverLineCount; ++i)
        if (VoiceoverLine(i) != VoiceoverLine::Blank) names.push_back(Name(VoiceoverLine(i)));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string error;
        auto clip = LoadAsset<AudioClip>("voice/" + name, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_GT(clip->length(), 0.5f);
        EXPECT_LT(clip->length(), 8.0f) << "short enough for a child to listen to";
        double peak = PeakDb(*clip);
        EXPECT_GT(peak, -6.0);
        EXPECT_LT(peak, -2.0);
        const auto edge = std::size_t(0.03 * clip->sampleRate);
        EXPECT_LT(test::Rms(*clip, -1, 0, edge), 0.01) << "starts quietly";
        EXPECT_LT(test::Rms(*clip, -1, clip->frameCount() - edge), 0.01) << "ends quietly";
        EXPECT_GT(test::Rms(*clip), 0.03) << "words are heard";
    }
}

}  // namespace
}  // namespace nf
