#include "synth/Synth.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace nf::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Notes never start or stop faster than this, so a zero attack or release cannot click.
constexpr double kMinRamp = 0.0015;
// Bar lines may be this far off (seconds) from rounding in triplets and dotted lengths.
constexpr double kBarTolerance = 1e-6;
// Limits that keep a mistyped score (a repeat nested too deep, a length in the wrong unit) from
// swallowing the machine; the game's longest sound is well under a minute.
constexpr double kMaxSeconds = 600.0;
constexpr double kMinLength = 0.001;
constexpr std::size_t kMaxNotes = 200000;

struct ParseError {
    int line;
    std::string what;
};

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool ParseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Splits a line into words; brackets and bar lines are words of their own and a word starting with '#'
// ends the line ("C#5" is a note, "# C5" a comment).
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) words.push_back(std::move(current));
        current.clear();
    };
    for (char c : line) {
        if (c == '#' && current.empty()) break;
        if (c == ' ' || c == '\t' || c == '\r') {
            flush();
        } else if (c == '[' || c == ']' || c == '|') {
            flush();
            words.emplace_back(1, c);
        } else {
            current += c;
        }
    }
    flush();
    return words;
}

const char* const kWaveNames[] = {"sine", "triangle", "square", "saw", "noise"};

class Parser {
  public:
    Parser(const std::string& source, Score& score) : score_(score) { score_.source = source; }

    void Line(int number, const std::vector<std::string>& words) {
        line_ = number;
        const std::string& key = words[0];
        if (key == "instrument") return StartInstrument(words);
        if (key == "track") return StartTrack(words);
        switch (section_) {
            case Section::Top:
                return TopSetting(words);
            case Section::Instrument:
                return InstrumentSetting(words);
            case Section::Track:
                return TrackLine(words);
        }
    }

    void Finish() {
        CloseTrack();
        line_ = 0;
        bool anyNote = false;
        for (const Track& t : score_.tracks) anyNote |= !t.notes.empty();
        if (!anyNote) Fail("no notes: a score needs a track with at least one note");
    }

  private:
    enum class Section { Top, Instrument, Track };

    struct Repeat {
        std::size_t firstNote;
        double start;
        int count;
        int line;
    };

    [[noreturn]] void Fail(std::string what) const { throw ParseError{line_, std::move(what)}; }

    void Expect(const std::vector<std::string>& words, std::size_t min, std::size_t max,
                const char* usage) const {
        if (words.size() < min || words.size() > max) Fail("expected \"" + std::string(usage) + "\"");
    }

    double Number(const std::string& word, const char* what, double lo, double hi) const {
        double v;
        if (!ParseNumber(word, v)) Fail(std::string(what) + " must be a number, not " + Quote(word));
        if (v < lo || v > hi) {
            std::ostringstream s;
            s << what << " " << word << " is out of range (" << lo << " to " << hi << ")";
            Fail(s.str());
        }
        return v;
    }

    double Whole(const std::string& word, const char* what, double lo, double hi) const {
        double v = Number(word, what, lo, hi);
        if (v != std::floor(v)) Fail(std::string(what) + " must be a whole number, not " + Quote(word));
        return v;
    }

    // `adding` notes are about to be written and the track will then reach `until` seconds.
    void CheckSize(std::size_t adding, double until) const {
        if (until > kMaxSeconds) Fail("the track runs longer than 10 minutes");
        std::size_t total = adding;
        for (const Track& t : score_.tracks) total += t.notes.size();
        if (total > kMaxNotes) Fail("the score has more than " + std::to_string(kMaxNotes) + " notes");
    }

    // A plain number of seconds, or one ending in "s" or "ms".
    double Seconds(const std::string& word, const char* what, double lo, double hi) const {
        std::string_view w = word;
        double scale = 1.0;
        if (EndsWith(w, "ms")) {
            w.remove_suffix(2);
            scale = 0.001;
        } else if (EndsWith(w, "s")) {
            w.remove_suffix(1);
        }
        double v;
        if (!ParseNumber(w, v)) Fail(std::string(what) + " must be seconds, not " + Quote(word));
        v *= scale;
        if (v < lo || v > hi) {
            std::ostringstream s;
            s << what << " " << word << " is out of range (" << lo << " to " << hi << " s)";
            Fail(s.str());
        }
        return v;
    }

