/*
 * Turns the JSON text of one puzzle into a Puzzle and gathers mistakes in a PuzzleReport instead
 * of stopping at the first. LoadPuzzleFile reads the bytes and hands them to ParsePuzzle, which
 * takes the level from the file name, checks the top-level fields and passes each list entry to
 * ReadPiece. An entry with a mistake is left out, yet the Puzzle is still returned, so a caller
 * has to look at report.ok() as well as at the optional. Net names are only text here;
 * LayOutPuzzle looks them up later.
 */
#include "puzzles/Puzzle.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace nf {

namespace {

using json = nlohmann::json;

// Builds the path shown in messages: list "shapes", index 1 and key "net" give shapes[1].net, and
// without a key the path names the whole entry.
std::string Field(const std::string& list, std::size_t i, const std::string& key = {}) {
    std::string f = list + "[" + std::to_string(i) + "]";
    return key.empty() ? f : f + "." + key;
}

bool ReadColor(const json& value, const std::string& field, ShapeColors& out, PuzzleReport& report) {
    if (!value.is_string()) {
        report.Add(field, "a colour is a name such as \"Red\"");
        return false;
    }
    // The index of a name becomes the enum value, so names() has to stay in the order of
    // ShapeColors; ColorName in PuzzleScene.cpp relies on the same order the other way round. The
    // comparison is case-sensitive.
    const auto& names = ShapeSettings::names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == value.get<std::string>()) {
            out = ShapeColors(int(i));
            return true;
        }
    }
    std::string known;
    for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
    report.Add(field,
               "no colour called \"" + value.get<std::string>() + "\" (the colours are " + known + ")");
    return false;
}

bool ReadNumber(const json& value, const std::string& field, float& out, PuzzleReport& report) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        report.Add(field, "expected a number");
        return false;
    }
    out = value.get<float>();
    return true;
}

// One entry of "shapes" or "distractors". Distractors never join the building, so they take no place.
std::optional<PuzzlePiece> ReadPiece(const json& entry, const std::string& list, std::size_t index,
                                     bool distractor, PuzzleReport& report) {
    const std::string here = Field(list, index);
    if (!entry.is_object()) {
        report.Add(here, "each entry is an object such as { \"net\": \"cube_cross\", \"color\": \"Red\" }");
        return std::nullopt;
    }
    PuzzlePiece piece;
    // Mistakes only clear this flag, so one pass can report several fields before the entry is
    // dropped.
    bool ok = true;
    // A distractor's "turn", "at" or "on" is reported as an unknown field, and the distractor
    // tests further down keep its value from being read.
    const std::set<std::string> known = distractor
                                            ? std::set<std::string>{"net", "color"}
                                            : std::set<std::string>{"net", "color", "turn", "at", "on"};
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (!known.count(it.key())) {
            report.Add(Field(list, index, it.key()),
                       distractor
                           ? "a distractor has only \"net\" and \"color\" (it is not part of the building)"
                           : "unknown field (a shape has \"net\", \"color\", \"turn\", \"at\" and \"on\")");
            ok = false;
        }
    }
    if (!entry.contains("net") || !entry["net"].is_string() || entry["net"].get<std::string>().empty()) {
        report.Add(Field(list, index, "net"), "every entry names its net, such as \"cube_cross\"");
        ok = false;
    } else {
        piece.net = entry["net"].get<std::string>();
    }
    if (!entry.contains("color")) {
        report.Add(Field(list, index, "color"), "every entry has a colour");
        ok = false;
    } else if (!ReadColor(entry["color"], Field(list, index, "color"), piece.color, report)) {
        ok = false;
    }
    // ReadNumber stands before && ok so that it runs, and reports, even when an earlier field has
    // failed.
    if (entry.contains("turn") && !distractor)
        ok = ReadNumber(entry["turn"], Field(list, index, "turn"), piece.turn, report) && ok;
    if (entry.contains("at") && !distractor) {
        const json& at = entry["at"];
        if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number() ||
            !std::isfinite(at[0].get<double>()) || !std::isfinite(at[1].get<double>())) {
            report.Add(Field(list, index, "at"), "expected [x, z]: where the shape stands on the floor plan");
            ok = false;
        } else {
            piece.at = {at[0].get<float>(), at[1].get<float>()};
            piece.atGiven = true;
        }
    }
    if (entry.contains("on") && !distractor) {
        const json& on = entry["on"];
        // Separates "on": [], which means the ground, from a missing "on", which means the shape
        // before.
        piece.onGiven = true;
        if (!on.is_array()) {
            report.Add(Field(list, index, "on"),
                       "expected a list of the shapes it stands on ([] for the ground)");
            ok = false;
        } else {
            for (std::size_t k = 0; k < on.size(); ++k) {
                if (!on[k].is_number_integer()) {
                    report.Add(Field(list, index, "on"),
                               "shapes are named by their place in \"shapes\" (0 is the bottom)");
                    ok = false;
                    break;
                }
                const long long below = on[k].get<long long>();
                // Shape 2 may name 0 or 1, but not itself or 3. This rules out cycles and lets
                // LayOutPuzzle place the shapes in a single pass.
                if (below < 0 || below >= (long long)index) {
                    // The stack is built bottom first: a shape can only rest on one placed before it.
                    report.Add(Field(list, index, "on"),
                               "shape " + std::to_string(index) + " cannot stand on shape " +
                                   std::to_string(below) +
                                   ": a shape stands only on shapes that come before it");
                    ok = false;
                    break;
                }
                piece.on.push_back(int(below));
            }
        }
    }
    // Shape 2 without "on" gets {1}, while shape 0 keeps an empty list and stands on the ground.
    if (!distractor && !piece.onGiven && index > 0) piece.on = {int(index) - 1};
    if (!ok) return std::nullopt;
    return piece;
}

}  // namespace

