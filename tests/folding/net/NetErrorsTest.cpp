/*
 * Checks that unusable nets and solids are refused with a message naming the file and, where there
 * is one, the face, key or vertex at fault. A table of cases is put together from small JSON
 * pieces, and one test takes each case through loading, or through parsing and then building. Two
 * further tests cover files that do not exist and definitions filled in by code, which go straight
 * to BuildNetModel. Expected texts name faces by number, so the order of the face lists is part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folding/net/NetModel.h"

namespace nf {
namespace {

const std::string kSolidDir = std::string(NETFOLD_ASSET_DIR) + "/nets/solids";
const std::string kFixtureDir = std::string(NETFOLD_TEST_DIR) + "/folding/net/fixtures";

// The shipped solids, for nets written inline in the cases below.
std::optional<SolidDefinition> ShippedSolid(const std::string& name, std::string* error) {
    return LoadSolidFile(kSolidDir + "/" + name + ".json", error);
}

// `base` is pasted in as raw JSON, so a name has to bring its own quotes, as the default does,
// while "9" comes out as the number 9 and tests a face index.
std::string CubeNet(const std::string& tree, const std::string& base = "\"bottom\"") {
    return R"({"solid": "cube", "base": )" + base + R"(, "tree": [)" + tree + "]}";
}
// The entries have no enclosing brackets, so a case can append one more after a comma before
// CubeNet closes the list. On its own the tree is complete: four sides hang on the bottom and the
// top hangs on the back.
const std::string kCrossTree = R"({"face": "front", "parent": "bottom"}, {"face": "back", "parent": "bottom"},
    {"face": "left", "parent": "bottom"}, {"face": "right", "parent": "bottom"},
    {"face": "top", "parent": "back"})";

// A cube written inline; `faces` replaces its face list.
std::string InlineCube(const std::string& faces, const std::string& extraVertex = "") {
    // Vertices 0 to 3 are the ground square, and vertex i + 4 stands one unit above vertex i. An
    // extra vertex becomes number 8 and must start with its own comma, because it is placed
    // directly after vertex 7.
    return R"({"solid": {"vertices": [[-0.5, 0, -0.5], [0.5, 0, -0.5], [0.5, 0, 0.5], [-0.5, 0, 0.5],
        [-0.5, 1, -0.5], [0.5, 1, -0.5], [0.5, 1, 0.5], [-0.5, 1, 0.5])" +
           extraVertex + R"(], "faces": [)" + faces + R"(]}, "base": "bottom", "tree": [)" + kCrossTree +
           "]}";
}
// The six lists run counter-clockwise as seen from outside. For the bottom, 0, 1, 2 goes along +x
// and then +z, and (1, 0, 0) x (0, 0, 1) = (0, -1, 0), which points down and out.
const std::string kBottom = R"({"name": "bottom", "vertices": [0, 1, 2, 3]})";
const std::string kTop = R"({"name": "top", "vertices": [4, 7, 6, 5]})";
const std::string kFront = R"({"name": "front", "vertices": [0, 4, 5, 1]})";
const std::string kBack = R"({"name": "back", "vertices": [2, 6, 7, 3]})";
const std::string kLeft = R"({"name": "left", "vertices": [0, 3, 7, 4]})";
const std::string kRight = R"({"name": "right", "vertices": [1, 5, 6, 2]})";
// A face's position in the argument is its number in the messages: bottom is 0, top 1, front 2,
// back 3, left 4 and right 5 in the usual order. Moving an entry means changing the expected
// texts.
std::string Faces(std::vector<std::string> faces) {
    std::string out;
    for (const auto& f : faces) out += (out.empty() ? "" : ", ") + f;
    return out;
}

// Only the first match is replaced, and `from` must occur in `s`: otherwise find returns npos and
// std::string::replace throws std::out_of_range.
std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
}

struct BadNet {
    const char* what;
    std::string fixture;  // a file under fixtures/, or empty for `text`
    std::string text;
    // Each part is searched for separately, so neither their order in the message nor the words
    // between them matter.
    std::vector<std::string> expect;  // parts of the message, besides the file's name
};

// A case tries to leave one thing to complain about. "face not flat" raises vertex 6 from y = 1 to
// 1.2: the back (z = 0.5) and the right (x = 0.5) stay in their planes, so only face 1, the top,
// is bent.
std::vector<BadNet> BadNets() {
    const std::string cube = Faces({kBottom, kTop, kFront, kBack, kLeft, kRight});
    // "solid inside out" reverses all six faces, so neighbours still run their shared edges in
    // opposite directions and, unlike with one reversed face, comparing edges shows nothing. "two
    // faces in one plane" splits the bottom at vertices 8 and 9 and adds these to the front and
    // back, which keeps the surface closed. "loop in the tree" hangs top on back and back on top,
    // so a walk from the base reaches neither.
    return {
        {"faces on the same square when flat",
         "ell_overlap.json",
         "",
         {"face 4 \"step\"", "face 5 \"inner\"", "overlap"}},
        {"solid not closed",
         "lidless_box.json",
         "",
         {"solids/lidless_box.json", "not closed", "face 1 \"front\""}},
        {"bad JSON in a file", "broken.json", "", {"bad JSON", "line 5, column"}},
        {"bad JSON inline", "", R"({"solid": "cube", "base": )", {"bad JSON", "line 1"}},
        {"not an object", "", "[1, 2]", {"must be an object"}},
        {"loop in the tree",
         "",
         CubeNet(R"({"face": "front", "parent": "bottom"}, {"face": "left", "parent": "bottom"},
                    {"face": "right", "parent": "bottom"}, {"face": "top", "parent": "back"},
                    {"face": "back", "parent": "top"})"),
         {"face 1 \"top\"", "cannot be reached from the base"}},
        {"face left out",
         "",
         CubeNet(R"({"face": "front", "parent": "bottom"}, {"face": "back", "parent": "bottom"},
                    {"face": "left", "parent": "bottom"}, {"face": "right", "parent": "bottom"})"),
         {"face 1 \"top\"", "not in the tree"}},
        {"parent not next to the face",
         "",
         CubeNet(R"({"face": "front", "parent": "bottom"}, {"face": "back", "parent": "bottom"},
                    {"face": "left", "parent": "bottom"}, {"face": "right", "parent": "bottom"},
                    {"face": "top", "parent": "bottom"})"),
         {"face 1 \"top\"", "face 0 \"bottom\"", "share no edge"}},
        {"face twice",
         "",
         CubeNet(kCrossTree + R"(, {"face": "front", "parent": "left"})"),
         {"face 2 \"front\"", "twice"}},
        {"base with a parent",
         "",
         CubeNet(kCrossTree + R"(, {"face": "bottom", "parent": "front"})"),
         {"face 0 \"bottom\"", "is the base"}},
        {"face on itself", "", CubeNet(R"({"face": "top", "parent": "top"})"), {"face 1 \"top\"", "itself"}},
        {"unknown face name",
         "",
         CubeNet(R"({"face": "top", "parent": "roof"})"),
         {"tree entry 0", "no face named \"roof\""}},
        {"unknown base index", "", CubeNet(kCrossTree, "9"), {"\"base\"", "no face 9"}},
        {"misspelt key",
         "",
         CubeNet(R"({"face": "top", "paren": "back"})"),
         {"unknown key \"paren\"", "tree entry 0"}},
        {"unknown solid",
         "",
         R"({"solid": "dodecahedron", "base": 0, "tree": []})",
         {"solid \"dodecahedron\""}},
        {"solid name with a path", "", R"({"solid": "../cube", "base": 0, "tree": []})", {"plain name"}},
        {"face not flat",
         "",
         Replaced(InlineCube(Faces({kBottom, kTop, kFront, kBack, kLeft, kRight})), "[0.5, 1, 0.5]",
                  "[0.5, 1.2, 0.5]"),
         {"face 1 \"top\"", "not flat"}},
        {"face wound the wrong way",
         "",
         InlineCube(
             Faces({kBottom, kTop, R"({"name": "front", "vertices": [1, 5, 4, 0]})", kBack, kLeft, kRight})),
         {"face 2 \"front\"", "wrong way"}},
        {"solid inside out",
         "",
         InlineCube(Faces({R"({"name": "bottom", "vertices": [3, 2, 1, 0]})",
                           R"({"name": "top", "vertices": [5, 6, 7, 4]})",
                           R"({"name": "front", "vertices": [1, 5, 4, 0]})",
                           R"({"name": "back", "vertices": [3, 7, 6, 2]})",
                           R"({"name": "left", "vertices": [4, 7, 3, 0]})",
                           R"({"name": "right", "vertices": [2, 6, 5, 1]})"})),
         {"inside out"}},
        {"vertex out of range",
         "",
         InlineCube(
             Faces({kBottom, kTop, kFront, kBack, kLeft, R"({"name": "right", "vertices": [1, 5, 99]})"})),
         {"face 5 \"right\"", "vertex 99 does not exist"}},
        {"vertex used twice in a face",
         "",
         InlineCube(
             Faces({kBottom, kTop, kFront, kBack, kLeft, R"({"name": "right", "vertices": [1, 5, 5, 2]})"})),
         {"face 5 \"right\"", "vertex 5 is used twice"}},
        {"stray vertex", "", InlineCube(cube, ", [3, 3, 3]"), {"vertex 8 is not used"}},
        {"point with two numbers", "", InlineCube(cube, ", [3, 3]"), {"\"vertices\"[8]", "[x, y, z]"}},
        {"duplicate face name",
         "",
         InlineCube(
             Faces({kBottom, kTop, kFront, kBack, kLeft, R"({"name": "top", "vertices": [1, 5, 6, 2]})"})),
         {"face 5 \"top\"", "also used by face 1"}},
        {"two faces in one plane",
         "",
         R"({"solid": {"vertices": [[-0.5, 0, -0.5], [0.5, 0, -0.5], [0.5, 0, 0.5], [-0.5, 0, 0.5],
               [-0.5, 1, -0.5], [0.5, 1, -0.5], [0.5, 1, 0.5], [-0.5, 1, 0.5], [0, 0, -0.5], [0, 0, 0.5]],
             "faces": [{"name": "bottom-left", "vertices": [0, 8, 9, 3]},
                       {"name": "bottom-right", "vertices": [8, 1, 2, 9]},
                       {"name": "top", "vertices": [4, 7, 6, 5]},
                       {"name": "front", "vertices": [0, 4, 5, 1, 8]},
                       {"name": "back", "vertices": [2, 6, 7, 3, 9]},
                       {"name": "left", "vertices": [0, 3, 7, 4]},
                       {"name": "right", "vertices": [1, 5, 6, 2]}]},
           "base": "bottom-left",
           "tree": [{"face": "bottom-right", "parent": "bottom-left"},
                    {"face": "front", "parent": "bottom-left"}, {"face": "back", "parent": "bottom-left"},
                    {"face": "left", "parent": "bottom-left"}, {"face": "right", "parent": "bottom-right"},
                    {"face": "top", "parent": "left"}]})",
         {"face 1 \"bottom-right\"", "same plane"}},
        {"base that is not on the outside",
         "",
         R"({"solid": "ell", "base": "inner",
             "tree": [{"face": "step", "parent": "inner"}, {"face": "top", "parent": "inner"},
                      {"face": "front", "parent": "inner"}, {"face": "back", "parent": "inner"},
                      {"face": "right", "parent": "step"}, {"face": "bottom", "parent": "right"},
                      {"face": "left", "parent": "top"}]})",
         {"face 5 \"inner\"", "cannot be the base"}},
    };
}

TEST(NetErrorsTest, BadNetsAreRefusedWithTheFileAndTheFace) {
    for (const BadNet& c : BadNets()) {
        std::string error;
        std::optional<NetModel> model;
        std::string file;
        if (!c.fixture.empty()) {
            file = kFixtureDir + "/" + c.fixture;
            model = LoadNetModel(file, &error);
        } else {
            file = "inline/" + std::string(c.what) + ".json";
            // Inline nets find the shipped solids, and the fixture ones.
            SolidLookup lookup = [](const std::string& name, std::string* why) {
                // The ell exists only among the fixtures. Other names go to the shipped directory,
                // so "dodecahedron" ends in a failed load there.
                if (name == "ell") return LoadSolidFile(kFixtureDir + "/solids/ell.json", why);
                return ShippedSolid(name, why);
            };
            auto definition = ParseNetDefinition(c.text, file, lookup, &error);
            // Building is skipped after a failed parse, so `model` stays empty and `error` keeps
            // the parser's message. The table does not say which of the two steps has to refuse.
            if (definition) model = BuildNetModel(*definition, &error);
        }
        // EXPECT rather than ASSERT keeps the loop going, so one run reports each failing case by
        // its `what`.
        EXPECT_FALSE(model) << c.what;
        EXPECT_NE(error.find(c.fixture.empty() ? file : c.fixture), std::string::npos)
            << c.what << ": the message should name the file: " << error;
        for (const std::string& part : c.expect)
            EXPECT_NE(error.find(part), std::string::npos)
                << c.what << ": expected \"" << part << "\" in: " << error;
    }
}

TEST(NetErrorsTest, MissingFiles) {
    std::string error;
    EXPECT_FALSE(LoadNetModel(kFixtureDir + "/no_such_net.json", &error));
    EXPECT_NE(error.find("no_such_net.json: cannot be read"), std::string::npos) << error;
    // `error` may still hold the first message here. The check after this names another file, so
    // the old text cannot satisfy it.
    EXPECT_FALSE(LoadSolidFile(kFixtureDir + "/solids/no_such_solid.json", &error));
    EXPECT_NE(error.find("no_such_solid.json: cannot be read"), std::string::npos) << error;
}

// Definitions made in code are checked as strictly as files.
TEST(NetErrorsTest, DefinitionsMadeInCodeAreChecked) {
    std::string error;
    auto cube = ShippedSolid("cube", &error);
    ASSERT_TRUE(cube) << error;
    struct Case {
        const char* what;
        int base;
        std::vector<NetHinge> tree;
        const char* expect;
    } cases[] = {
        {"base out of range", 6, {}, "does not exist"},
        {"negative face", 0, {{-1, 0}}, "does not exist"},
        {"parent out of range", 0, {{1, 17}}, "does not exist"},
        {"empty tree", 0, {}, "not in the tree"},
    };
    // The cube has faces 0 to 5, so base 6 is the first number past the end. A hinge pair is the
    // face, then its parent: {1, 17} hangs a real face on one that does not exist. The empty tree
    // has a valid base but leaves the other five faces unattached.
    for (const Case& c : cases) {
        NetDefinition d;
        d.file = "code.json";
        d.solid = *cube;
        d.base = c.base;
        d.tree = c.tree;
        // Three cases in a row expect "does not exist", so text left over from one would let the
        // next pass without a message of its own.
        error.clear();
        EXPECT_FALSE(BuildNetModel(d, &error)) << c.what;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.what << ": " << error;
    }
    // Only the file name is filled in. Four is the fewest faces a flat-sided solid can have, so
    // this must fail before any tree is considered.
    NetDefinition empty;
    empty.file = "empty.json";
    EXPECT_FALSE(BuildNetModel(empty, &error));
    EXPECT_NE(error.find("at least 4 faces"), std::string::npos) << error;
}

}  // namespace
}  // namespace nf
