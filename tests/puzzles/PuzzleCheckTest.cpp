// The puzzle checker: every shipped puzzle is sound, and each kind of designer mistake is caught with
// the file and the field it is in.
#include <gtest/gtest.h>

#include <filesystem>

#include "folding/net/NetModel.h"
#include "puzzles/PuzzleLayout.h"

namespace nf {
namespace {

// Filled in at program start; the net lookup in Check is built on the first call, when this is
// ready.
const std::string kNets = std::string(NETFOLD_ASSET_DIR) + "/nets";

// Runs both stages, parsing and then laying out, into one report; a text that does not parse never
// reaches the second. The file is only a name and is not opened, yet it matters, because the level
// and its rules are taken from it. The nets do come from the real folder, through one lookup
// shared by all calls.
PuzzleReport Check(const std::string& file, const std::string& text) {
    PuzzleReport report;
    static const NetModelLookup nets = NetFolderLookup(kNets);
    if (auto puzzle = ParsePuzzle(text, file, report)) LayOutPuzzle(*puzzle, nets, report);
    return report;
}

TEST(PuzzleCheckTest, EveryShippedPuzzleIsSound) {
    const NetModelLookup nets = NetFolderLookup(kNets);
    // Without the count, an empty folder or a forgotten puzzle would pass unnoticed.
    int count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(NETFOLD_ASSET_DIR) + "/puzzles")) {
        if (entry.path().extension() != ".json") continue;
        PuzzleReport report;
        auto puzzle = LoadPuzzleFile(entry.path().string(), report);
        // Stops here on failure, since the next step dereferences the puzzle.
        ASSERT_TRUE(puzzle) << report.text();
        auto layout = LayOutPuzzle(*puzzle, nets, report);
        EXPECT_TRUE(layout && report.ok()) << report.text();
        ++count;
    }
    EXPECT_EQ(count, kPuzzleLevels * kPuzzlesPerLevel);
}

// One faulty puzzle and the complaint it must draw. The field has to match exactly, with list
// positions counted from zero; for the message a telling part is enough, so its wording can change
// around that part.
struct Mistake {
    const char* name;
    const char* file;
    const char* text;
    const char* field;
    const char* says;
};

// The file name picks the level whose rules apply: a lone tetrahedron is refused in 1-2 because
// that level wants a cube. A shape without "on" rests on an earlier one, as in StandsOnAPoint,
// while an empty list in PassesThroughAnother puts it in the same space as shape 0.
// MoreNetsThanTheLibraryHolds has three shapes and two distractors, five nets against a limit of
// four. The quarter turn in TurnThatCannotBeSeen leaves a cube looking the same.
const Mistake kMistakes[] = {
    {"NotJson", "3-1.json", "{ \"shapes\": [", "", "not valid JSON"},
    {"FileNotNamedAfterAPuzzle", "9-1.json", R"({"shapes":[{"net":"cube_cross","color":"Red"}]})", "",
     "named after its level"},
    {"MisspelledField", "1-1.json", R"({"shapes":[{"net":"cube_cross","colour":"Red"}]})", "shapes[0].colour",
     "unknown field"},
    {"UnknownColour", "1-1.json", R"({"shapes":[{"net":"cube_cross","color":"Teal"}]})", "shapes[0].color",
     "no colour called \"Teal\""},
    {"NoNet", "1-1.json", R"({"shapes":[{"color":"Red"}]})", "shapes[0].net", "names its net"},
    {"NetThatDoesNotExist", "1-1.json", R"({"shapes":[{"net":"cube_blob","color":"Red"}]})", "shapes[0].net",
     "no net called \"cube_blob\""},
    {"NetNameLeavingTheFolder", "1-1.json", R"({"shapes":[{"net":"../solids/cube","color":"Red"}]})",
     "shapes[0].net", "named by its file"},
    {"NoShapes", "3-1.json", R"({"shapes":[]})", "shapes", "at least one shape"},
    {"MoreNetsThanTheLibraryHolds", "8-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"},{"net":"cube_t","color":"Red"},{"net":"cube_33","color":"Red"}],
         "distractors":[{"net":"tetrahedron_star","color":"Red"},{"net":"square_pyramid_fan","color":"Red"}]})",
     "distractors", "only 4"},
    {"StandsOnALaterShape", "3-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"},{"net":"cube_t","color":"Red","on":[1]}]})",
     "shapes[1].on", "only on shapes that come before it"},
    {"StandsOnAPoint", "3-1.json",
     R"({"shapes":[{"net":"square_pyramid_fan","color":"Red"},{"net":"cube_t","color":"Red"}]})",
     "shapes[1].on", "no flat top"},
    {"Topples", "3-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"},{"net":"cube_t","color":"Red","at":[0.8,0]}]})",
     "shapes[1].at", "would topple"},
    {"PassesThroughAnother", "3-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"},{"net":"cube_t","color":"Red","on":[],"at":[0.5,0]}]})",
     "shapes[1]", "passes through shape 0"},
    {"TurnThatCannotBeSeen", "7-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"},{"net":"cube_t","color":"Red","turn":90}],
         "distractors":[{"net":"tetrahedron_star","color":"Red"}]})",
     "shapes[1].turn", "changes nothing a child can see"},
    {"DistractorOfTheSameSolid", "6-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"}],"distractors":[{"net":"cube_t","color":"Green"}]})",
     "distractors[0].net", "cannot tell them apart"},
    {"DistractorWithATurn", "6-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"}],"distractors":[{"net":"cube_t","color":"Green","turn":90}]})",
     "distractors[0].turn", "only \"net\" and \"color\""},
    {"FirstLevelWithoutACube", "1-2.json", R"({"shapes":[{"net":"tetrahedron_star","color":"Red"}]})",
     "shapes", "one cube net"},
    {"FourthLevelTopNotTurned", "4-1.json",
     R"({"shapes":[{"net":"cube_cross","color":"Red"},{"net":"cube_t","color":"Red"},{"net":"roof_prism_cross","color":"Red"}]})",
     "shapes[2].turn", "turn the top shape"},
    {"SixthLevelWithoutADistractor", "6-2.json", R"({"shapes":[{"net":"cube_cross","color":"Red"}]})",
     "shapes", "one shape among distractor nets"},
};

// GoogleTest finds this through the namespace of Mistake, so it has to stay beside the struct;
// failures then show the name instead of raw bytes.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

class PuzzleMistakeTest : public ::testing::TestWithParam<Mistake> {};

TEST_P(PuzzleMistakeTest, IsReportedWithItsFileAndField) {
    const Mistake& m = GetParam();
    const PuzzleReport report = Check(m.file, m.text);
    ASSERT_FALSE(report.ok()) << m.name << " passed the checker";
    // A single mistake may raise several errors, so one match is enough, but the field and the
    // message must agree in the same error.
    bool found = false;
    for (const PuzzleIssue& e : report.errors)
        found |= e.field == m.field && e.message.find(m.says) != std::string::npos;
    EXPECT_TRUE(found) << "expected \"" << m.field << ": ..." << m.says << "...\", got:\n" << report.text();
    // The file name is looked for in the printed text, which is what a designer gets to read.
    EXPECT_NE(report.text().find(m.file), std::string::npos) << report.text();
}

INSTANTIATE_TEST_SUITE_P(Puzzles, PuzzleMistakeTest, ::testing::ValuesIn(kMistakes),
                         [](const ::testing::TestParamInfo<Mistake>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants each name once, so new entries in the table must keep to
                             // that.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace nf