    // A gain as a plain factor ("0.5") or in decibels ("-6dB").
    float Gain(const std::string& word, const char* what) const {
        std::string_view w = word;
        double v;
        if (EndsWith(w, "dB") || EndsWith(w, "db")) {
            w.remove_suffix(2);
            if (!ParseNumber(w, v) || v > 12.0)
                Fail(std::string(what) + " " + Quote(word) + " must be decibels up to 12dB");
            return float(std::pow(10.0, v / 20.0));
        }
        if (!ParseNumber(w, v) || v < 0.0 || v > 4.0)
            Fail(std::string(what) + " " + Quote(word) + " must be a gain from 0 to 4 or decibels like -6dB");
        return float(v);
    }

    double WholeNote() const { return 240.0 / score_.tempo; }

    // A note length: whole-note fractions ("1/8", "3/8", "1/4." dotted, "2" for two whole notes) or
    // seconds ("80ms", "0.5s"), joined by '+' for ties.
    double Length(const std::string& word) const {
        double total = 0.0;
        std::string_view rest = word;
        while (true) {
            std::size_t plus = rest.find('+');
            std::string_view part = rest.substr(0, plus);
            total += LengthPart(part, word);
            if (plus == std::string_view::npos) break;
            rest.remove_prefix(plus + 1);
        }
        if (total < kMinLength) Fail("length " + Quote(word) + " is too short (at least 1ms)");
        if (total > kMaxSeconds) Fail("length " + Quote(word) + " is longer than 10 minutes");
        return total;
    }

    double LengthPart(std::string_view part, const std::string& word) const {
        const std::string bad = "bad length " + Quote(word) +
                                " (write whole-note fractions like 1/8 or 1/4., or seconds like 80ms)";
        if (part.empty()) Fail(bad);
        if (EndsWith(part, "s")) {
            double scale = 1.0;
            if (EndsWith(part, "ms")) {
                part.remove_suffix(2);
                scale = 0.001;
            } else {
                part.remove_suffix(1);
            }
            double v;
            if (!ParseNumber(part, v) || v < 0.0) Fail(bad);
            return v * scale;
        }
        bool dotted = EndsWith(part, ".");
        if (dotted) part.remove_suffix(1);
        std::size_t slash = part.find('/');
        auto integer = [&](std::string_view digits) {
            int v = 0;
            const char* end = digits.data() + digits.size();
            auto [ptr, ec] = std::from_chars(digits.data(), end, v);
            if (ec != std::errc() || ptr != end || v <= 0 || v > 256) Fail(bad);
            return v;
        };
        double fraction = slash == std::string_view::npos
                              ? double(integer(part))
                              : double(integer(part.substr(0, slash))) / integer(part.substr(slash + 1));
        if (dotted) fraction *= 1.5;
        return fraction * WholeNote();
    }

    // "C4", "F#5", "Bb3": A4 is 440 Hz.
    static bool Pitch(std::string_view w, double& hz) {
        static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
        if (w.size() < 2) return false;
        char letter = char(std::toupper(static_cast<unsigned char>(w[0])));
        if (letter < 'A' || letter > 'G') return false;
        int semitone = kSemitone[letter - 'A'];
        std::size_t i = 1;
        if (w[i] == '#') {
            ++semitone;
            ++i;
        } else if (w[i] == 'b' && w.size() > 2) {
            --semitone;
            ++i;
        }
        if (i + 1 != w.size() || w[i] < '0' || w[i] > '9') return false;
        int octave = w[i] - '0';
        int midi = 12 * (octave + 1) + semitone;
        hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        return true;
    }

    bool InTopOnly(const std::string& key) const {
        static const char* const kTop[] = {"tempo", "meter", "peak", "fade", "length", "loop", "seed"};
        return std::find(std::begin(kTop), std::end(kTop), key) != std::end(kTop);
    }

