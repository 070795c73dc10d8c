// The game's small synthesizer: text scores in, mono 16-bit 44.1 kHz sound out. The music and sound
// effects are written as scores in assets/ and rendered by the build (tools/synth), so a designer can
// change a sound by editing text. The score format is described in tools/synth/README.md; in short:
//
//   tempo 120
//   peak -6dB
//   instrument bell
//     wave sine
//     envelope 0.005 0.3 0 0.2
//   track bell
//     C5 1/8 E5 G5 [C5 E5 G5] 1/2
//
// Errors name the file and line: "fold.score:12: unknown wave "sinus" ...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nf::synth {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

struct Instrument {
    std::string name;
    Wave wave = Wave::Sine;
    // Seconds, except `sustain`, the level held after the decay (0..1).
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 0.8f;
    float release = 0.1f;
    float vibratoRate = 0.0f;   // Hz
    float vibratoDepth = 0.0f;  // semitones either way
    float vibratoDelay = 0.0f;  // seconds over which the vibrato fades in
    float lowpassFrom = 0.0f;   // Hz; 0: no filter
    float lowpassTo = 0.0f;     // Hz; the cutoff after `lowpassTime`
    float lowpassTime = 0.0f;   // seconds; 0: a fixed cutoff
    float glideSemitones = 0.0f;
    float glideTime = 0.0f;
    float volume = 1.0f;
};

struct Note {
    double start = 0.0;      // seconds from the start of the score
    double hold = 0.0;       // seconds the key is held; the release follows
    double frequency = 0.0;  // Hz
    float volume = 1.0f;     // the track's volume when the note was written
    int instrument = 0;
    int line = 0;
};

struct Track {
    int instrument = 0;
    double end = 0.0;  // seconds: where the track's last note or rest ends
    std::vector<Note> notes;
};

struct Score {
    std::string source;  // file name used in messages
    double tempo = 120.0;
    int beatsPerBar = 4;
    int beatUnit = 4;
    bool normalize = false;  // `peak` given: the mix is scaled so its loudest sample is `gain`
    float gain = 1.0f;       // the plain gain, or the peak to normalize to
    double fade = 0.0;       // seconds
    double length = 0.0;     // seconds; 0: until the last release has died away (or the last track ends)
    bool loop = false;
    std::uint32_t seed = 1;
    std::vector<Instrument> instruments;
    std::vector<Track> tracks;

    // Seconds of sound that Render makes.
    double Duration() const;
};

// False with `error` as "<source>:<line>: <what>" on the first mistake.
bool ParseScore(std::string_view text, const std::string& source, Score* score, std::string* error);
bool LoadScore(const std::string& path, Score* score, std::string* error);

// The mix at kSampleRate, full scale at +-1. Nothing is clamped here, so a mix that is too loud shows
// up in Measure as a peak above 1.
std::vector<float> Render(const Score& score);

struct Levels {
    double peak = 0.0;  // fraction of full scale
    double rms = 0.0;   // fraction of full scale
    double seconds = 0.0;
};
Levels Measure(const std::vector<float>& samples);
// Decibels relative to full scale; -inf dB for silence is reported as -200.
double ToDb(double fraction);

// Rounded to 16 bits, clamped at full scale.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples);
// A mono 16-bit PCM WAV file at kSampleRate.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, std::string* error);

}  // namespace nf::synth
