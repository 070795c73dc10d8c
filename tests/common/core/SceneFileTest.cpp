#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/Registry.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"

namespace nf {
namespace {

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
    bool awokeWithTarget = false;

  protected:
    void Awake() override { awokeWithTarget = bool(target); }
};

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
    EXPECT_NEAR(glm::distance(m->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);
    auto* s = m->GetComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, 4);
    EXPECT_FLOAT_EQ(s->speed, 0.5f);
    EXPECT_EQ(s->label, "Level 1-1");
    EXPECT_EQ(s->flavour, Flavour::Dotted);
    EXPECT_NEAR(s->tint.g, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(s->target.get(), w.Find("Library/Slot1"));
    EXPECT_EQ(s->recorder.get(), m->GetComponent<test::Recorder>());
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_NE(s->slots[1].get(), nullptr) << "references reach inactive objects";
    EXPECT_TRUE(s->awokeWithTarget) << "Awake runs once the whole scene exists";
}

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
        {"bad rotation", R"([{"name": "A", "transform": {"rotation": [1, 2]}}])", "transform.rotation"},
        {"unknown property", R"([{"name": "A", "colour": "red"}])", "colour"},
    };
    for (const Case& c : cases) {
        World w;
        test::LogCapture logs;
        // A second, valid object after the faulty one still loads.
        std::string text = std::string(R"({"objects": [)") +
                           std::string(c.objects).substr(1, std::string(c.objects).size() - 2) +
                           R"(, {"name": "Fine"}]})";
        auto report = Load(w, text);
        ASSERT_FALSE(report.ok()) << c.what;
        const std::string& e = report.errors[0];
        EXPECT_NE(e.find("test.json"), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(e.find("'A'"), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(e.find(c.mustMention), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(w.Find("Fine"), nullptr) << c.what;
        EXPECT_TRUE(logs.Contains("test.json")) << c.what;
    }
}

TEST(SceneFileTest, MalformedFilesAreReportedWithoutObjects) {
    World w;
    test::LogCapture logs;
    auto bad = Load(w, R"({"objects": [ {"name": "A",, } ]})");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.errors[0].find("not valid JSON"), std::string::npos);
    auto noList = Load(w, R"({"things": []})");
    ASSERT_FALSE(noList.ok());
    EXPECT_NE(noList.errors[0].find("objects"), std::string::npos);
    EXPECT_EQ(w.objectCount(), 0u);
}

TEST(SceneFileTest, PrefabSourcesBuildSubtreesThatOverridesAdjust) {
    RegisterPrefabSource("box", [](World& w, const std::string& arg, GameObject* parent, std::string& error) {
        if (arg != "small") {
            error = "no box called " + arg;
            return static_cast<GameObject*>(nullptr);
        }
        GameObject* root = w.CreateObject("Box", parent);
        w.CreateObject("Lid", root);
        root->AddComponent<Settings>()->count = 7;
        return root;
    });
    World w;
    test::LogCapture logs;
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
    EXPECT_FALSE(w.scenes().LoadSceneNow("../fixtures/Tiny Scene")) << "scene names are plain names";
}

}  // namespace
}  // namespace nf