    void TopSetting(const std::vector<std::string>& w) {
        const std::string& key = w[0];
        if (key == "tempo") {
            Expect(w, 2, 2, "tempo <beats per minute>");
            if (sawLength_) Fail("tempo must come before length");
            score_.tempo = Number(w[1], "tempo", 20, 400);
        } else if (key == "meter") {
            Expect(w, 2, 2, "meter <beats>/<beat unit>, like 3/4");
            std::size_t slash = w[1].find('/');
            double beats, unit;
            if (slash == std::string::npos || !ParseNumber(w[1].substr(0, slash), beats) ||
                !ParseNumber(w[1].substr(slash + 1), unit) || beats < 1 || beats > 16 ||
                beats != std::floor(beats) ||
                (unit != 1 && unit != 2 && unit != 4 && unit != 8 && unit != 16))
                Fail("bad meter " + Quote(w[1]) + " (write it like 4/4, 3/4 or 6/8)");
            score_.beatsPerBar = int(beats);
            score_.beatUnit = int(unit);
        } else if (key == "volume" || key == "peak") {
            Expect(w, 2, 2, key == "volume" ? "volume <gain or dB>" : "peak <dB>");
            if (sawGain_) Fail("the score sets both volume and peak: use one of them");
            sawGain_ = true;
            score_.normalize = key == "peak";
            score_.gain = Gain(w[1], key.c_str());
            if (score_.normalize && score_.gain > 1.0f) Fail("peak " + w[1] + " is above full scale");
        } else if (key == "fade") {
            Expect(w, 2, 2, "fade <seconds>");
            score_.fade = Seconds(w[1], "fade", 0, 30);
        } else if (key == "length") {
            Expect(w, 2, 2, "length <note length or seconds>");
            score_.length = Length(w[1]);
            sawLength_ = true;
        } else if (key == "loop") {
            Expect(w, 1, 1, "loop");
            score_.loop = true;
        } else if (key == "seed") {
            Expect(w, 2, 2, "seed <whole number>");
            score_.seed = std::uint32_t(Whole(w[1], "seed", 0, 4294967295.0));
        } else {
            double hz;
            if (key == "r" || key == "[" || key == "|" || Pitch(key, hz))
                Fail("notes belong in a track: start one with \"track <instrument>\"");
            Fail("unknown setting " + Quote(key) +
                 " (the top of a score has tempo, meter, peak, volume, fade, length, loop, seed; then "
                 "instrument and track)");
        }
        if (score_.loop && score_.fade > 0.0) Fail("a loop cannot fade out: remove fade or loop");
    }

    void StartInstrument(const std::vector<std::string>& w) {
        CloseTrack();
        Expect(w, 2, 2, "instrument <name>");
        for (const Instrument& i : score_.instruments)
            if (i.name == w[1]) Fail("instrument " + Quote(w[1]) + " is defined twice");
        score_.instruments.push_back(Instrument{});
        score_.instruments.back().name = w[1];
        section_ = Section::Instrument;
    }