// PuzzleScene.cpp names the root object with this and starts its object paths with it, so the
// format is more than a label.
std::string Puzzle::sceneName() const {
    return "Level " + std::to_string(level) + "-" + std::to_string(subLevel);
}

std::string PuzzleReport::text() const {
    std::string out;
    for (const PuzzleIssue& e : errors)
        out += file + ": " + (e.field.empty() ? std::string() : e.field + ": ") + e.message + "\n";
    return out;
}

bool ParsePuzzleFileName(const std::string& path, int& level, int& subLevel) {
    const std::string stem = std::filesystem::path(path).stem().string();
    const auto dash = stem.find('-');
    // "3-1.json" has the stem "3-1" with the dash at 1. A stem with no dash, or with nothing on
    // one side of it, is refused.
    if (dash == std::string::npos || dash == 0 || dash + 1 >= stem.size()) return false;
    // Only the first dash is skipped, so a second one fails as a non-digit. The cast is needed
    // because isdigit is undefined for negative char values.
    for (std::size_t i = 0; i < stem.size(); ++i)
        if (i != dash && !std::isdigit((unsigned char)stem[i])) return false;
    // Five characters including the dash leave at most three digits for either number, so stoi
    // cannot overflow.
    if (stem.size() > 5) return false;
    level = std::stoi(stem.substr(0, dash));
    subLevel = std::stoi(stem.substr(dash + 1));
    // The out parameters are already written when this range test fails: "9-1" returns false with
    // level set to 9.
    return level >= 1 && level <= kPuzzleLevels && subLevel >= 1 && subLevel <= kPuzzlesPerLevel;
}

std::optional<Puzzle> ParsePuzzle(const std::string& text, const std::string& file, PuzzleReport& report) {
    report.file = file;
    Puzzle puzzle;
    puzzle.file = file;
    if (!ParsePuzzleFileName(file, puzzle.level, puzzle.subLevel)) {
        // The range in this message is written out by hand and has to follow kPuzzleLevels and
        // kPuzzlesPerLevel.
        report.Add("", "a puzzle file is named after its level and sub-level, 1-1.json to 8-5.json");
        return std::nullopt;
    }
    json j;
    try {
        j = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        report.Add("", std::string("not valid JSON: ") + e.what());
        return std::nullopt;
    }
    if (!j.is_object()) {
        report.Add("",
                   "a puzzle is an object with \"shapes\" and, if it likes, \"title\" and \"distractors\"");
        return std::nullopt;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "title" && it.key() != "shapes" && it.key() != "distractors")
            report.Add(it.key(), "unknown field (a puzzle has \"title\", \"shapes\" and \"distractors\")");
    }
    if (j.contains("title")) {
        if (j["title"].is_string())
            puzzle.title = j["title"].get<std::string>();
        else
            report.Add("title", "expected text");
    }
    auto readList = [&](const char* key, bool distractor, std::vector<PuzzlePiece>& out) {
        // A missing list is silent here because distractors are optional; missing shapes are
        // reported after both lists are read.
        if (!j.contains(key)) return;
        const json& list = j[key];
        if (!list.is_array()) {
            report.Add(key, "expected a list");
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            if (auto piece = ReadPiece(list[i], key, i, distractor, report)) out.push_back(std::move(*piece));
    };
    readList("shapes", false, puzzle.shapes);
    readList("distractors", true, puzzle.distractors);

    if (!j.contains("shapes") || !j["shapes"].is_array() || j["shapes"].empty())
        report.Add("shapes", "a puzzle needs at least one shape");
    // Counts the entries in the file, not the parsed pieces, so one that ReadPiece dropped still
    // takes a slot: three shapes and two distractors make 5, over the limit of 4.
    const std::size_t nets =
        (j.contains("shapes") && j["shapes"].is_array() ? j["shapes"].size() : 0) +
        (j.contains("distractors") && j["distractors"].is_array() ? j["distractors"].size() : 0);
    if (nets > std::size_t(kMaxPuzzleNets))
        report.Add("distractors", std::to_string(nets) + " nets in all, but the library holds only " +
                                      std::to_string(kMaxPuzzleNets));
    return puzzle;
}

std::optional<Puzzle> LoadPuzzleFile(const std::string& path, PuzzleReport& report) {
    report.file = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.Add("", "cannot read the file");
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParsePuzzle(text.str(), path, report);
}

}  // namespace nf
