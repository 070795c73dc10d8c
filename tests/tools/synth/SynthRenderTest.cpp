#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/audio/AudioTestHelpers.h"
#include "synth/Synth.h"
#include "tools/synth/SynthTestHelpers.h"

namespace nf {
namespace {

using test::Frame;
using test::RenderText;
using test::WindowRms;
using test::ZeroCrossingHz;

// One held note of the given wave and pitch, two seconds long at the default tempo.
std::string HeldNote(const std::string& wave, const std::string& note, const std::string& extra = "",
                     const std::string& envelope = "0.01 0 1 0.05") {
    return "volume 0.5\ninstrument a\n  wave " + wave + "\n  envelope " + envelope + "\n" + extra +
           "track a\n  " + note + " 1\n";
}

TEST(SynthRender, SameScoreSameSamplesAndTheSeedChangesTheNoise) {
    const std::string noise =
        "seed 7\ninstrument n\n  wave noise\n  lowpass 3000\ntrack n\n  C4 1/4 [C4 C4] 1/8\n";
    const std::vector<float> first = RenderText(noise);
    EXPECT_EQ(first, RenderText(noise));
    EXPECT_GT(synth::Measure(first).rms, 0.05);
    std::string reseeded = noise;
    reseeded.replace(reseeded.find("seed 7"), 6, "seed 8");
    EXPECT_NE(first, RenderText(reseeded));
    // Two noise voices playing at once are not the same noise, which would only double in level.
    const std::vector<float> chord =
        RenderText("seed 7\ninstrument n\n  wave noise\ntrack n\n  [C4 C4] 1/4\n");
    const std::vector<float> single = RenderText("seed 7\ninstrument n\n  wave noise\ntrack n\n  C4 1/4\n");
    EXPECT_LT(synth::Measure(chord).rms, 1.8 * synth::Measure(single).rms);
}

TEST(SynthRender, EnvelopeRisesHoldsAndFalls) {
    // Attack 0.2 s, decay 0.2 s to half, held to 1 s, release 0.4 s.
    const std::vector<float> s =
        RenderText("volume 0.5\ninstrument a\n  envelope 0.2 0.2 0.5 0.4\ntrack a\n  A4 1/2\n");
    ASSERT_EQ(s.size(), Frame(1.4));
    std::vector<double> attack, release;
    for (double t = 0.0; t < 0.2; t += 0.04) attack.push_back(WindowRms(s, t, t + 0.04));
    for (double t = 1.0; t < 1.4; t += 0.08) release.push_back(WindowRms(s, t, t + 0.08));
    EXPECT_TRUE(std::is_sorted(attack.begin(), attack.end())) << "the attack rises";
    EXPECT_TRUE(std::is_sorted(release.rbegin(), release.rend())) << "the release falls";
    EXPECT_LT(attack.front(), 0.25 * attack.back());
    EXPECT_LT(release.back(), 0.1 * release.front());
    // The peak of the attack, then the sustain at half of it.
    const double full = WindowRms(s, 0.19, 0.21), held = WindowRms(s, 0.6, 0.9);
    EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(held / full, 0.5, 0.03);
    EXPECT_LT(std::abs(s.back()), 1e-4f) << "the sound ends at silence";
}

TEST(SynthRender, ShortNotesRampInsteadOfClicking) {
    // Zero attack and release on a square wave: the first and last samples still start and end softly.
    const std::vector<float> s = RenderText(HeldNote("square", "A4", "", "0 0 1 0"));
    ASSERT_GT(s.size(), 100u);
    EXPECT_LT(std::abs(s[0]), 0.01f);
    EXPECT_LT(std::abs(s[1]), 0.05f);
    EXPECT_LT(std::abs(s.back()), 0.01f);
}

struct PitchCase {
    const char* wave;
    const char* note;
    double hz;
};

TEST(SynthRender, EveryWavePlaysItsNotesPitch) {
    const PitchCase cases[] = {
        {"sine", "A4", 440.0},        {"sine", "C2", 65.406}, {"triangle", "C5", 523.251},
        {"square", "E3", 164.814},    {"saw", "G4", 391.995}, {"saw", "F#6", 1479.978},
        {"triangle", "Bb3", 233.082},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(std::string(c.wave) + " " + c.note);
        const std::vector<float> s = RenderText(HeldNote(c.wave, c.note));
        EXPECT_NEAR(ZeroCrossingHz(s, 0.1, 1.9), c.hz, c.hz * 0.002);
    }
}

TEST(SynthRender, GlideSlidesOntoThePitchAndVibratoSwingsAroundIt) {
    const std::vector<float> glide = RenderText(HeldNote("sine", "A4", "  glide 12 0.5\n"));
    EXPECT_NEAR(ZeroCrossingHz(glide, 0.0, 0.02), 866.0, 15.0) << "starts an octave up";
    EXPECT_NEAR(ZeroCrossingHz(glide, 0.6, 1.9), 440.0, 1.0) << "and lands on the note";
    // Vibrato of a semitone at 2 Hz: a quarter cycle in it is sharp, three quarters in flat.
    const std::vector<float> vib = RenderText(HeldNote("sine", "A4", "  vibrato 2 1\n"));
    EXPECT_GT(ZeroCrossingHz(vib, 0.08, 0.17), 455.0);
    EXPECT_LT(ZeroCrossingHz(vib, 0.33, 0.42), 425.0);
    EXPECT_NEAR(ZeroCrossingHz(vib, 0.0, 1.5), 440.0, 3.0) << "three whole cycles average out";
}

TEST(SynthRender, LowpassTakesTheEdgeOffASaw) {
    // The first difference of a signal weighs its high frequencies.
    auto edge = [](const std::vector<float>& s) {
        double sum = 0.0;
        for (std::size_t i = 1; i < s.size(); ++i) sum += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        return std::sqrt(sum / double(s.size())) / synth::Measure(s).rms;
    };
    const double bright = edge(RenderText(HeldNote("saw", "C4")));
    const double dark = edge(RenderText(HeldNote("saw", "C4", "  lowpass 400\n")));
    const double opening = edge(RenderText(HeldNote("saw", "C4", "  lowpass 400 8000 1\n")));
    EXPECT_LT(dark, 0.3 * bright);
    EXPECT_GT(opening, 1.5 * dark);
    EXPECT_LT(opening, bright);
}

TEST(SynthRender, LevelsStayBelowFullScale) {
    const std::string chord = "instrument a\n  wave saw\ntrack a\n  [C4 E4 G4 C5] 1/2\n";
    // Four saws at unit gain would clip; peak brings the loudest sample to -6 dBFS.
    const std::vector<float> normalized = RenderText("peak -6dB\n" + chord);
    EXPECT_NEAR(synth::Measure(normalized).peak, 0.5012, 0.0005);
    const std::vector<float> loud = RenderText("volume 1\n" + chord);
    EXPECT_GT(synth::Measure(loud).peak, 1.0) << "too loud shows as a peak above full scale";
    const std::vector<std::int16_t> pcm = synth::ToPcm16(loud);
    EXPECT_EQ(*std::max_element(pcm.begin(), pcm.end()), 32767);
    EXPECT_EQ(*std::min_element(pcm.begin(), pcm.end()), -32767);
    // A plain gain scales a single sine to its value.
    EXPECT_NEAR(synth::Measure(RenderText(HeldNote("sine", "A4"))).peak, 0.5, 0.002);
    EXPECT_NEAR(synth::ToDb(0.5), -6.02, 0.01);
    EXPECT_EQ(synth::ToDb(0.0), -200.0);
}

TEST(SynthRender, FadeEndsInSilenceAndLengthCuts) {
    const std::vector<float> s =
        RenderText("volume 0.5\nlength 1s\nfade 0.5\ninstrument a\n  envelope 0 0 1 0\ntrack a\n  A4 1\n");
    ASSERT_EQ(s.size(), Frame(1.0));
    EXPECT_NEAR(WindowRms(s, 0.2, 0.5), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(WindowRms(s, 0.7, 0.8), 0.5 * WindowRms(s, 0.2, 0.5), 0.1 * WindowRms(s, 0.2, 0.5));
    EXPECT_LT(WindowRms(s, 0.98, 1.0), 0.005);
    EXPECT_EQ(s.back(), 0.0f);
}

TEST(SynthRender, LoopWrapsItsTailToTheStart) {
    // A chord that rings half a second past the end of a one-bar loop.
    const std::vector<float> s = RenderText(
        "loop\nvolume 0.3\ninstrument a\n  envelope 0.01 0.1 0.6 0.5\ntrack a\n  r 1/2 [C4 G4] 1/2\n");
    ASSERT_EQ(s.size(), Frame(2.0)) << "exactly one bar, so the loop keeps time";
    EXPECT_GT(WindowRms(s, 0.0, 0.1), 0.02) << "the tail sounds at the start";
    EXPECT_LT(WindowRms(s, 0.6, 0.95), 1e-6) << "and has died away before the chord";
    // Across the seam the wave moves no more than anywhere inside the loop.
    float step = 0.0f;
    for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), step);
}

using SynthWav = test::AudioFilesTest;

TEST_F(SynthWav, WritesWhatTheGameReads) {
    const std::vector<float> s =
        RenderText("volume 0.5\ninstrument a\n  wave triangle\ntrack a\n  C5 1/8 E5 G5\n");
    const std::vector<std::int16_t> pcm = synth::ToPcm16(s);
    std::string error;
    ASSERT_TRUE(synth::WriteWav(Path("tune.wav"), pcm, &error)) << error;
    auto clip = AudioClip::LoadFile(Path("tune.wav"), &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->sampleRate, synth::kSampleRate);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->samples, pcm);

    EXPECT_FALSE(synth::WriteWav(Path("no/such/folder/tune.wav"), pcm, &error));
    EXPECT_EQ(error, Path("no/such/folder/tune.wav") + ": cannot write the sound");
}

}  // namespace
}  // namespace nf