    void InstrumentSetting(const std::vector<std::string>& w) {
        Instrument& in = score_.instruments.back();
        const std::string& key = w[0];
        if (key == "wave") {
            Expect(w, 2, 2, "wave <sine|triangle|square|saw|noise>");
            auto it = std::find(std::begin(kWaveNames), std::end(kWaveNames), w[1]);
            if (it == std::end(kWaveNames))
                Fail("unknown wave " + Quote(w[1]) + " (sine, triangle, square, saw or noise)");
            in.wave = Wave(it - std::begin(kWaveNames));
        } else if (key == "attack" || key == "decay" || key == "release") {
            Expect(w, 2, 2, (key + " <seconds>").c_str());
            float v = float(Seconds(w[1], key.c_str(), 0, 30));
            (key == "attack" ? in.attack : key == "decay" ? in.decay : in.release) = v;
        } else if (key == "sustain") {
            Expect(w, 2, 2, "sustain <level 0 to 1>");
            in.sustain = float(Number(w[1], "sustain", 0, 1));
        } else if (key == "envelope") {
            Expect(w, 5, 5, "envelope <attack> <decay> <sustain level> <release>");
            in.attack = float(Seconds(w[1], "attack", 0, 30));
            in.decay = float(Seconds(w[2], "decay", 0, 30));
            in.sustain = float(Number(w[3], "sustain", 0, 1));
            in.release = float(Seconds(w[4], "release", 0, 30));
        } else if (key == "vibrato") {
            Expect(w, 3, 4, "vibrato <rate Hz> <depth semitones> [<fade-in seconds>]");
            in.vibratoRate = float(Number(w[1], "vibrato rate", 0, 30));
            in.vibratoDepth = float(Number(w[2], "vibrato depth", 0, 12));
            in.vibratoDelay = w.size() > 3 ? float(Seconds(w[3], "vibrato fade-in", 0, 30)) : 0.0f;
        } else if (key == "lowpass") {
            Expect(w, 2, 4, "lowpass <Hz> [<to Hz> <seconds>]");
            if (w.size() == 3) Fail("lowpass with a second cutoff needs the seconds it takes to get there");
            in.lowpassFrom = float(Number(w[1], "lowpass cutoff", 20, 20000));
            in.lowpassTo = w.size() > 2 ? float(Number(w[2], "lowpass cutoff", 20, 20000)) : in.lowpassFrom;
            in.lowpassTime = w.size() > 3 ? float(Seconds(w[3], "lowpass time", 0.001, 30)) : 0.0f;
        } else if (key == "glide") {
            Expect(w, 3, 3, "glide <semitones> <seconds>");
            in.glideSemitones = float(Number(w[1], "glide", -48, 48));
            in.glideTime = float(Seconds(w[2], "glide time", 0.001, 30));
        } else if (key == "volume") {
            Expect(w, 2, 2, "volume <gain or dB>");
            in.volume = Gain(w[1], "volume");
        } else if (InTopOnly(key)) {
            Fail(key + " belongs at the top of the score, before the first instrument");
        } else {
            Fail("unknown instrument setting " + Quote(key) +
                 " (wave, attack, decay, sustain, release, envelope, vibrato, lowpass, glide, volume)");
        }
    }

    void StartTrack(const std::vector<std::string>& w) {
        CloseTrack();
        Expect(w, 2, 2, "track <instrument>");
        int index = -1;
        std::string known;
        for (std::size_t i = 0; i < score_.instruments.size(); ++i) {
            if (score_.instruments[i].name == w[1]) index = int(i);
            known += (i ? ", " : "") + score_.instruments[i].name;
        }
        if (index < 0)
            Fail("track plays unknown instrument " + Quote(w[1]) +
                 (known.empty() ? std::string(" (define instruments before the tracks)")
                                : " (defined so far: " + known + ")"));
        score_.tracks.push_back(Track{});
        score_.tracks.back().instrument = index;
        section_ = Section::Track;
        cursor_ = 0.0;
        trackVolume_ = 1.0f;
        gate_ = 1.0;
        lastLength_ = WholeNote() / 4;
        repeats_.clear();
    }

    void CloseTrack() {
        if (section_ != Section::Track) return;
        if (!repeats_.empty()) {
            line_ = repeats_.back().line;
            Fail("repeat has no matching end");
        }
        score_.tracks.back().end = cursor_;
        section_ = Section::Top;
    }

