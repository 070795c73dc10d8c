// music: writes a score as a General MIDI file for fluidsynth, played twice over for a loop so the second
// pass carries the first pass's ringing into its start and can be cut out as a seamless loop.
//
//   music SCORE INSTRUMENTS OUT.mid
//
// Prints "<first frame> <frame count>" at 44.1 kHz: the part of the rendered sound that is the clip.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Midi.h"

int main(int argc, char** argv) {
    using namespace nf;
    if (argc != 4) {
        std::cerr << "usage: music SCORE INSTRUMENTS OUT.mid\n";
        return 2;
    }
    synth::Score score;
    std::string error;
    if (!synth::LoadScore(argv[1], &score, &error)) {
        std::cerr << "music: " << error << "\n";
        return 1;
    }
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, midi::Voice> voices;
    if (!in || !midi::ParseInstruments(text.str(), argv[2], &voices, &error)) {
        std::cerr << "music: " << (in ? error : std::string(argv[2]) + ": cannot be read") << "\n";
        return 1;
    }
    const std::string name = std::filesystem::path(argv[1]).stem().string();
    const int passes = score.loop ? 2 : 1;
    std::vector<std::uint8_t> bytes;
    if (!midi::ScoreToMidi(score, name, voices, passes, &bytes, &error)) {
        std::cerr << "music: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::cerr << "music: cannot write " << argv[3] << "\n";
        return 1;
    }
    const auto frames = std::llround(score.Duration() * synth::kSampleRate);
    std::cout << (score.loop ? frames : 0) << " " << frames << "\n";
    return 0;
}
