// voice: writes the game's lip-sync table from the phoneme timings of the voice clips.
//
//   voice rows OUT.cpp TIMING_DIR
//
// For every line of the table that has pairs, TIMING_DIR/<Name>.timing (written by speak.sh) is turned
// into a row of exactly that many pairs. The output is a C++ source the game compiles in; it is only
// rewritten when its text changes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "LipSync.h"
#include "voice/VoiceoverLine.h"
#include "voice/VoiceoverSettings.h"

namespace {

int Rows(const std::string& out, const std::string& dir) {
    using namespace nf;
    std::ostringstream src;
    src << "// Made by the build (tools/voice) from the voice clips' phoneme timings; every edit is lost.\n"
           "namespace nf {\n"
           "extern const char* const kVoiceoverTimedRows["
        << kVoiceoverLineCount
        << "];\n"
           "const char* const kVoiceoverTimedRows["
        << kVoiceoverLineCount << "] = {\n";
    bool ok = true;
    for (int i = 0; i < kVoiceoverLineCount; ++i) {
        const std::string& name = Name(VoiceoverLine(i));
        int count = VoiceoverSettings::kPairCounts[std::size_t(i)];
        std::string row;
        if (count > 0) {
            std::string path = dir + "/" + name + ".timing";
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            auto timing = in ? lipsync::ParseTiming(text.str(), &error) : std::nullopt;
            if (!timing) {
                std::cerr << "voice: " << path << ": "
                          << (in ? error
                                 : "cannot be read (is " + name + " missing from assets/voice/lines.txt?)")
                          << "\n";
                ok = false;
                continue;
            }
            auto pairs = lipsync::Reduce(lipsync::MouthShapes(*timing), count);
            if (int(pairs.size()) != count) {
                std::cerr << "voice: " << path << ": the clip is too short for " << count
                          << " mouth shapes\n";
                ok = false;
                continue;
            }
            row = lipsync::FormatRow(pairs);
        }
        src << "    \"" << row << "\",  // " << i << " " << name << "\n";
    }
    src << "};\n}  // namespace nf\n";
    if (!ok) return 1;
    std::ifstream old(out);
    std::stringstream before;
    before << old.rdbuf();
    if (old && before.str() == src.str()) return 0;
    std::ofstream file(out, std::ios::trunc);
    file << src.str();
    if (!file) {
        std::cerr << "voice: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "rows") return Rows(argv[2], argv[3]);
    std::cerr << "usage: voice rows OUT.cpp TIMING_DIR\n";
    return 2;
}