    void TrackLine(const std::vector<std::string>& w) {
        const std::string& key = w[0];
        Track& track = score_.tracks.back();
        if (key == "volume") {
            Expect(w, 2, 2, "volume <gain or dB>");
            trackVolume_ = Gain(w[1], "volume");
        } else if (key == "gate") {
            Expect(w, 2, 2, "gate <fraction of each note held, above 0 up to 1>");
            gate_ = Number(w[1], "gate", 0.01, 1);
        } else if (key == "repeat") {
            Expect(w, 2, 2, "repeat <times>");
            repeats_.push_back({track.notes.size(), cursor_, int(Whole(w[1], "repeat", 1, 64)), line_});
        } else if (key == "end") {
            Expect(w, 1, 1, "end");
            if (repeats_.empty()) Fail("end without a repeat");
            Repeat r = repeats_.back();
            repeats_.pop_back();
            const double span = cursor_ - r.start;
            const std::size_t last = track.notes.size();
            CheckSize((last - r.firstNote) * std::size_t(r.count - 1), r.start + span * r.count);
            for (int n = 1; n < r.count; ++n) {
                for (std::size_t i = r.firstNote; i < last; ++i) {
                    Note copy = track.notes[i];
                    copy.start += span * n;
                    track.notes.push_back(copy);
                }
            }
            cursor_ = r.start + span * r.count;
        } else if (InTopOnly(key)) {
            Fail(key + " belongs at the top of the score, before the first instrument");
        } else {
            Notes(w, track);
        }
    }

    void Notes(const std::vector<std::string>& w, Track& track) {
        std::size_t i = 0;
        while (i < w.size()) {
            const std::string& word = w[i++];
            std::vector<double> pitches;
            if (word == "|") {
                BarLine();
                continue;
            }
            if (word == "[") {
                while (true) {
                    if (i >= w.size()) Fail("chord is missing its closing ]");
                    const std::string& inner = w[i++];
                    if (inner == "]") break;
                    double hz;
                    if (!Pitch(inner, hz)) Fail("bad note " + Quote(inner) + " in chord");
                    pitches.push_back(hz);
                }
                if (pitches.empty()) Fail("empty chord");
            } else if (word == "r" || word == "R") {
                // a rest: no pitch
            } else {
                double hz;
                if (!Pitch(word, hz)) {
                    if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
                        Fail("length " + Quote(word) + " follows no note");
                    Fail("bad note " + Quote(word) +
                         " (notes are written like C4, F#5 or Bb3; r is a rest; track settings are volume, "
                         "gate, repeat, end)");
                }
                pitches.push_back(hz);
            }
            if (i < w.size() && !w[i].empty() && std::isdigit(static_cast<unsigned char>(w[i][0])))
                lastLength_ = Length(w[i++]);
            CheckSize(pitches.size(), cursor_ + lastLength_);
            for (double hz : pitches) {
                Note n;
                n.start = cursor_;
                n.hold = lastLength_ * gate_;
                n.frequency = hz;
                n.volume = trackVolume_;
                n.instrument = track.instrument;
                n.line = line_;
                track.notes.push_back(n);
            }
            cursor_ += lastLength_;
        }
    }

    void BarLine() const {
        const double bar = score_.beatsPerBar * (4.0 / score_.beatUnit) * WholeNote() / 4.0;
        const double into = std::fmod(cursor_, bar);
        if (into > kBarTolerance && bar - into > kBarTolerance) {
            std::ostringstream s;
            s.precision(3);
            s << "bar line " << into / (WholeNote() / 4.0) << " beats into bar " << int(cursor_ / bar) + 1
              << " (bars of " << score_.beatsPerBar << "/" << score_.beatUnit << ")";
            Fail(s.str());
        }
    }

    Score& score_;
    Section section_ = Section::Top;
    int line_ = 0;
    bool sawGain_ = false;
    bool sawLength_ = false;
    double cursor_ = 0.0;
    float trackVolume_ = 1.0f;
    double gate_ = 1.0;
    double lastLength_ = 0.5;
    std::vector<Repeat> repeats_;
};

// One sounding note: oscillator, envelope, pitch movement and filter.
class Voice {
  public:
    Voice(const Instrument& in, const Note& note, std::uint32_t seed)
        : in_(in), note_(note), rng_(seed ? seed : 0x9E3779B9u) {
        attack_ = std::max<double>(in.attack, kMinRamp);
        decay_ = std::max<double>(in.decay, kMinRamp);
        release_ = std::max<double>(in.release, kMinRamp);
        holdLevel_ = Level(note.hold);
    }

    double Seconds() const { return note_.hold + release_; }

