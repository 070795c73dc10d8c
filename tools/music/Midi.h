// Scores as General MIDI, so the music can be played by real instruments (fluidsynth with a GM
// soundfont) instead of the game's own little synthesizer. Each instrument of a score is given a GM
// program, or a drum, in assets/music/instruments.txt.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "synth/Synth.h"

namespace nf::midi {

// How one score instrument is played: a GM program (0-127) on its own channel, or one drum sound on the
// drum channel; `gain` scales its loudness.
struct Voice {
    int program = 0;
    int drum = -1;  // GM drum note (36 kick, 38 snare, 42 hat ...); -1: a melodic instrument
    float gain = 1.0f;
};

// "<score>.<instrument>" -> voice. False with `error` as "<file>:<line>: <what>".
bool ParseInstruments(const std::string& text, const std::string& file, std::map<std::string, Voice>* out,
                      std::string* error);

// The nearest MIDI note of a frequency (69 = A4 = 440 Hz).
int NoteNumber(double hz);

// A standard MIDI file (format 0, 1 ms per tick) of the score played `passes` times, back to back, every
// instrument mapped through `voices` under the score's name. False with `error` naming the instrument that
// has no voice.
bool ScoreToMidi(const synth::Score& score, const std::string& scoreName,
                 const std::map<std::string, Voice>& voices, int passes, std::vector<std::uint8_t>* out,
                 std::string* error);

}  // namespace nf::midi
