// Every line the game can speak has its clip, made by the build from assets/voice/lines.txt, and each
// clip is one a child can hear well: not too long, loud enough without clipping, and starting and ending
// in quiet so lines never click into each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "level/ScaffoldingLine.h"
#include "progress/GameData.h"
#include "voice/BGMusic.h"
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

// A child must hear the hosts over the music: the music player of the title scene plays every track well
// under the voices.
TEST(ShippedVoicesTest, TheHostsAreHeardClearlyOverTheMusic) {
    GameData::ResetForNewProcess();
    World w;
    test::LogCapture quiet;
    w.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    ASSERT_TRUE(w.scenes().LoadSceneNow("title"));
    BGMusic* music = BGMusic::Find(w);
    ASSERT_NE(music, nullptr);
    auto db = [](double rms) { return 20 * std::log10(rms); };
    double voices = 0;
    int n = 0;
    for (const char* line : {"Rivet_PressPlayToBegin", "Help1Combined", "DragUpTheSides", "Sprocket_Tada",
                             "PositiveSprocket2", "Complete_Rivet_TwoStars"}) {
        auto clip = LoadAsset<AudioClip>(std::string("voice/") + line);
        ASSERT_TRUE(clip) << line;
        voices += db(test::Rms(*clip));
        ++n;
    }
    voices /= n;
    std::vector<std::shared_ptr<AudioClip>> tracks = {music->titleMusic, music->levelSelectMusic};
    tracks.insert(tracks.end(), music->levelMusic.begin(), music->levelMusic.end());
    for (const auto& track : tracks) {
        ASSERT_TRUE(track);
        double heard = db(test::Rms(*track) * music->originalVolume);
        EXPECT_GT(voices - heard, 6.0) << track->name << " plays too close to the voices";
    }
    GameData::ResetForNewProcess();
}

}  // namespace
}  // namespace nf
