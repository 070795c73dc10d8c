// How the build hands a music score to real instruments: the General MIDI file it writes.
#include <gtest/gtest.h>

#include "music/Midi.h"

namespace nf {
namespace {

// The events of a format-0 file we wrote, as (tick, status, data1, data2), meta events left out.
struct Ev {
    // Counted from the start of the track, not from the event before.
    std::uint32_t tick;
    // The low four bits of the status are the channel; b is -1 for a program change, which has no
    // second data byte.
    int status, a, b;
};
// Reads only what these tests need: every event must carry its own status byte, and a meta event's
// length must fit in one byte.
std::vector<Ev> Events(const std::vector<std::uint8_t>& f) {
    std::vector<Ev> out;
    std::size_t i = 22;  // after MThd (14 bytes) and the MTrk header
    std::uint32_t tick = 0;
    while (i < f.size()) {
        // Delta times hold seven bits a byte, with the high bit set on all but the last: 0x83 0x74
        // is 3 * 128 + 116 = 500.
        std::uint32_t delta = 0;
        while (f[i] & 0x80) delta = (delta << 7) | (f[i++] & 0x7f);
        delta = (delta << 7) | f[i++];
        tick += delta;
        int status = f[i++];
        if (status == 0xFF) {
            int type = f[i++], len = f[i++];
            i += std::size_t(len);
            if (type == 0x2F) break;
            continue;
        }
        int a = f[i++];
        // Reading a second byte here would put every later event out of step.
        int b = (status & 0xF0) == 0xC0 ? -1 : f[i++];
        out.push_back({tick, status, a, b});
    }
    return out;
}

// At tempo 120 a quarter lasts half a second. Both tracks fill exactly one bar, rests included, so
// their second passes start together.
const char* const kScore = R"(tempo 120
loop
instrument tune
  volume 0.5
instrument kick
  wave noise
track tune
  A4 1/4 C5 1/4 r 1/2
track kick
  C2 1/4 r 1/4 C2 1/4 r 1/4
)";

TEST(MidiTest, NotesInstrumentsAndDrumsAsGeneralMidi) {
    synth::Score score;
    std::string error;
    ASSERT_TRUE(synth::ParseScore(kScore, "song.score", &score, &error)) << error;
    std::map<std::string, midi::Voice> voices;
    ASSERT_TRUE(midi::ParseInstruments("song.tune 12  # marimba\nsong.kick drum 36 gain 0.5\n", "i.txt",
                                       &voices, &error))
        << error;
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(midi::ScoreToMidi(score, "song", voices, 2, &file, &error)) << error;
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MThd");

    std::vector<Ev> notes, programs;
    for (const Ev& e : Events(file)) {
        // Eight notes are expected below, so a note end written as a note-on of zero loudness
        // would break the count.
        if ((e.status & 0xF0) == 0x90) notes.push_back(e);
        if ((e.status & 0xF0) == 0xC0) programs.push_back(e);
    }
    ASSERT_EQ(programs.size(), 1u) << "drums need no program";
    EXPECT_EQ(programs[0].a, 12);
    // Two passes of A4, C5 on channel 0 and two kicks on the drum channel, one bar (2 s) apart.
    ASSERT_EQ(notes.size(), 8u);
    std::vector<std::pair<std::uint32_t, int>> tune, kicks;
    // Whatever is not on channel 0 lands in kicks; the channel check further down then insists on
    // channel 9.
    for (const Ev& n : notes) (n.status == 0x90 ? tune : kicks).push_back({n.tick, n.a});
    // A tick is a millisecond here: C5 comes a quarter later at 500, and the second pass adds 2000
    // to both.
    EXPECT_EQ(tune, (std::vector<std::pair<std::uint32_t, int>>{{0, 69}, {500, 72}, {2000, 69}, {2500, 72}}));
    EXPECT_EQ(kicks,
              (std::vector<std::pair<std::uint32_t, int>>{{0, 36}, {1000, 36}, {2000, 36}, {3000, 36}}));
    for (const Ev& n : notes) EXPECT_EQ(n.status == 0x90 ? 0 : 9, n.status & 0x0F);
    // Loudness follows the instrument's volume and the gain.
    EXPECT_EQ(notes[0].b, 90);  // 127 * sqrt(0.5)
}

TEST(MidiTest, MistakesNameTheFileLineAndInstrument) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"no score name", "tune 12\n", "i.txt:1: expected <score>.<instrument>"},
        {"program out of range", "\n# fine\nsong.tune 128\n", "i.txt:3: song.tune: GM program"},
        {"drum without note", "song.kick drum\n", "drum note"},
        {"unknown setting", "song.tune 1 loud 2\n", "unknown setting \"loud\""},
        {"twice", "song.tune 1\nsong.tune 2\n", "i.txt:2: song.tune is there twice"},
    };
    for (const Case& c : cases) {
        // A fresh map for each case, so only the text itself can cause a duplicate.
        std::map<std::string, midi::Voice> voices;
        std::string error;
        EXPECT_FALSE(midi::ParseInstruments(c.text, "i.txt", &voices, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    synth::Score score;
    std::string error;
    ASSERT_TRUE(synth::ParseScore(kScore, "song.score", &score, &error));
    // The kick is left without a voice, and the error has to name it.
    std::map<std::string, midi::Voice> onlyTune = {{"song.tune", {}}};
    std::vector<std::uint8_t> file;
    EXPECT_FALSE(midi::ScoreToMidi(score, "song", onlyTune, 1, &file, &error));
    EXPECT_NE(error.find("song.kick"), std::string::npos) << error;
    EXPECT_EQ(midi::NoteNumber(440.0), 69);
    // 261.63 Hz is a hair above middle C, so the result has to come out as a whole note number.
    EXPECT_EQ(midi::NoteNumber(261.63), 60);
}

}  // namespace
}  // namespace nf
