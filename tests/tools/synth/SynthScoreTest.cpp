/*
 * Pins down how score text becomes a Score: the settings, note times and durations a good text
 * yields, and the message a bad one is refused with. One long tune, kGoodScore, is checked field
 * by field down to the start of each note, while short texts cover the rules for duration. The
 * table kBadScores drives the error test, one mistake per row. Apart from the last test, which
 * tries to open a file, everything is parsed from memory under the name t.score, so that name
 * turns up in Score::source and in the messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "synth/Synth.h"
#include "tools/synth/SynthTestHelpers.h"

namespace nf {
namespace {

using synth::Note;
using synth::Score;
using synth::Wave;
using test::ParseOrFail;

// At 120 beats per minute a whole note lasts 2 s.
const char* const kGoodScore = R"(# a little tune
tempo 120
meter 3/4
peak -6dB
fade 100ms
seed 42

instrument lead   # comments may follow settings
  wave triangle
  envelope 0.01 0.2 0.5 0.3
  vibrato 5 0.2 0.25
  lowpass 3000 800 0.5
  glide -12 50ms
  volume -6dB

instrument hat
  wave noise
  attack 0
  decay 0.04
  sustain 0
  release 0.02
  lowpass 6000

track lead
  volume 0.5
  gate 0.5
  C#5 1/4 A4 Bb3 1/8 r 1/8 | [C4 E4 G4] 1/2. |
  volume 1
  repeat 2
    D5 1/4. E5 1/8+1/16 F5 20ms
  end

track hat
  C4 1/8 C4 C4
)";

// Times are compared in seconds, so each one depends on the tempo of 120 and on the lengths before
// it in the same track. Changing a length early in kGoodScore moves all the later starts of that
// track.
TEST(SynthScore, ReadsEverySettingOfAGoodScore) {
    Score s = ParseOrFail(kGoodScore);
    EXPECT_EQ(s.source, "t.score");
    EXPECT_DOUBLE_EQ(s.tempo, 120.0);
    EXPECT_EQ(s.beatsPerBar, 3);
    EXPECT_EQ(s.beatUnit, 4);
    // A peak setting turns normalize on and keeps its target in gain: -6 dB is 10^(-6/20), about
    // 0.501.
    EXPECT_TRUE(s.normalize);
    EXPECT_NEAR(s.gain, 0.501f, 0.001f);
    // Written as 100ms in the score; times are stored in seconds whatever unit the text uses.
    EXPECT_DOUBLE_EQ(s.fade, 0.1);
    EXPECT_EQ(s.seed, 42u);
    EXPECT_FALSE(s.loop);

    ASSERT_EQ(s.instruments.size(), 2u);
    const synth::Instrument& lead = s.instruments[0];
    EXPECT_EQ(lead.name, "lead");
    EXPECT_EQ(lead.wave, Wave::Triangle);
    // One envelope line fills these four in the order attack, decay, sustain, release. The hat
    // spells the same four out as separate settings, so both ways of writing them get parsed.
    EXPECT_FLOAT_EQ(lead.attack, 0.01f);
    EXPECT_FLOAT_EQ(lead.decay, 0.2f);
    EXPECT_FLOAT_EQ(lead.sustain, 0.5f);
    EXPECT_FLOAT_EQ(lead.release, 0.3f);
    EXPECT_FLOAT_EQ(lead.vibratoRate, 5.0f);
    EXPECT_FLOAT_EQ(lead.vibratoDepth, 0.2f);
    EXPECT_FLOAT_EQ(lead.vibratoDelay, 0.25f);
    EXPECT_FLOAT_EQ(lead.lowpassFrom, 3000.0f);
    EXPECT_FLOAT_EQ(lead.lowpassTo, 800.0f);
    EXPECT_FLOAT_EQ(lead.lowpassTime, 0.5f);
    EXPECT_FLOAT_EQ(lead.glideSemitones, -12.0f);
    EXPECT_FLOAT_EQ(lead.glideTime, 0.05f);
    // The instrument's own -6 dB stays here and is not multiplied into its notes: those carry the
    // track's volume, 0.5 and later 1.
    EXPECT_NEAR(lead.volume, 0.501f, 0.001f);
    const synth::Instrument& hat = s.instruments[1];
    EXPECT_EQ(hat.wave, Wave::Noise);
    EXPECT_FLOAT_EQ(hat.sustain, 0.0f);
    // A lowpass with a single cutoff is a sweep that goes nowhere: both ends hold 6000 and the
    // time is zero.
    EXPECT_FLOAT_EQ(hat.lowpassFrom, 6000.0f);
    EXPECT_FLOAT_EQ(hat.lowpassTo, 6000.0f);
    EXPECT_FLOAT_EQ(hat.lowpassTime, 0.0f);

    ASSERT_EQ(s.tracks.size(), 2u);
    const std::vector<Note>& n = s.tracks[0].notes;
    // C#5, A4, Bb3, the three chord notes, then D5 E5 F5 twice; the gate holds each note half its length.
    ASSERT_EQ(n.size(), 12u);
    struct Expected {
        double start, hold, hz;
        float volume;
        int line;
    };
    // A quarter lasts 0.5 s, so A4, which inherits C#5's length, starts at 0.5. Bb3 and the rest
    // take 0.25 s each and fill the first bar to 1.5 s. The dotted half of the chord lasts 1.5 s,
    // up to 3.0. In the repeat D5 takes 0.75 s, E5 takes 1/8+1/16 or 0.375 s, and F5 20 ms, so one
    // pass lasts 1.145 s and the second begins at 4.145.
    const Expected expected[] = {
        {0.0, 0.25, 554.365, 0.5f, 27},     {0.5, 0.25, 440.0, 0.5f, 27},
        {1.0, 0.125, 233.082, 0.5f, 27},    {1.5, 0.75, 261.626, 0.5f, 27},
        {1.5, 0.75, 329.628, 0.5f, 27},     {1.5, 0.75, 391.995, 0.5f, 27},
        {3.0, 0.375, 587.330, 1.0f, 30},    {3.75, 0.1875, 659.255, 1.0f, 30},
        {4.125, 0.01, 698.456, 1.0f, 30},   {4.145, 0.375, 587.330, 1.0f, 30},
        {4.895, 0.1875, 659.255, 1.0f, 30}, {5.27, 0.01, 698.456, 1.0f, 30},
    };
    for (std::size_t i = 0; i < n.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_NEAR(n[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(n[i].hold, expected[i].hold, 1e-9);
        EXPECT_NEAR(n[i].frequency, expected[i].hz, 0.001);
        EXPECT_FLOAT_EQ(n[i].volume, expected[i].volume);
        EXPECT_EQ(n[i].line, expected[i].line);
        // An index into s.instruments, not a name: the lead was defined first.
        EXPECT_EQ(n[i].instrument, 0);
    }
    // The track ends after the full written length of its last note, 5.27 + 0.02, even though the
    // gate lets go of that note at 5.28.
    EXPECT_NEAR(s.tracks[0].end, 5.29, 1e-9);
    // The hat keeps the first length for the notes written without one; nothing is held short.
    const std::vector<Note>& h = s.tracks[1].notes;
    // Checked fatally because the lines below index the third note.
    ASSERT_EQ(h.size(), 3u);
    EXPECT_NEAR(h[2].start, 0.5, 1e-9);
    // A full eighth, 0.25 s: the gate of 0.5 set in the lead's track does not carry over into this
    // one.
    EXPECT_NEAR(h[2].hold, 0.25, 1e-9);
    EXPECT_EQ(h[2].instrument, 1);
    // The sound lasts until the last release has died away.
    EXPECT_NEAR(s.Duration(), 5.28 + 0.3, 1e-6);  // the release is a float
}

TEST(SynthScore, LengthAndLoopSetTheDuration) {
    // At tempo 60 a whole note lasts 4 s, so a length of 1/2 is 2 s and cuts the note midway.
    Score cut = ParseOrFail("tempo 60\nlength 1/2\ninstrument a\ntrack a\nC4 1\n");
    EXPECT_DOUBLE_EQ(cut.Duration(), 2.0);
    // A length in seconds does not depend on the tempo; it cuts a note that would last 2 s by
    // default.
    Score inSeconds = ParseOrFail("length 1.5s\ninstrument a\ntrack a\nC4 1\n");
    EXPECT_DOUBLE_EQ(inSeconds.Duration(), 1.5);
    // A loop is as long as its longest track, however long the last release rings.
    Score loop = ParseOrFail("loop\ninstrument a\n release 3\ntrack a\nC4 1/4 r 1/4\ntrack a\nC4 1\n");
    EXPECT_TRUE(loop.loop);
    // The tracks end at 1 s and 2 s, so the longer one wins. Counting the 3 s release would give 5
    // s and break the beat on each repeat.
    EXPECT_DOUBLE_EQ(loop.Duration(), 2.0);
}

// One faulty text and the message it must be refused with. The label just names the row when a
// check fails.
struct BadScore {
    const char* label;
    const char* text;
    const char* error;  // the whole message starts with this
};

const BadScore kBadScores[] = {
    {"unknown top setting", "tempo 100\nspeed 3\n", "t.score:2: unknown setting \"speed\""},
    {"tempo not a number", "tempo fast\n", "t.score:1: tempo must be a number, not \"fast\""},
    {"tempo out of range", "tempo 1000\n", "t.score:1: tempo 1000 is out of range"},
    {"tempo without a value", "tempo\n", "t.score:1: expected \"tempo <beats per minute>\""},
    {"bad meter", "meter 4/3\n", "t.score:1: bad meter \"4/3\""},
    {"volume and peak", "volume 0.5\npeak -6dB\n", "t.score:2: the score sets both volume and peak"},
    {"peak above full scale", "peak 3dB\n", "t.score:1: peak 3dB is above full scale"},
    {"bad gain", "volume loud\n", "t.score:1: volume \"loud\" must be a gain"},
    {"loop that fades", "fade 1\nloop\n", "t.score:2: a loop cannot fade out"},
    {"tempo after length", "length 2\ntempo 90\n", "t.score:2: tempo must come before length"},
    {"notes outside a track", "\n\nC4 1/4\n", "t.score:3: notes belong in a track"},
    {"unknown wave", "instrument a\n  wave sinus\n", "t.score:2: unknown wave \"sinus\""},
    {"unknown instrument setting", "instrument a\n  atack 0.1\n",
     "t.score:2: unknown instrument setting \"atack\""},
    {"sustain above one", "instrument a\n  sustain 2\n", "t.score:2: sustain 2 is out of range"},
    {"negative release", "instrument a\n  release -1\n", "t.score:2: release -1 is out of range"},
    {"short envelope", "instrument a\n  envelope 0.1 0.1 1\n", "t.score:2: expected \"envelope"},
    {"lowpass without time", "instrument a\n  lowpass 100 200\n", "t.score:2: lowpass with a second cutoff"},
    {"glide without time", "instrument a\n  glide 12\n",
     "t.score:2: expected \"glide <semitones> <seconds>\""},
    {"instrument twice", "instrument a\ninstrument a\n", "t.score:2: instrument \"a\" is defined twice"},
    {"top setting in an instrument", "instrument a\n  tempo 90\n", "t.score:2: tempo belongs at the top"},
    {"unknown instrument", "instrument a\ntrack b\n",
     "t.score:2: track plays unknown instrument \"b\" (defined so far: a)"},
    {"bad note", "instrument a\ntrack a\n  C4 1/4 H4\n", "t.score:3: bad note \"H4\""},
    {"note without octave", "instrument a\ntrack a\n  C 1/4\n", "t.score:3: bad note \"C\""},
    {"bad length", "instrument a\ntrack a\n  C4 1/0\n", "t.score:3: bad length \"1/0\""},
    {"zero length", "instrument a\ntrack a\n  C4 0s\n",
     "t.score:3: length \"0s\" is too short (at least 1ms)"},
    {"length over ten minutes", "length 11s\nlength 700s\n",
     "t.score:2: length \"700s\" is longer than 10 minutes"},
    {"repeat not whole", "instrument a\ntrack a\n  repeat 2.5\n",
     "t.score:3: repeat must be a whole number, not \"2.5\""},
    {"runaway repeat of time", "instrument a\ntrack a\n repeat 64\n repeat 64\n C4 1\n end\n end\n",
     "t.score:7: the track runs longer than 10 minutes"},
    {"runaway repeat of notes",
     "instrument a\ntrack a\n repeat 64\n repeat 64\n repeat 64\n [C4 C4 C4 C4 C4 C4 C4 C4] 1ms\n end\n "
     "end\n end\n",
     "t.score:9: the score has more than 200000 notes"},
    {"length without note", "instrument a\ntrack a\n  1/4\n", "t.score:3: length \"1/4\" follows no note"},
    {"open chord", "instrument a\ntrack a\n  [C4 E4 1/2\n", "t.score:3: bad note \"1/2\" in chord"},
    {"unclosed chord", "instrument a\ntrack a\n  [C4 E4\n", "t.score:3: chord is missing its closing ]"},
    {"bar line off the bar", "instrument a\ntrack a\n  C4 1/4 | C4 1/2\n",
     "t.score:3: bar line 1 beats into bar 1 (bars of 4/4)"},
    {"bar line in 3/4", "meter 3/4\ninstrument a\ntrack a\n  C4 1/2. | C4 1/2 |\n",
     "t.score:4: bar line 2 beats into bar 2 (bars of 3/4)"},
    {"bad gate", "instrument a\ntrack a\n  gate 0\n", "t.score:3: gate 0 is out of range"},
    {"end without repeat", "instrument a\ntrack a\n  C4\n  end\n", "t.score:4: end without a repeat"},
    {"repeat without end", "instrument a\ntrack a\n  repeat 2\n  C4\ntrack a\n",
     "t.score:3: repeat has no matching end"},
    {"repeat without end at the end", "instrument a\ntrack a\n  C4\n  repeat 2\n  C4\n",
     "t.score:4: repeat has no matching end"},
    {"no notes", "instrument a\ntrack a\n  r 1/4\n", "t.score: no notes"},
    {"empty", "# nothing\n", "t.score: no notes"},
};

TEST(SynthScore, ErrorsNameTheFileAndLine) {
    for (const BadScore& c : kBadScores) {
        SCOPED_TRACE(c.label);
        Score s;
        std::string error;
        EXPECT_FALSE(synth::ParseScore(c.text, "t.score", &s, &error));
        // Just the start is compared, so a row may leave off the tail of a long message; a message
        // shorter than expected still fails. The full text is printed on failure.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

TEST(SynthScore, MissingFileIsNamed) {
    Score s;
    std::string error;
    EXPECT_FALSE(synth::LoadScore("/nonexistent/fold.score", &s, &error));
    // No line number here, since nothing was read; the path appears as it was passed in.
    EXPECT_EQ(error, "/nonexistent/fold.score: cannot open the score");
}

}  // namespace
}  // namespace nf
