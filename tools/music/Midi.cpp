/*
 * Turns a synth score into the bytes of a Standard MIDI File, using a text table that says which
 * General MIDI voice plays each instrument. ParseInstruments fills the map from
 * "<score>.<instrument>" to a voice, and ScoreToMidi looks the instruments up in it. Notes are
 * first collected as events with absolute times, then sorted, then written as one track of time
 * differences. Both report failure by returning false, with a message if the caller gave a place
 * for it.
 */
#include "Midi.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace nf::midi {

namespace {

constexpr int kDrumChannel = 9;

// Seven bits per byte, highest group first, with the top bit set on all but the last byte: 1000
// becomes 0x87 0x68. The groups come out lowest first, hence the buffer; five bytes hold any
// 32-bit value.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    bytes[n++] = std::uint8_t(v & 0x7f);
    while (v >>= 7) bytes[n++] = std::uint8_t(0x80 | (v & 0x7f));
    while (n--) out.push_back(bytes[n]);
}

void PutBe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// `tick` is absolute; the difference MIDI wants is worked out when the track is written.
struct Event {
    std::uint32_t tick;
    int order;  // at the same tick: set-up first, then notes ending, then notes starting
    std::vector<std::uint8_t> bytes;
};

}  // namespace

// Lines look like "song.lead 40 gain 1.5" or "song.kick drum 36". After an error, entries from
// earlier lines remain in `out`.
bool ParseInstruments(const std::string& text, const std::string& file, std::map<std::string, Voice>* out,
                      std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key, word;
        if (!(words >> key)) continue;
        auto fail = [&](const std::string& what) {
            if (error) *error = file + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        if (key.find('.') == std::string::npos)
            return fail("expected <score>.<instrument>, got \"" + key + "\"");
        Voice v;
        if (!(words >> word)) return fail(key + ": expected a GM program or \"drum <note>\"");
        if (word == "drum") {
            if (!(words >> v.drum) || v.drum < 27 || v.drum > 87)
                return fail(key + ": drum note 27-87 expected");
        } else {
            std::istringstream p(word);
            if (!(p >> v.program) || v.program < 0 || v.program > 127)
                return fail(key + ": GM program 0-127 expected, got \"" + word + "\"");
        }
        while (words >> word) {
            if (word == "gain" && (words >> v.gain) && v.gain > 0) continue;
            return fail(key + ": unknown setting \"" + word + "\" (known: gain <factor>)");
        }
        // emplace does not overwrite, so the first entry stands and a repeat is an error.
        if (!out->emplace(key, v).second) return fail(key + " is there twice");
    }
    return true;
}

// A4, 440 Hz, is note 69, and an octave is 12 notes: 880 Hz gives 81. The frequency must be above
// zero.
int NoteNumber(double hz) { return int(std::lround(69.0 + 12.0 * std::log2(hz / 440.0))); }

bool ScoreToMidi(const synth::Score& score, const std::string& scoreName,
                 const std::map<std::string, Voice>& voices, int passes, std::vector<std::uint8_t>* out,
                 std::string* error) {
    // Each melodic instrument gets a channel of its own, skipping the drum channel.
    std::vector<int> channel(score.instruments.size(), -1);
    std::vector<Voice> voice(score.instruments.size());
    int nextChannel = 0;
    std::vector<Event> events;
    for (std::size_t i = 0; i < score.instruments.size(); ++i) {
        const std::string key = scoreName + "." + score.instruments[i].name;
        auto it = voices.find(key);
        if (it == voices.end()) {
            if (error) *error = "no instrument for " + key + " in instruments.txt";
            return false;
        }
        voice[i] = it->second;
        if (voice[i].drum >= 0) {
            channel[i] = kDrumChannel;
            continue;
        }
        // Leaves channels 0-8 and 10-15 for melodic instruments, 15 in all. Drums share channel 9
        // and use up none of these.
        if (nextChannel == kDrumChannel) ++nextChannel;
        if (nextChannel > 15) {
            if (error) *error = scoreName + ": more than 15 instruments";
            return false;
        }
        channel[i] = nextChannel++;
        auto c = std::uint8_t(channel[i]);
        events.push_back({0, 0, {std::uint8_t(0xC0 | c), std::uint8_t(voice[i].program)}});
        events.push_back({0, 0, {std::uint8_t(0xB0 | c), 7, 110}});  // channel volume
        events.push_back({0, 0, {std::uint8_t(0xB0 | c), 91, 45}});  // a little room
        events.push_back({0, 0, {std::uint8_t(0xB0 | c), 93, 0}});   // no chorus: it smears the loop's seam
    }
    events.push_back({0, 0, {0xB0 | kDrumChannel, 7, 110}});
    events.push_back({0, 0, {0xB0 | kDrumChannel, 91, 30}});

    const double length = score.Duration();
    auto tick = [](double seconds) { return std::uint32_t(std::max(0.0, std::round(seconds * 1000.0))); };
    for (int pass = 0; pass < passes; ++pass) {
        for (const synth::Track& track : score.tracks) {
            const std::size_t in = std::size_t(track.instrument);
            const Voice& v = voice[in];
            const auto c = std::uint8_t(channel[in]);
            for (const synth::Note& n : track.notes) {
                int key = v.drum >= 0 ? v.drum : std::clamp(NoteNumber(n.frequency), 0, 127);
                // A loudness of 0.25 gives velocity 64. The lower limit is 1 because a note-on
                // with velocity 0 means note-off.
                double loud = double(n.volume) * score.instruments[in].volume * v.gain;
                // Velocity is heard roughly as its square, like the synth's linear gain.
                int velocity = std::clamp(int(std::lround(127.0 * std::sqrt(std::max(loud, 0.0)))), 1, 127);
                double start = n.start + pass * length;
                // At least 20 ms, so the end falls on a later tick than the start. On the same
                // tick the end would sort first and the note would keep sounding.
                double stop = start + std::max(n.hold, 0.02);
                events.push_back(
                    {tick(start), 2, {std::uint8_t(0x90 | c), std::uint8_t(key), std::uint8_t(velocity)}});
                events.push_back({tick(stop), 1, {std::uint8_t(0x80 | c), std::uint8_t(key), 0}});
            }
        }
    }
    // The sort is stable, so set-up events at tick 0 keep the order they were added in. Rising
    // ticks also keep the unsigned differences below from wrapping.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    std::vector<std::uint8_t> track;
    // 1 ms per tick: a quarter note of 1 s at 1000 ticks.
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    PutBe(track, 1000000, 3);
    std::uint32_t now = 0;
    for (const Event& e : events) {
        PutVarLen(track, e.tick - now);
        now = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    // The file runs a little past the last pass, so what rings at its end is rendered too.
    PutVarLen(track, std::max<std::uint32_t>(tick(passes * length + 1.0), now) - now);
    // End of track. Its time is raised to the last event's if a note is held longer than the extra
    // second.
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    // `out` is first changed here, so a failed call leaves it as it was.
    out->clear();
    out->insert(out->end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1});
    PutBe(*out, 1000, 2);
    out->insert(out->end(), {'M', 'T', 'r', 'k'});
    // The length stands before the data, which is why the track is built in a buffer of its own.
    PutBe(*out, std::uint32_t(track.size()), 4);
    out->insert(out->end(), track.begin(), track.end());
    return true;
}

}  // namespace nf::midi
