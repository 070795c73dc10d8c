/*
 * Loads scenes from JSON text and files and checks the objects, fields, references and error
 * messages that come out. A test usually hands a text to Load with a fresh World, then inspects
 * the returned report and looks objects up by path. The registered components supply the fields
 * that the texts set. Prefab sources and folders are registered without a World, so they are
 * shared between tests: two tests register the name "box", and each depends on its own source
 * being the one in effect.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "TestSupport.h"
#include "common/core/Assets.h"
#include "common/core/Registry.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"

namespace nf {
namespace {

// The values follow the order of the names given to EnumField below, so "Dotted", at index 2 of
// that list, corresponds to Flavour::Dotted = 2. Keep the two in step when adding one.
enum class Flavour { Plain = 0, Striped = 1, Dotted = 2 };

// A component with one field of each kind a scene file can set.
class Settings : public Component {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec3 offset{0, 0, 0};
    Color tint;
    Flavour flavour = Flavour::Plain;
    Ref<GameObject> target;
    Ref<test::Recorder> recorder;
    std::vector<Ref<GameObject>> slots;
    // Not registered as a field below, so JSON cannot set it; Awake records here whether target
    // had been resolved by then.
    bool awokeWithTarget = false;

  protected:
    // Samples target at the moment Awake runs. If components woke before references were resolved,
    // target would still be empty and the flag would stay false.
    void Awake() override { awokeWithTarget = bool(target); }
};

// A namespace-scope object whose constructor runs during static initialisation, so the type is
// registered before a test body starts. The quoted strings are the spelling JSON must use, and
// error messages join them as in "TestSettings.count".
const ComponentRegistration<Settings> kSettings("TestSettings", [](TypeBuilder<Settings>& t) {
    t.Field("flag", &Settings::flag);
    t.Field("count", &Settings::count);
    t.Field("speed", &Settings::speed);
    t.Field("label", &Settings::label);
    t.Field("offset", &Settings::offset);
    t.Field("tint", &Settings::tint);
    t.EnumField("flavour", &Settings::flavour, {"Plain", "Striped", "Dotted"});
    t.Field("target", &Settings::target);
    t.Field("recorder", &Settings::recorder);
    t.Field("slots", &Settings::slots);
});

// Creates a scene in w and fills it from text. "test.json" is just the label for messages, which
// the tests search for in the errors. Calling this twice on one World creates another scene.
SceneLoadReport Load(World& w, const std::string& text) {
    Scene& s = w.scenes().CreateScene("test");
    return LoadSceneJson(w, s, text, "test.json");
}

TEST(SceneFileTest, BuildsObjectsWithTransformsComponentsAndReferences) {
    World w;
    test::LogCapture quiet;
    auto report = Load(w, R"({
      // comments are allowed
      "objects": [
        { "name": "Library", "children": [ { "name": "Slot1" }, { "name": "Slot2", "active": false } ] },
        { "name": "Manager", "tag": "LevelManager", "layer": 8,
          "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
          "components": [
            { "type": "TestRecorder" },
            { "type": "TestSettings", "flag": true, "count": 4, "speed": 0.5, "label": "Level 1-1",
              "offset": [0, 1, 0], "tint": "#ff8000", "flavour": "Dotted",
              "target": "Library/Slot1", "recorder": "Manager", "slots": ["Library/Slot1", "Library/Slot2"] } ] }
      ] })");
    EXPECT_TRUE(report.ok()) << (report.errors.empty() ? "" : report.errors[0]);
    GameObject* m = w.FindWithTag("LevelManager");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->layer(), 8);
    EXPECT_NEAR(glm::distance(m->transform().position(), Vec3(1, 2, 3)), 0, 1e-5);
    // Turning +Z by 90 degrees about Y gives +X, and the result has unit length although the
    // object is scaled by 2.
    EXPECT_NEAR(glm::distance(m->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);
    auto* s = m->GetComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, 4);
    EXPECT_FLOAT_EQ(s->speed, 0.5f);
    EXPECT_EQ(s->label, "Level 1-1");
    EXPECT_EQ(s->flavour, Flavour::Dotted);
    // The tint #ff8000 has hex 80 = 128 for green, so the channel becomes 128 / 255, about 0.502.
    EXPECT_NEAR(s->tint.g, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(s->target.get(), w.Find("Library/Slot1"));
    EXPECT_EQ(s->recorder.get(), m->GetComponent<test::Recorder>());
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_NE(s->slots[1].get(), nullptr) << "references reach inactive objects";
    EXPECT_TRUE(s->awokeWithTarget) << "Awake runs once the whole scene exists";
}

// Plants one fault in object A per case and expects the first error to name the file, the object
// and the offending field or value. The large integers are chosen to look valid if cut to 32 bits:
// 4294967296 is 2^32 and would become layer 0, while 4294967297 would become count 1 or
// Flavour::Striped. 1e300 and 1e39 are beyond the largest float, about 3.4e38.
TEST(SceneFileTest, ErrorsNameTheFileTheObjectAndTheFieldAndTheRestLoads) {
    struct Case {
        const char* what;
        const char* objects;
        const char* mustMention;
    } cases[] = {
        {"unknown type", R"([{"name": "A", "components": [{"type": "NoSuchThing"}]}])", "NoSuchThing"},
        {"unknown field", R"([{"name": "A", "components": [{"type": "TestSettings", "colour": 1}]}])",
         "TestSettings.colour"},
        {"bad value", R"([{"name": "A", "components": [{"type": "TestSettings", "count": "four"}]}])",
         "TestSettings.count"},
        {"bad enum", R"([{"name": "A", "components": [{"type": "TestSettings", "flavour": "Spotty"}]}])",
         "Spotty"},
        {"dangling reference",
         R"([{"name": "A", "components": [{"type": "TestSettings", "target": "Nope/X"}]}])", "Nope/X"},
        {"bad layer", R"([{"name": "A", "layer": 40}])", "layer"},
        {"layer that would wrap to 0", R"([{"name": "A", "layer": 4294967296}])", "4294967296"},
        {"negative layer", R"([{"name": "A", "layer": -1}])", "layer"},
        {"count beyond 32 bits",
         R"([{"name": "A", "components": [{"type": "TestSettings", "count": 4294967297}]}])",
         "TestSettings.count"},
        {"enum number that would wrap",
         R"([{"name": "A", "components": [{"type": "TestSettings", "flavour": 4294967297}]}])",
         "TestSettings.flavour"},
        {"speed too large for a float",
         R"([{"name": "A", "components": [{"type": "TestSettings", "speed": 1e300}]}])",
         "TestSettings.speed"},
        {"rotation angle too large", R"([{"name": "A", "transform": {"rotation": [0, 1e39, 0]}}])",
         "transform.rotation"},
        {"tag of the wrong type", R"([{"name": "A", "tag": ["LevelManager"]}])", "tag"},
        {"bad rotation", R"([{"name": "A", "transform": {"rotation": [1, 2]}}])", "transform.rotation"},
        {"unknown property", R"([{"name": "A", "colour": "red"}])", "colour"},
    };
    // Taking size - 2 characters from index 1 removes the outer brackets, so [{"name": "A",
    // "layer": 40}] yields just the object, to which the Fine object is appended inside a new
    // list.
    for (const Case& c : cases) {
        World w;
        test::LogCapture logs;
        // A second, valid object after the faulty one still loads.
        std::string text = std::string(R"({"objects": [)") +
                           std::string(c.objects).substr(1, std::string(c.objects).size() - 2) +
                           R"(, {"name": "Fine"}]})";
        auto report = Load(w, text);
        // ASSERT rather than EXPECT, because errors[0] is read next; a failure here ends the whole
        // test, including the remaining cases.
        ASSERT_FALSE(report.ok()) << c.what;
        const std::string& e = report.errors[0];
        EXPECT_NE(e.find("test.json"), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(e.find("'A'"), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(e.find(c.mustMention), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(w.Find("Fine"), nullptr) << c.what;
        EXPECT_TRUE(logs.Contains("test.json")) << c.what;
    }
}

TEST(SceneFileTest, ANameOfTheWrongTypeIsReportedAndTheObjectStillLoads) {
    struct Case {
        const char* what;
        const char* object;
    } cases[] = {
        {"number", R"({"name": 5})"},
        {"list", R"({"name": ["A"]})"},
        {"null", R"({"name": null})"},
        {"on a prefab", R"({"prefab": "box:plain", "name": {"first": "A"}})"},
    };
    // The argument after the colon is ignored, so "box:plain" gives a Box, and the name in the
    // scene entry is the sole fault in that case.
    RegisterPrefabSource("box", [](World& w, const std::string&, GameObject* parent, std::string&) {
        return w.CreateObject("Box", parent);
    });
    for (const Case& c : cases) {
        World w;
        test::LogCapture logs;
        auto report = Load(w, std::string(R"({"objects": [)") + c.object + R"(, {"name": "Fine"}]})");
        ASSERT_EQ(report.errors.size(), 1u) << c.what;
        EXPECT_NE(report.errors[0].find("test.json"), std::string::npos) << c.what;
        EXPECT_NE(report.errors[0].find("field 'name'"), std::string::npos)
            << c.what << ": " << report.errors[0];
        EXPECT_NE(w.Find("Fine"), nullptr) << c.what;
        // Counting roots shows that the faulty object exists without relying on what it ends up
        // being called: it and Fine make 2.
        EXPECT_EQ(w.scenes().activeScene()->roots().size(), 2u)
            << c.what << ": the faulty object keeps a name";
    }
}

// H stands before A, B and C in the file, so its references name objects that come later and have
// to be filled in after the lists are read. The first read leaves 6 or 8 entries and the second
// shrinks the same list to 1 or 2. Results still pending from the first read would then land past
// the end or over newer entries, for example A in slot 0 where C belongs.
TEST(SceneFileTest, AReferenceListReadTwiceResolvesOnlyIntoTheListAsLastRead) {
    RegisterPrefabSource("holder", [](World& w, const std::string&, GameObject* parent, std::string&) {
        GameObject* root = w.CreateObject("Holder", parent);
        // The prefab already has a Settings, so the listed components adjust that one instead of
        // adding another; both reads therefore hit the same slots vector.
        root->AddComponent<Settings>();
        return root;
    });
    struct Case {
        const char* what;
        // An override path of "" means the prefab's own root.
        const char* objects;
        std::size_t slots;
    } cases[] = {
        {"component listed twice on a prefab",
         R"([{"prefab": "holder:x", "name": "H", "components": [
               {"type": "TestSettings", "slots": ["A", "B", "C", "A", "B", "C"]},
               {"type": "TestSettings", "slots": ["C"]}]},
             {"name": "A"}, {"name": "B"}, {"name": "C"}])",
         1},
        {"override of the same field",
         R"([{"prefab": "holder:x", "name": "H",
              "components": [{"type": "TestSettings", "slots": ["A", "B", "C", "A", "B", "C", "A", "B"]}],
              "overrides": [{"path": "", "components": [{"type": "TestSettings", "slots": ["C", "A"]}]}]},
             {"name": "A"}, {"name": "B"}, {"name": "C"}])",
         2},
    };
    for (const Case& c : cases) {
        World w;
        test::LogCapture logs;
        auto report = Load(w, std::string(R"({"objects": )") + c.objects + "}");
        EXPECT_TRUE(report.ok()) << c.what << ": " << (report.errors.empty() ? "" : report.errors[0]);
        auto* s = w.Find("H")->GetComponent<Settings>();
        ASSERT_EQ(s->slots.size(), c.slots) << c.what;
        // Both final lists begin with C while both earlier ones begin with A, so a leftover from
        // the first read would show here.
        EXPECT_EQ(s->slots[0].get(), w.Find("C")) << c.what;
        if (c.slots > 1) {
            EXPECT_EQ(s->slots[1].get(), w.Find("A")) << c.what;
        }
    }
}

// Builds text nested `depth` times around `inner`: open + ... + inner + ... + close.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string text;
    // Reserves the exact final length, for example 200000 * 2 + 1 = 400001 characters for "[" and
    // "]" around "1". depth must not be negative, since it is converted to std::size_t.
    text.reserve((open.size() + close.size()) * std::size_t(depth) + inner.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(SceneFileTest, FilesBeyondTheLimitsAreReportedAndWhatFitsStillLoads) {
    struct Case {
        std::string what;
        std::string text;
        const char* mustMention;
        const char* stillLoads;  // an object that must exist afterwards, or null
    };
    // A level of children opens an object and a list, two JSON levels, so the case with deep / 2
    // levels of children nests about as deeply as the one with deep brackets.
    const int deep = 200000;
    // Moderate depths separate the limits from one another. 90 brackets must get past the check on
    // the text's depth and be refused by the label field, and 40 levels of children, about 80 JSON
    // levels, must also get past it and be stopped by the limit on nested objects.
    std::vector<Case> cases = {
        {"a value nested deeper than any scene",
         R"({"objects": [{"name": "A", "components": [{"type": "TestSettings", "label": )" +
             Nested("[", "1", "]", deep) + "}]}]}",
         "levels deep", nullptr},
        {"a deeply nested bad value in a field",
         R"({"objects": [{"name": "A", "components": [{"type": "TestSettings", "label": )" +
             Nested("[", "1", "]", 90) + R"(}]}, {"name": "Fine"}]})",
         "TestSettings.label", "Fine"},
        {"children nested thousands deep",
         R"({"objects": [)" +
             Nested(R"({"name": "N", "children": [)", R"({"name": "Leaf"})", "]}", deep / 2) + "]}",
         "levels deep", nullptr},
        {"children nested deeper than a scene nests objects",
         R"({"objects": [)" + Nested(R"({"name": "N", "children": [)", R"({"name": "Leaf"})", "]}", 40) +
             R"(, {"name": "Fine"}]})",
         "nest more than", "Fine"},
        {"more objects than a scene holds",
         [] {
             // Fine goes first so that it falls within the limit. With kMaxObjects + 5 more
             // objects the list holds kMaxObjects + 6, which is 6 too many.
             std::string t = R"({"objects": [{"name": "Fine"})";
             for (int i = 0; i < SceneLimits::kMaxObjects + 5; ++i) t += R"(, {"name": "X"})";
             return t + "]}";
         }(),
         "the rest are left out", "Fine"},
        {"a file larger than a scene can be",
         R"({"objects": [{"name": "A", "comment": ")" + std::string(SceneLimits::kMaxFileBytes, 'x') +
             R"("}]})",
         "bytes", nullptr},
    };
    for (const Case& c : cases) {
        World w;
        test::LogCapture logs;
        auto report = Load(w, c.text);
        ASSERT_FALSE(report.ok()) << c.what;
        EXPECT_NE(report.errors[0].find("test.json"), std::string::npos) << c.what;
        EXPECT_NE(report.errors[0].find(c.mustMention), std::string::npos)
            << c.what << ": " << report.errors[0];
        // Some inputs run to hundreds of thousands of characters, so a message that quoted the
        // offending value whole would fail this.
        EXPECT_LT(report.errors[0].size(), 400u) << c.what << ": messages stay short";
        if (c.stillLoads) {
            EXPECT_NE(w.Find(c.stillLoads), nullptr) << c.what;
        }
    }
}

TEST(SceneFileTest, PrefabsThatIncludeThemselvesAreReported) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "netfold_prefab_cycles";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before something reads it.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / (name + ".json")) << text;
    };
    write("Selfish", R"({"name": "Selfish", "children": [{"prefab": "Selfish"}]})");
    write("Ping", R"({"name": "Ping", "children": [{"prefab": "Pong"}]})");
    write("Pong", R"({"name": "Pong", "children": [{"prefab": "Ping"}]})");
    write("Leaf", R"({"name": "Leaf"})");
    std::string chain;
    // Chain0 to Chain(kMaxPrefabDepth + 1) each include the next one, and the file written after
    // the loop ends the chain. As the last link exists and there is no cycle, the expected error
    // has to come from the depth limit.
    for (int i = 0; i < SceneLimits::kMaxPrefabDepth + 2; ++i)
        write("Chain" + std::to_string(i),
              R"({"name": "C", "children": [{"prefab": "Chain)" + std::to_string(i + 1) + R"("}]})");
    write("Chain" + std::to_string(SceneLimits::kMaxPrefabDepth + 2), R"({"name": "End"})");
    AddPrefabFolder(dir.string());

    struct Case {
        const char* prefab;
        const char* mustMention;
    } cases[] = {
        {"Selfish", "Selfish > Selfish"},
        {"Ping", "Ping > Pong > Ping"},
        {"Chain0", "prefabs nest more than"},
    };
    for (const Case& c : cases) {
        World w;
        test::LogCapture logs;
        auto report = Load(w, std::string(R"({"objects": [{"prefab": ")") + c.prefab +
                                  R"("}, {"prefab": "Leaf", "name": "Fine"}]})");
        // One error in total, so the fault is reported where the nesting stops and not again at
        // the levels above it.
        ASSERT_EQ(report.errors.size(), 1u) << c.prefab;
        EXPECT_NE(report.errors[0].find(c.mustMention), std::string::npos) << report.errors[0];
        EXPECT_NE(w.Find("Fine"), nullptr) << c.prefab;
        // The scene gives the first prefab no name, so it is looked up by the one in its own file,
        // which is "C" for Chain0. Converting one side to std::string makes == compare characters
        // instead of pointers.
        EXPECT_NE(w.Find(c.prefab == std::string("Chain0") ? "C" : c.prefab), nullptr)
            << "the prefab itself loads as far as it can";
    }
}

TEST(SceneFileTest, MalformedFilesAreReportedWithoutObjects) {
    World w;
    test::LogCapture logs;
    auto bad = Load(w, R"({"objects": [ {"name": "A",, } ]})");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.errors[0].find("not valid JSON"), std::string::npos);
    // Valid JSON, but without the "objects" list a scene needs.
    auto noList = Load(w, R"({"things": []})");
    ASSERT_FALSE(noList.ok());
    EXPECT_NE(noList.errors[0].find("objects"), std::string::npos);
    // Both loads went into the same World, so this one count covers them together.
    EXPECT_EQ(w.objectCount(), 0u);
}

TEST(SceneFileTest, PrefabSourcesBuildSubtreesThatOverridesAdjust) {
    // A source receives the text after the colon, "small" for "box:small". To fail, it fills error
    // and returns null, and the loader is expected to pass that text on in the report.
    RegisterPrefabSource("box", [](World& w, const std::string& arg, GameObject* parent, std::string& error) {
        if (arg != "small") {
            error = "no box called " + arg;
            // The cast gives this return the type GameObject* as well; a bare nullptr would make
            // the lambda's deduced return types disagree.
            return static_cast<GameObject*>(nullptr);
        }
        GameObject* root = w.CreateObject("Box", parent);
        w.CreateObject("Lid", root);
        // Set in code so that the test can tell an adjusted component from a freshly made one,
        // whose count would be 0.
        root->AddComponent<Settings>()->count = 7;
        return root;
    });
    World w;
    test::LogCapture logs;
    // Override paths start below the prefab's root: "Lid" here is "Gift/Lid" seen from the scene,
    // as the root takes the name from the entry.
    auto report = Load(w, R"({"objects": [
        { "prefab": "box:small", "name": "Gift", "components": [ { "type": "TestSettings", "label": "gift" } ],
          "overrides": [ { "path": "Lid", "layer": 3 } ] },
        { "prefab": "box:huge", "name": "Missing" } ]})");
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].find("no box called huge"), std::string::npos);
    GameObject* gift = w.Find("Gift");
    ASSERT_NE(gift, nullptr);
    auto settings = gift->GetComponents<Settings>();
    ASSERT_EQ(settings.size(), 1u) << "a listed component on a prefab adjusts the one it has";
    // The entry lists label alone, so the count from the source must survive.
    EXPECT_EQ(settings[0]->count, 7);
    EXPECT_EQ(settings[0]->label, "gift");
    EXPECT_EQ(w.Find("Gift/Lid")->layer(), 3);
}

TEST(SceneFileTest, ScenesLoadFromFilesByName) {
    World w;
    w.scenes().AddSearchFolder(std::string(NETFOLD_TEST_DIR) + "/common/core/fixtures");
    ASSERT_TRUE(w.scenes().LoadSceneNow("Tiny Scene"));
    EXPECT_NE(w.Find("Marker"), nullptr);
    test::LogCapture logs;
    // From the search folder this path leads back to the scene that has just loaded, so the
    // refusal must come from the form of the name and not from a missing file.
    EXPECT_FALSE(w.scenes().LoadSceneNow("../fixtures/Tiny Scene")) << "scene names are plain names";
}

// Kinds of asset of the scan test's own, and a component naming them through each kind of field.
struct ScanPicture {};
struct ScanSound {};
class AssetUser : public Component {
  public:
    // The element type tells the scan what kind of asset a name stands for; ScanPicture and
    // ScanSound are empty because their typeid is what matters.
    std::shared_ptr<ScanPicture> picture;
    std::vector<std::shared_ptr<ScanSound>> sounds;
    // A plain string carries no asset type, which is why the registration adds NamesAsset for it.
    std::string backdropName;
};
const ComponentRegistration<AssetUser> kAssetUser("TestAssetUser", [](TypeBuilder<AssetUser>& t) {
    t.Field("picture", &AssetUser::picture);
    t.Field("sounds", &AssetUser::sounds);
    // The cast relies on this reader being registered for AssetUser. NamesAsset then declares that
    // "backdrop" names a ScanPicture, so that the scan can list it too.
    t.Custom("backdrop", [](Component& c, const nlohmann::json& j, FieldReader&) {
         static_cast<AssetUser&>(c).backdropName = j.get<std::string>();
     }).NamesAsset("backdrop", typeid(ScanPicture));
});

// What a scene will load can be read from its file before it loads (to load it ahead): every asset its
// components name, through plain, list and custom fields, in children, overrides and file prefabs (each
// once), and nothing from unknown components, prefabs made in code or values that are not names.
TEST(SceneFileTest, TheAssetsASceneNamesAreReadFromItsFileAlone) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time out of one another's folder.
    const fs::path dir = fs::temp_directory_path() / ("netfold-scan-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prefabs");
    auto write = [&](const fs::path& file, const std::string& text) { std::ofstream(file) << text; };
    // Lamp lists itself as a child, so a scan that followed prefabs without remembering them would
    // not end.
    write(dir / "prefabs" / "Lamp.json",
          R"({"name": "Lamp", "components": [{"type": "TestAssetUser", "picture": "p/lamp"}],
              "children": [{"prefab": "Lamp"}]})");
    write(dir / "Scene.json", R"({"objects": [
        {"name": "Root", "components": [
            {"type": "TestAssetUser", "picture": "p/root", "sounds": ["s/a", "s/b"], "backdrop": "p/backdrop"},
            {"type": "NoSuchComponent", "picture": "p/unknown"}],
         "children": [
            {"name": "Child", "components": [{"type": "TestAssetUser", "sounds": ["s/a", 7], "picture": null}]},
            {"prefab": "Lamp"}, {"prefab": "Lamp", "name": "Second Lamp"},
            {"prefab": "net:cube_cross"}],
         "overrides": [{"path": "Child", "components": [{"type": "TestAssetUser", "picture": "p/override"}]}]}
    ]})");
    SceneAssetScan scan = SceneAssetScan::Take();
    scan.prefabFolders.insert(scan.prefabFolders.begin(), (dir / "prefabs").string());
    std::vector<std::string> found;
    // A kind other than the two expected gets the prefix "? ", so it shows up as a mismatch below.
    for (const auto& [type, name] : scan.AssetsNamedBy((dir / "Scene.json").string()))
        found.push_back((type == typeid(ScanPicture) ? "picture "
                         : type == typeid(ScanSound) ? "sound "
                                                     : "? ") +
                        name);
    std::sort(found.begin(), found.end());
    // Six entries: s/a is named by Root and Child, and Lamp is reached through two scene entries
    // and its own child, yet both appear once.
    EXPECT_EQ(found, (std::vector<std::string>{"picture p/backdrop", "picture p/lamp", "picture p/override",
                                               "picture p/root", "sound s/a", "sound s/b"}));
    EXPECT_TRUE(scan.AssetsNamedBy((dir / "Missing.json").string()).empty()) << "left to the load to report";
    write(dir / "Broken.json", R"({"objects": [ {"name": )");
    EXPECT_TRUE(scan.AssetsNamedBy((dir / "Broken.json").string()).empty());
    fs::remove_all(dir);
}

// A scene's file and its prefabs are parsed ahead (as the screen fades out to it) and prefabs are kept
// parsed; what loads is always the files as they are when the load comes, reported the same way as a file
// read then.
TEST(SceneFileTest, AScenesFilesParsedAheadLoadAsTheyAreWhenTheLoadComes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("netfold-ahead-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prefabs");
    AddPrefabFolder((dir / "prefabs").string());
    auto write = [&](const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; };
    // The entry renames the prefab's root to Lamp, so its child is found as Lamp/Bulb.
    const std::string lampScene = R"({"objects": [{"prefab": "AheadLamp", "name": "Lamp"}]})";
    const std::string lamp = R"({"name": "AheadLamp", "children": [{"name": "Bulb"}]})";
    struct Case {
        const char* what;
        std::string scene, prefab;            // as parsed ahead
        std::string sceneLater, prefabLater;  // as they are when the load comes (empty: unchanged)
        const char* present;                  // an object the load must make
        const char* error;                    // what its one error must mention, or null
    };
    const Case cases[] = {
        {"unchanged", lampScene, lamp, "", "", "Lamp/Bulb", nullptr},
        {"the scene changed after", lampScene, lamp,
         R"({"objects": [{"prefab": "AheadLamp", "name": "Lantern"}, {"name": "Moth"}]})", "", "Moth",
         nullptr},
        {"the prefab changed after", lampScene, lamp, "",
         R"({"name": "AheadLamp", "children": [{"name": "Candle"}]})", "Lamp/Candle", nullptr},
        {"broken when parsed ahead", R"({"objects": [ {"name": )", lamp, "", "", nullptr, "not valid JSON"},
        {"mended after", R"({"objects": [ {"name": )", lamp, R"({"objects": [{"name": "Mended"}]})", "",
         "Mended", nullptr},
        {"broken after", lampScene, lamp, R"({"objects": [ {"name": "Half", )", "", nullptr,
         "not valid JSON"},
    };
    for (const Case& c : cases) {
        // Both passes share the same expectations, so parsing ahead must make no difference to the
        // outcome.
        for (bool ahead : {false, true}) {
            // Both files are put back first, since the previous pass may have replaced them with
            // the later versions.
            write("Ahead.json", c.scene);
            write("prefabs/AheadLamp.json", c.prefab);
            World w;
            w.scenes().AddSearchFolder(dir.string());
            if (ahead) {
                w.scenes().LoadAssetsAhead("Ahead");
                // Waits for the background work, so the early versions have been parsed before the
                // writes below replace them. Without the wait the worker might read the later
                // text, and the case would prove nothing about stale data.
                FinishLoadsAhead();
            }
            if (!c.sceneLater.empty()) write("Ahead.json", c.sceneLater);
            if (!c.prefabLater.empty()) write("prefabs/AheadLamp.json", c.prefabLater);
            test::LogCapture logs;
            Scene& scene = w.scenes().CreateScene("Ahead");
            SceneLoadReport report = LoadSceneFile(w, scene, (dir / "Ahead.json").string());
            const std::string label = std::string(c.what) + (ahead ? ", parsed ahead" : ", read at the load");
            if (c.present) {
                EXPECT_NE(w.Find(c.present), nullptr) << label;
            }
            if (c.error) {
                ASSERT_EQ(report.errors.size(), 1u) << label;
                EXPECT_NE(report.errors[0].find(c.error), std::string::npos)
                    << label << ": " << report.errors[0];
                // The message must name the file even when the parsing took place earlier.
                EXPECT_NE(report.errors[0].find("Ahead.json"), std::string::npos) << label;
            } else {
                EXPECT_TRUE(report.ok()) << label;
            }
        }
    }
    fs::remove_all(dir);
}

// Prefabs made in code are prepared ahead too (a puzzle's nets read and meshed while the screen fades out
// to it): each one the scene or its prefab files name, once, on the loading worker; sources without a
// preparation are left to the load.
TEST(SceneFileTest, PrefabsMadeInCodeArePreparedAheadOnTheWorkerOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("netfold-made-ahead-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prefabs");
    AddPrefabFolder((dir / "prefabs").string());
    // Guards prepared and offTheMainThread, which the callback writes on the loading worker and
    // the test reads.
    std::mutex m;
    std::vector<std::string> prepared;
    // Starts true and is combined with &&, so a single call outside the worker turns it false for
    // good.
    bool offTheMainThread = true;
    RegisterPrefabSourceAhead("probe", [&](const std::string& argument) {
        std::lock_guard<std::mutex> lock(m);
        prepared.push_back(argument);
        offTheMainThread = offTheMainThread && IsLoadingAhead();
    });
    std::ofstream(dir / "prefabs" / "ProbeShelf.json")
        << R"({"name": "Shelf", "children": [{"prefab": "probe:jar"}, {"prefab": "probe:box"}]})";
    // Together with ProbeShelf.json this makes five mentions of probe prefabs for three arguments:
    // box and jar twice, lid once.
    std::ofstream(dir / "Probed.json") << R"({"objects": [
        {"prefab": "probe:box", "children": [{"prefab": "probe:lid"}]},
        {"prefab": "ProbeShelf"},
        {"prefab": "unprepared:thing"},
        {"name": "Plain", "overrides": [], "children": [{"prefab": "probe:jar"}]}]})";
    World w;
    w.scenes().AddSearchFolder(dir.string());
    w.scenes().LoadAssetsAhead("Probed");
    FinishLoadsAhead();
    // Taken after FinishLoadsAhead has returned. Holding it during that wait would block the
    // callback, which needs the same mutex, and the wait would not end.
    std::lock_guard<std::mutex> lock(m);
    std::sort(prepared.begin(), prepared.end());
    // The vector keeps duplicates, so a second preparation of box or jar would show.
    EXPECT_EQ(prepared, (std::vector<std::string>{"box", "jar", "lid"}));
    EXPECT_TRUE(offTheMainThread);
    RegisterPrefabSourceAhead("probe", {});  // it points at this test's locals
    fs::remove_all(dir);
}

}  // namespace
}  // namespace nf