    // Envelope level at t seconds after the note starts.
    double Envelope(double t) const {
        if (t < note_.hold) return Level(t);
        double x = (t - note_.hold) / release_;
        if (x >= 1.0) return 0.0;
        return holdLevel_ * (1.0 - x) * (1.0 - x);
    }

    double Sample(double t) {
        double semis = 0.0;
        if (in_.glideTime > 0.0f && t < in_.glideTime)
            semis += in_.glideSemitones * (1.0 - t / in_.glideTime);
        if (in_.vibratoDepth > 0.0f) {
            double depth = in_.vibratoDepth;
            if (in_.vibratoDelay > 0.0f && t < in_.vibratoDelay) depth *= t / in_.vibratoDelay;
            semis += depth * std::sin(2.0 * kPi * in_.vibratoRate * t);
        }
        const double hz = semis == 0.0 ? note_.frequency : note_.frequency * std::exp2(semis / 12.0);
        const double dt = std::min(hz / kSampleRate, 0.5);
        double y = Oscillator(dt);
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
        if (in_.lowpassFrom > 0.0f) y = Lowpass(y, t);
        return y * Envelope(t);
    }

  private:
    double Level(double t) const {
        if (t < attack_) return t / attack_;
        double x = (t - attack_) / decay_;
        if (x >= 1.0) return in_.sustain;
        return in_.sustain + (1.0 - in_.sustain) * (1.0 - x) * (1.0 - x);
    }

    // Rounds off the jumps of the square and saw waves so they do not alias into a hiss.
    static double Blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    double Oscillator(double dt) {
        switch (in_.wave) {
            case Wave::Sine:
                return std::sin(2.0 * kPi * phase_);
            case Wave::Triangle: {
                // Starts at zero and rising, like the sine.
                double p = phase_ + 0.25;
                if (p >= 1.0) p -= 1.0;
                return 1.0 - 4.0 * std::abs(p - 0.5);
            }
            case Wave::Square: {
                double p2 = phase_ + 0.5;
                if (p2 >= 1.0) p2 -= 1.0;
                return (phase_ < 0.5 ? 1.0 : -1.0) + Blep(phase_, dt) - Blep(p2, dt);
            }
            case Wave::Saw: {
                double p = phase_ + 0.5;
                if (p >= 1.0) p -= 1.0;
                return 2.0 * p - 1.0 - Blep(p, dt);
            }
            case Wave::Noise: {
                rng_ ^= rng_ << 13;
                rng_ ^= rng_ >> 17;
                rng_ ^= rng_ << 5;
                return double(rng_) / 2147483648.0 - 1.0;
            }
        }
        return 0.0;
    }

    // Two-pole state-variable low-pass (Butterworth); stays stable while the cutoff slides.
    double Lowpass(double x, double t) {
        double cutoff = in_.lowpassFrom;
        if (in_.lowpassTime > 0.0f && in_.lowpassTo != in_.lowpassFrom) {
            double k = std::min(t / in_.lowpassTime, 1.0);
            cutoff = in_.lowpassFrom * std::pow(double(in_.lowpassTo) / in_.lowpassFrom, k);
        }
        cutoff = std::min(cutoff, 0.45 * kSampleRate);
        if (cutoff != cutoff_) {
            cutoff_ = cutoff;
            g_ = std::tan(kPi * cutoff / kSampleRate);
            a1_ = 1.0 / (1.0 + g_ * (g_ + kDamping));
        }
        double v1 = a1_ * (s1_ + g_ * (x - s2_));
        double v2 = s2_ + g_ * v1;
        s1_ = 2.0 * v1 - s1_;
        s2_ = 2.0 * v2 - s2_;
        return v2;
    }

    static constexpr double kDamping = 1.41421356237;  // 1 / Q for Q = 0.707

    const Instrument& in_;
    const Note& note_;
    std::uint32_t rng_;
    double attack_, decay_, release_, holdLevel_;
    double phase_ = 0.0;
    double cutoff_ = -1.0, g_ = 0.0, a1_ = 0.0, s1_ = 0.0, s2_ = 0.0;
};

double MusicalEnd(const Score& score) {
    double end = 0.0;
    for (const Track& t : score.tracks) end = std::max(end, t.end);
    return end;
}

}  // namespace

