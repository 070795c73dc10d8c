// voice: writes the game's lip-sync tables from the phoneme timings of the voice clips.
//
//   voice rows OUT.cpp TIMING_DIR SPEAKERS
//
// For every line of the VoiceoverLine table that has pairs, TIMING_DIR/<Name>.timing (written by
// speak.sh) is turned into a row of exactly that many pairs. Every other line of SPEAKERS ("<Name>
// <Speaker>" per line, the lines of assets/voice/lines.txt) is a coaching line: it gets a row of every
// mouth shape its words make, with the host who says it. The output is a C++ source the game compiles
// in; it is only rewritten when its text changes.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "LipSync.h"
#include "voice/VoiceoverLine.h"
#include "voice/VoiceoverSettings.h"

namespace {

std::optional<nf::lipsync::Timing> ReadTiming(const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name + ".timing";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto timing = in ? nf::lipsync::ParseTiming(text.str(), &error) : std::nullopt;
    if (!timing)
        std::cerr << "voice: " << path << ": "
                  << (in ? error : "cannot be read (is " + name + " missing from assets/voice/lines.txt?)")
                  << "\n";
    return timing;
}

// "<Name> <Speaker>" lines; null (with a message) when one does not hold that.
std::optional<std::map<std::string, std::string>> ReadSpeakers(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "voice: cannot read " << path << "\n";
        return std::nullopt;
    }
    std::map<std::string, std::string> speakers;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string name, speaker, extra;
        if (!(words >> name)) continue;
        if (!(words >> speaker) || (words >> extra)) {
            std::cerr << "voice: " << path << ":" << number << ": expected \"<Name> <Speaker>\"\n";
            return std::nullopt;
        }
        speakers[name] = speaker;
    }
    return speakers;
}

int Rows(const std::string& out, const std::string& dir, const std::string& speakersPath) {
    using namespace nf;
    auto speakers = ReadSpeakers(speakersPath);
    if (!speakers) return 1;
    std::ostringstream src;
    src << "// Made by the build (tools/voice) from the voice clips' phoneme timings; every edit is lost.\n"
           "#include \"voice/VoiceoverSettings.h\"\n"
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
            auto timing = ReadTiming(dir, name);
            if (!timing) {
                ok = false;
                continue;
            }
            auto pairs = lipsync::Reduce(lipsync::MouthShapes(*timing), count);
            if (int(pairs.size()) != count) {
                std::cerr << "voice: " << name << ": the clip is too short for " << count
                          << " mouth shapes\n";
                ok = false;
                continue;
            }
            row = lipsync::FormatRow(pairs);
        }
        src << "    \"" << row << "\",  // " << i << " " << name << "\n";
    }
    src << "};\n\n";

    // The coaching lines, by name (the map keeps them sorted).
    int coaching = 0;
    std::ostringstream table;
    for (const auto& [name, speaker] : *speakers) {
        if (ParseVoiceoverLine(name)) continue;
        auto timing = ReadTiming(dir, name);
        if (!timing) {
            ok = false;
            continue;
        }
        table << "    {\"" << name << "\", \"" << speaker << "\", \""
              << lipsync::FormatRow(lipsync::NaturalRow(lipsync::MouthShapes(*timing))) << "\"},\n";
        ++coaching;
    }
    src << "extern const VoiceoverSettings::CoachingRow kCoachingRows[];\n"
           "extern const int kCoachingRowCount;\n"
           "const VoiceoverSettings::CoachingRow kCoachingRows[] = {\n"
        << table.str() << (coaching == 0 ? "    {\"\", \"\", \"\"},\n" : "")
        << "};\n"
           "const int kCoachingRowCount = "
        << coaching << ";\n}  // namespace nf\n";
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
    if (argc == 5 && std::string(argv[1]) == "rows") return Rows(argv[2], argv[3], argv[4]);
    std::cerr << "usage: voice rows OUT.cpp TIMING_DIR SPEAKERS\n";
    return 2;
}
