// A puzzle scene that is broken (not JSON, values of the wrong types, no view, references to nothing)
// leaves the child in the level scene on a screen that is not black, with the log naming the puzzle, and
// the back key still leads out to the sub-level select.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "common/core/Scene.h"
#include "common/store/KeyValueStore.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"

namespace nf {
namespace {

TEST(BrokenPuzzleTest, TheChildStaysOnAWorkingScreenWithAWayBack) {
    // The faults strike at different stages. The first text cannot be parsed at all; the others
    // are valid JSON that goes wrong when used, such as a layer of 4294967296, one more than 32
    // bits can hold.
    struct Case {
        const char* what;
        const char* scene;
    } cases[] = {
        {"not JSON", R"({"objects": [ {"name": "Level 1-1", )"},
        {"values of the wrong types",
         R"({"objects": [{"name": 5}, {"name": "Level 1-1", "layer": 4294967296,
             "components": [{"type": "MultiShapeLevelView", "shapeViews": 7, "stackDoubleTapTime": "soon"}]}]})"},
        {"no level view", R"({"objects": [{"name": "Level 1-1"}]})"},
        {"references to nothing",
         R"({"objects": [{"name": "Level 1-1", "components": [{"type": "MultiShapeLevelView",
             "shapeViews": ["Nowhere/A", "Nowhere/B"], "stackedShapeViews": ["Nowhere/C"]}]}]})"},
    };
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "netfold_broken_puzzle";
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the scene is loaded.
        std::ofstream(dir / "Level 1-1.json") << c.scene;
        KeyValueStore::Default().DeleteAll();
        GameData::ResetForNewProcess();
        World world;
        // Listens from before the load, since the puzzle's name may be logged while loading.
        test::LogCapture log;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        // The folder with the broken file goes first so that its "Level 1-1" is found ahead of the
        // real puzzle, while the other scenes still come from the usual folders.
        world.scenes().AddSearchFolder(dir.string());
        world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
        world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
        // Both indices count from zero, so 0 and 0 select "Level 1-1".
        GameData::levelIndex = 0;
        GameData::subLevelIndex = 0;
        world.scenes().LoadSceneNow("level");
        InputBuilder input;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                input.BuildFrame(world.input());
                world.Frame(1.0f / 60.0f);
            }
        };
        // Three seconds, enough for the level to try its puzzle and for the fade to clear.
        frames(180);
        ASSERT_NE(world.scenes().GetSceneByName("level"), nullptr) << c.what;
        EXPECT_TRUE(log.Contains("Level 1-1")) << c.what << ": the log names the puzzle";
        Fader* fader = world.FindObjectOfType<Fader>();
        ASSERT_NE(fader, nullptr) << c.what;
        EXPECT_LT(fader->alpha(), 0.5f) << c.what << ": the screen is not left black";
        // The key is held for one frame and its release goes in with the next, as a real press
        // would.
        input.KeyEvent(Key::Escape, true);
        frames(1);
        input.KeyEvent(Key::Escape, false);
        // Leaving takes a transition, so this waits up to five seconds but stops as soon as the
        // scene appears.
        for (int i = 0; i < 300 && !world.scenes().GetSceneByName("subLevelSelect"); ++i) frames(1);
        EXPECT_NE(world.scenes().GetSceneByName("subLevelSelect"), nullptr)
            << c.what << ": the back key leads out";
        GameData::paused = true;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace nf
