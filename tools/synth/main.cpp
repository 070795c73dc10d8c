// synth: renders the game's music and sound scores (the format is described in README.md here).
//   synth <score> <out.wav>     renders one score to a mono 16-bit 44.1 kHz WAV file
//   synth --check <score>...    renders each score and prints its length and levels, writing nothing
// A mix that would clip is refused, so a score that is too loud fails the build instead of crackling.
// Exit status 0 when every score is sound, 1 when one is not, 2 for a wrong command line.

#include <cstdio>
#include <string>
#include <vector>

#include "synth/Synth.h"

namespace {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: synth <score> <out.wav>\n"
                 "       synth --check <score>...\n");
}

// The rendered sound, or empty with the reason printed.
bool Render(const std::string& path, std::vector<float>& samples) {
    nf::synth::Score score;
    std::string error;
    if (!nf::synth::LoadScore(path, &score, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    samples = nf::synth::Render(score);
    const nf::synth::Levels levels = nf::synth::Measure(samples);
    if (levels.peak >= 1.0) {
        std::fprintf(stderr, "%s: the mix clips (peak %+.1f dBFS): lower its volume or use \"peak -6dB\"\n",
                     path.c_str(), nf::synth::ToDb(levels.peak));
        return false;
    }
    std::printf("%s: %.2f s, peak %.1f dBFS, rms %.1f dBFS%s\n", path.c_str(), levels.seconds,
                nf::synth::ToDb(levels.peak), nf::synth::ToDb(levels.rms), score.loop ? ", loop" : "");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        PrintUsage();
        return 0;
    }
    if (!args.empty() && args[0] == "--check") {
        if (args.size() < 2) {
            PrintUsage();
            return 2;
        }
        bool ok = true;
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::vector<float> samples;
            ok &= Render(args[i], samples);
        }
        return ok ? 0 : 1;
    }
    if (args.size() != 2) {
        PrintUsage();
        return 2;
    }
    std::vector<float> samples;
    if (!Render(args[0], samples)) return 1;
    std::string error;
    if (!nf::synth::WriteWav(args[1], nf::synth::ToPcm16(samples), &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
