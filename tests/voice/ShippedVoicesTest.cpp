// Every line the game can speak has its clip, made by the build from assets/voice/lines.txt, and each
// clip is one a child can hear well: not too long, loud enough without clipping, and starting and ending
// in quiet so lines never click into each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "level/ScaffoldingLine.h"
#include "progress/GameData.h"
#include "voice/BGMusic.h"
#include "voice/VoiceoverAnimation.h"
#include "voice/VoiceoverLine.h"
#include "voice/VoiceoverSettings.h"

namespace nf {
namespace {

double Db(double rms) { return 20 * std::log10(std::max(rms, 1e-9)); }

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
        // A line plays streamed: the length its file states is the one the mouth is timed by, so it has to
        // be the length of the sound itself.
        EXPECT_TRUE(clip->isStreamed());
        auto whole = test::DecodedWhole(*clip);
        ASSERT_TRUE(whole);
        EXPECT_EQ(clip->frameCount(), whole->frameCount()) << "stated and decoded lengths agree";
        EXPECT_GT(clip->length(), 0.5f);
        EXPECT_LT(clip->length(), 8.0f) << "short enough for a child to listen to";
        double peak = PeakDb(*whole);
        EXPECT_GT(peak, -6.0);
        EXPECT_LT(peak, -2.0);
        const auto edge = std::size_t(0.03 * clip->sampleRate);
        EXPECT_LT(test::Rms(*whole, -1, 0, edge), 0.01) << "starts quietly";
        EXPECT_LT(test::Rms(*whole, -1, whole->frameCount() - edge), 0.01) << "ends quietly";
        EXPECT_GT(test::Rms(*whole), 0.03) << "words are heard";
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
    auto db = Db;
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

// Neither host sounds further away than the other: over all their clips, their average loudness is the same
// within a decibel.
TEST(ShippedVoicesTest, BothHostsAreEquallyLoud) {
    std::map<std::string, std::pair<double, int>> bySpeaker;
    for (const auto& [name, speaker] : test::ShippedSpeakers()) {
        auto clip = LoadAsset<AudioClip>("voice/" + name);
        ASSERT_TRUE(clip) << name;
        bySpeaker[speaker].first += Db(test::Rms(*clip));
        ++bySpeaker[speaker].second;
    }
    ASSERT_EQ(bySpeaker.size(), 2u);
    ASSERT_GT(bySpeaker["Rivet"].second, 10);
    ASSERT_GT(bySpeaker["Sprocket"].second, 10);
    double rivet = bySpeaker["Rivet"].first / bySpeaker["Rivet"].second;
    double sprocket = bySpeaker["Sprocket"].first / bySpeaker["Sprocket"].second;
    EXPECT_NEAR(rivet, sprocket, 1.0) << "Rivet " << rivet << " dB, Sprocket " << sprocket << " dB";
}

// Every coaching line moves the mouth of the host who says it: the build times its words into a row of
// its own (the VoiceoverLine rows stay as they are).
TEST(ShippedVoicesTest, EveryCoachingLineHasItsSpeakerAndMouthRow) {
    const auto speakers = test::ShippedSpeakers();
    for (int i = 0; i < kScaffoldingLineCount; ++i) {
        if (ScaffoldingLine(i) == ScaffoldingLine::NONE) continue;
        const std::string& name = Name(ScaffoldingLine(i));
        SCOPED_TRACE(name);
        const VoiceoverSettings::CoachingRow* row = VoiceoverSettings::FindCoachingRow(name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->speaker, speakers.at(name));
        std::vector<float> times;
        std::vector<int> keys;
        ASSERT_TRUE(VoiceoverAnimation::ParseRow(row->row, times, keys)) << row->row;
        ASSERT_GE(keys.size(), 2u);
        EXPECT_LE(keys.size(), 60u) << "a frame scans at most 60 pairs";
        EXPECT_EQ(keys[0], 0) << "starts closed";
        int open = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            EXPECT_TRUE(keys[k] >= 0 && keys[k] <= 9) << row->row;
            EXPECT_TRUE(times[k] >= 0 && times[k] < 1) << row->row;
            if (k > 0) {
                EXPECT_GT(times[k], times[k - 1]) << row->row;
            }
            open += keys[k] != 0;
        }
        EXPECT_GE(open, 2) << "the mouth moves";
    }
    for (const std::string& name : VoiceoverLineNames())
        EXPECT_FALSE(VoiceoverSettings::FindCoachingRow(name)) << name << " keeps its own row";
    EXPECT_FALSE(VoiceoverSettings::FindCoachingRow("NoSuchLine"));
}

}  // namespace
}  // namespace nf