double Score::Duration() const {
    if (length > 0.0) return length;
    if (loop) return MusicalEnd(*this);
    double end = 0.0;
    for (const Track& t : tracks) {
        const Instrument& in = instruments[t.instrument];
        for (const Note& n : t.notes)
            end = std::max(end, n.start + n.hold + std::max<double>(in.release, kMinRamp));
    }
    return end;
}

bool ParseScore(std::string_view text, const std::string& source, Score* score, std::string* error) {
    *score = Score{};
    Parser parser(source, *score);
    int number = 0;
    try {
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t nl = text.find('\n', pos);
            std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
            ++number;
            auto words = Words(line);
            if (!words.empty()) parser.Line(number, words);
            if (nl == std::string_view::npos) break;
            pos = nl + 1;
        }
        parser.Finish();
    } catch (const ParseError& e) {
        // Mistakes of the whole score (no notes at all) have no line of their own.
        if (error)
            *error = source + (e.line > 0 ? ":" + std::to_string(e.line) : std::string()) + ": " + e.what;
        return false;
    }
    return true;
}

bool LoadScore(const std::string& path, Score* score, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the score";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScore(text.str(), path, score, error);
}

std::vector<float> Render(const Score& score) {
    const std::size_t frames = std::size_t(std::llround(score.Duration() * kSampleRate));
    std::vector<double> mix(frames, 0.0);
    std::uint32_t voiceIndex = 0;
    for (const Track& track : score.tracks) {
        const Instrument& in = score.instruments[track.instrument];
        for (const Note& note : track.notes) {
            // Each voice gets its own noise, fixed by the score's seed and the voice's place in the score.
            Voice voice(in, note, score.seed * 2654435761u + (++voiceIndex) * 40503u);
            const std::size_t first = std::size_t(std::llround(note.start * kSampleRate));
            const std::size_t count = std::size_t(std::ceil(voice.Seconds() * kSampleRate));
            const double gain = double(in.volume) * note.volume;
            for (std::size_t s = 0; s < count; ++s) {
                std::size_t at = first + s;
                if (at >= frames) {
                    if (!score.loop || frames == 0) break;
                    at %= frames;
                }
                mix[at] += gain * voice.Sample(double(s) / kSampleRate);
            }
        }
    }
    double gain = score.gain;
    if (score.normalize) {
        double peak = 0.0;
        for (double v : mix) peak = std::max(peak, std::abs(v));
        gain = peak > 0.0 ? score.gain / peak : 0.0;
    }
    const std::size_t fadeFrames = std::min(frames, std::size_t(std::llround(score.fade * kSampleRate)));
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        double v = mix[i] * gain;
        std::size_t left = frames - i;
        if (left <= fadeFrames) v *= 0.5 - 0.5 * std::cos(kPi * double(left - 1) / double(fadeFrames));
        out[i] = float(v);
    }
    return out;
}

Levels Measure(const std::vector<float>& samples) {
    Levels l;
    double sum = 0.0;
    for (float v : samples) {
        l.peak = std::max(l.peak, double(std::abs(v)));
        sum += double(v) * v;
    }
    l.rms = samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
    l.seconds = double(samples.size()) / kSampleRate;
    return l;
}

double ToDb(double fraction) { return fraction > 1e-10 ? 20.0 * std::log10(fraction) : -200.0; }

std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = std::clamp(double(samples[i]), -1.0, 1.0);
        out[i] = std::int16_t(std::lround(v * 32767.0));
    }
    return out;
}

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples, std::string* error) {
    std::string bytes;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes += char((v >> (8 * i)) & 0xFF);
    };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(kSampleRate, 4);
    put(kSampleRate * 2, 4);  // bytes per second
    put(2, 2);                // bytes per frame
    put(16, 2);
    bytes += "data";
    put(dataBytes, 4);
    for (std::int16_t s : samples) put(std::uint16_t(s), 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        if (error) *error = path + ": cannot write the sound";
        return false;
    }
    return true;
}

}  // namespace nf::synth
