// puzzles: checks the puzzle files and turns them into the game's puzzle scenes.
//   puzzles check --nets DIR <puzzle.json | folder>...
//       checks every puzzle; each mistake is printed as "<file>: <field>: <message>"
//   puzzles build --nets DIR --frames DIR --out DIR [--catalogue FILE] <folder>
//       checks and writes "Level L-S.json" for every puzzle into --out, and the catalogue the menus read
// Exit status 0 when every puzzle is sound, 1 when one is not, 2 for a wrong command line.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "puzzles/PuzzleLayout.h"
#include "puzzles/PuzzleScene.h"

namespace fs = std::filesystem;

namespace {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: puzzles check --nets DIR <puzzle.json | folder>...\n"
                 "       puzzles build --nets DIR --frames DIR --out DIR [--catalogue FILE] <folder>\n");
}

// Written through a temporary file, so a half-written scene never reaches the game.
bool Write(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", temp.string().c_str());
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot write (%s)\n", path.string().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::vector<std::string> PuzzleFiles(const std::vector<std::string>& args, bool& ok) {
    std::vector<std::string> files;
    for (const std::string& a : args) {
        std::error_code ec;
        if (fs::is_directory(a, ec)) {
            std::vector<std::string> found;
            for (fs::directory_iterator it(a, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file() && it->path().extension() == ".json")
                    found.push_back(it->path().string());
            if (ec) {
                std::fprintf(stderr, "%s: cannot read the folder (%s)\n", a.c_str(), ec.message().c_str());
                ok = false;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(a);
        }
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        PrintUsage();
        return 0;
    }
    if (command != "check" && command != "build") {
        PrintUsage();
        return 2;
    }
    std::string nets, frames, out, catalogue;
    std::vector<std::string> inputs;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--nets")
            ok = value(nets);
        else if (a == "--frames")
            ok = value(frames);
        else if (a == "--out")
            ok = value(out);
        else if (a == "--catalogue")
            ok = value(catalogue);
        else if (a.starts_with("-"))
            ok = false;
        else
            inputs.push_back(a);
        if (!ok) {
            PrintUsage();
            return 2;
        }
    }
    if (nets.empty() || inputs.empty() || (command == "build" && (frames.empty() || out.empty()))) {
        PrintUsage();
        return 2;
    }

    bool allGood = true;
    const std::vector<std::string> files = PuzzleFiles(inputs, allGood);
    if (files.empty()) {
        std::fprintf(stderr, "no puzzle files (*.json) given\n");
        return 1;
    }
    nf::PuzzleFrame buildingFrame, singleFrame;
    if (command == "build") {
        std::string error;
        if (!nf::LoadPuzzleFrame((fs::path(frames) / "building.json").string(), buildingFrame, error) ||
            !nf::LoadPuzzleFrame((fs::path(frames) / "single.json").string(), singleFrame, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    const nf::NetModelLookup lookup = nf::NetFolderLookup(nets);
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::vector<std::string> seen;
    for (const std::string& file : files) {
        nf::PuzzleReport report;
        auto puzzle = nf::LoadPuzzleFile(file, report);
        std::optional<nf::PuzzleLayout> layout;
        if (puzzle) layout = nf::LayOutPuzzle(*puzzle, lookup, report);
        if (puzzle) {
            const std::string scene = puzzle->sceneName();
            if (std::find(seen.begin(), seen.end(), scene) != seen.end())
                report.Add("", "a second file for the scene \"" + scene + "\"");
            seen.push_back(scene);
        }
        if (!report.ok() || !layout) {
            std::fputs(report.text().c_str(), stderr);
            allGood = false;
            continue;
        }
        if (command == "check") {
            std::printf("%s: %s, %zu shapes, %zu distractors: sound\n", file.c_str(),
                        puzzle->sceneName().c_str(), puzzle->shapes.size(), puzzle->distractors.size());
            continue;
        }
        const nlohmann::ordered_json scene =
            nf::BuildPuzzleScene(*puzzle, *layout, puzzle->isSingleNet() ? singleFrame : buildingFrame);
        if (!Write(fs::path(out) / (puzzle->sceneName() + ".json"), nf::PuzzleJsonText(scene)))
            allGood = false;
        entries.push_back(nf::PuzzleCatalogueEntry(*puzzle, *layout));
    }
    if (command == "build" && !catalogue.empty() && allGood) {
        std::sort(entries.begin(), entries.end(),
                  [](const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
                      return std::pair(a["level"].get<int>(), a["subLevel"].get<int>()) <
                             std::pair(b["level"].get<int>(), b["subLevel"].get<int>());
                  });
        if (!Write(catalogue, nf::PuzzleJsonText(nlohmann::ordered_json{{"puzzles", entries}})))
            allGood = false;
    }
    return allGood ? 0 : 1;
}
