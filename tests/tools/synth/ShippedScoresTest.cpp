// Every score in assets/ renders to a sound worth shipping, and the build has turned it into the clip the
// game loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "synth/Synth.h"
#include "tools/synth/SynthTestHelpers.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

struct Kind {
    const char* folder;
    double shortest, longest;  // seconds
    bool loop;
};

// Effects are short; the two fanfares may take up to 3 s. Music loops run 20 to 40 s.
const Kind kKinds[] = {{"sfx", 0.03, 1.5, false}, {"music", 20.0, 40.0, true}};
const std::set<std::string> kFanfares = {"building_complete", "all_complete"};

std::vector<fs::path> Scores(const std::string& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(NETFOLD_ASSET_DIR) / folder, ec))
        if (e.path().extension() == ".score") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ShippedScores, TheGameHasEverySoundItPlays) {
    // The level's clips, the completion card's stars, buttons, overlays, the carousel, the end screen and
    // the music player's tracks.
    const char* const needed[] = {
        "sfx/fold",         "sfx/unfold",  "sfx/wrong",          "sfx/dock",
        "sfx/drop",         "sfx/snap",    "sfx/shape_complete", "sfx/building_complete",
        "sfx/all_complete", "sfx/star1",   "sfx/star2",          "sfx/star3",
        "sfx/button",       "sfx/whoosh",  "sfx/swipe",          "sfx/tap",
        "sfx/firework",     "music/title", "music/level_select", "music/level",
    };
    for (const char* name : needed)
        EXPECT_TRUE(fs::is_regular_file(fs::path(NETFOLD_ASSET_DIR) / (std::string(name) + ".score")))
            << name;
}

TEST(ShippedScores, RenderToGentleSoundsOfSensibleLength) {
    for (const Kind& kind : kKinds) {
        const std::vector<fs::path> scores = Scores(kind.folder);
        EXPECT_FALSE(scores.empty()) << kind.folder;
        for (const fs::path& path : scores) {
            const std::string name = path.stem().string();
            SCOPED_TRACE(std::string(kind.folder) + "/" + name);
            synth::Score score;
            std::string error;
            ASSERT_TRUE(synth::LoadScore(path.string(), &score, &error)) << error;
            EXPECT_EQ(score.loop, kind.loop);
            const std::vector<float> samples = synth::Render(score);
            const synth::Levels levels = synth::Measure(samples);
            const double longest = kFanfares.count(name) ? 3.0 : kind.longest;
            EXPECT_GE(levels.seconds, kind.shortest);
            EXPECT_LE(levels.seconds, longest);
            // Never clipping, never shouting: the loudest moment sits between -12 and -5 dBFS.
            EXPECT_LE(synth::ToDb(levels.peak), -5.0);
            EXPECT_GE(synth::ToDb(levels.peak), -12.0);
            EXPECT_GE(synth::ToDb(levels.rms), -35.0) << "audible, not a lone click";
            // Effects end in silence; loops join their end to their start without a jump.
            if (kind.loop) {
                float step = 0.0f;
                for (std::size_t i = 1; i < samples.size(); ++i)
                    step = std::max(step, std::abs(samples[i] - samples[i - 1]));
                EXPECT_LE(std::abs(samples.front() - samples.back()), step);
            } else {
                EXPECT_LT(test::WindowRms(samples, levels.seconds - 0.005, levels.seconds), 0.003);
            }
        }
    }
}

TEST(ShippedScores, StarsRingInRisingPitch) {
    // The three stars pop in an eighth of a second apart; their bells spell out a C major chord.
    const struct {
        const char* name;
        double hz;
    } stars[] = {{"star1", 1046.50}, {"star2", 1318.51}, {"star3", 1567.98}};
    for (const auto& star : stars) {
        SCOPED_TRACE(star.name);
        synth::Score score;
        std::string error;
        ASSERT_TRUE(
            synth::LoadScore(std::string(NETFOLD_ASSET_DIR) + "/sfx/" + star.name + ".score", &score, &error))
            << error;
        // Once the glitter has passed, the bell's note is what rings.
        EXPECT_NEAR(test::ZeroCrossingHz(synth::Render(score), 0.25, 0.45), star.hz, star.hz * 0.005);
    }
}

TEST(ShippedScores, TheBuildMadeAClipOfEachScore) {
    for (const Kind& kind : kKinds) {
        for (const fs::path& path : Scores(kind.folder)) {
            const std::string clipName = std::string(kind.folder) + "/" + path.stem().string() + ".ogg";
            SCOPED_TRACE(clipName);
            std::string error;
            auto clip = AudioClip::LoadFile((fs::path(NETFOLD_CONTENT_DIR) / clipName).string(), &error);
            ASSERT_TRUE(clip) << error;
            EXPECT_EQ(clip->sampleRate, synth::kSampleRate);
            // Effects come from the synthesizer (mono); music from real instruments in stereo.
            EXPECT_EQ(clip->channels, kind.loop ? 2 : 1);
            synth::Score score;
            ASSERT_TRUE(synth::LoadScore(path.string(), &score, &error)) << error;
            // A loop must keep its exact length, or it would drift against the beat as it repeats.
            if (kind.loop)
                EXPECT_EQ(clip->frameCount(), test::Frame(score.Duration()));
            else
                EXPECT_NEAR(clip->length(), score.Duration(), 0.01);
        }
    }
}

}  // namespace
}  // namespace nf
