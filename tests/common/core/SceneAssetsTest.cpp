// A scene change lets go of what only the old scene used (its pictures, its voice lines) and keeps what the
// new one uses again, without reading it again: the shared "ui" art, the button sound, the music that
// lives across scenes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "common/audio/AudioClip.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "common/sprite/SpriteCollection.h"
#include "progress/GameData.h"

namespace nf {
namespace {

TEST(SceneAssetsTest, ASceneChangeReleasesWhatOnlyTheOldSceneUsedAndKeepsTheShared) {
    World world;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize({1280, 720});
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    ASSERT_TRUE(world.scenes().LoadSceneNow("title"));
    world.Frame(1.0f / 60.0f);

    struct Asset {
        const char* name;
        bool isClip;
        bool keptForLevelSelect;
    } assets[] = {
        {"ui", false, true},                            // both screens' buttons
        {"title", false, false},                        // the town, the logo
        {"hosts", false, false},                        // Rivet on the title
        {"sfx/button", true, true},                     // both screens' buttons
        {"music/level_select", true, true},             // the music object outlives the title
        {"voice/Rivet_PressPlayToBegin", true, false},  // the title's call to play
    };
    std::vector<std::weak_ptr<void>> before;
    for (const Asset& a : assets) {
        const bool loaded =
            a.isClip ? IsAssetLoaded<AudioClip>(a.name) : IsAssetLoaded<SpriteCollection>(a.name);
        ASSERT_TRUE(loaded) << a.name << " is not loaded on the title";
        before.push_back(a.isClip ? std::weak_ptr<void>(LoadAsset<AudioClip>(a.name))
                                  : std::weak_ptr<void>(LoadAsset<SpriteCollection>(a.name)));
    }
    const std::size_t collectionsOnTitle = LoadedAssetCount<SpriteCollection>();
    const std::size_t clipsOnTitle = LoadedAssetCount<AudioClip>();

    ASSERT_TRUE(world.scenes().LoadSceneNow("levelSelect"));
    world.Frame(1.0f / 60.0f);
    for (std::size_t i = 0; i < std::size(assets); ++i) {
        const Asset& a = assets[i];
        const bool loaded =
            a.isClip ? IsAssetLoaded<AudioClip>(a.name) : IsAssetLoaded<SpriteCollection>(a.name);
        EXPECT_EQ(loaded, a.keptForLevelSelect) << a.name;
        EXPECT_EQ(before[i].expired(), !a.keptForLevelSelect) << a.name << ": still in memory, or gone";
        if (a.keptForLevelSelect) {
            std::shared_ptr<void> now = a.isClip ? std::shared_ptr<void>(LoadAsset<AudioClip>(a.name))
                                                 : std::shared_ptr<void>(LoadAsset<SpriteCollection>(a.name));
            EXPECT_EQ(now, before[i].lock()) << a.name << ": the same one, not read again";
        }
    }
    EXPECT_TRUE(IsAssetLoaded<SpriteCollection>("menus")) << "the level select's own art";
    EXPECT_LT(LoadedAssetCount<SpriteCollection>(), collectionsOnTitle + 1);
    EXPECT_LT(LoadedAssetCount<AudioClip>(), clipsOnTitle);
}

// A child's way through the game: the title, a puzzle of level 1, a puzzle of level 3, the level select.
// Each screen holds what it shows and says; whatever the screen before held and this one does not use is
// gone from memory (not just from the cache), and what both use is the same one, not read again.
TEST(SceneAssetsTest, EachScreenLetsGoOfThePicturesAndLinesOfTheOneBefore) {
    GameData::ResetForNewProcess();
    World world;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize({1280, 720});
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");

    struct Asset {
        std::string name;
        bool isClip;
        bool operator<(const Asset& o) const { return std::tie(name, isClip) < std::tie(o.name, o.isClip); }
    };
    auto picture = [](const char* n) { return Asset{n, false}; };
    auto sound = [](const char* n) { return Asset{n, true}; };
    struct Step {
        const char* name;
        const char* scene;
        int level, subLevel;      // 1-based, for the puzzle the scene "level" opens
        const char* puzzle;       // waited for, when the scene loads one on top of itself
        std::vector<Asset> uses;  // loaded while this screen shows
    } steps[] = {
        {"title",
         "title",
         0,
         0,
         nullptr,
         {picture("title"), picture("hosts"), picture("ui"), sound("voice/Rivet_PressPlayToBegin"),
          sound("music/title")}},
        {"a puzzle of level 1",
         "level",
         1,
         1,
         "Level 1-1",
         {picture("level"), picture("help1"), picture("hosts"), picture("ui"), sound("voice/Help1_1"),
          sound("music/title")}},
        {"a puzzle of level 3",
         "level",
         3,
         1,
         "Level 3-1",
         {picture("level"), picture("help3"), picture("hosts"), picture("ui"), sound("voice/Help3_1"),
          sound("music/title")}},
        // The music player lives on through every screen, and its tracks with it.
        {"the level select",
         "levelSelect",
         0,
         0,
         nullptr,
         {picture("menus"), picture("ui"), sound("music/title")}},
    };
    auto isLoaded = [](const Asset& a) {
        return a.isClip ? IsAssetLoaded<AudioClip>(a.name) : IsAssetLoaded<SpriteCollection>(a.name);
    };
    auto load = [](const Asset& a) {
        return a.isClip ? std::shared_ptr<void>(LoadAsset<AudioClip>(a.name))
                        : std::shared_ptr<void>(LoadAsset<SpriteCollection>(a.name));
    };

    std::map<Asset, std::weak_ptr<void>> before;  // what the screen before used
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.level > 0) {
            GameData::levelIndex = step.level - 1;
            GameData::subLevelIndex = step.subLevel - 1;
        }
        ASSERT_TRUE(world.scenes().LoadSceneNow(step.scene));
        for (int i = 0; i < 600 && step.puzzle && !world.Find(step.puzzle); ++i) world.Frame(1.0f / 60.0f);
        if (step.puzzle) {
            ASSERT_NE(world.Find(step.puzzle), nullptr) << step.puzzle << " never opened";
        }
        test::RunFrames(world, 60);  // the help arrives after the puzzle

        std::map<Asset, std::weak_ptr<void>> now;
        for (const Asset& a : step.uses) {
            ASSERT_TRUE(isLoaded(a)) << a.name << " is not loaded";
            std::shared_ptr<void> held = load(a);
            if (auto it = before.find(a); it != before.end()) {
                EXPECT_EQ(held, it->second.lock()) << a.name << ": the same one, not read again";
            }
            now[a] = held;
        }
        for (const auto& [a, old] : before) {
            if (now.count(a)) continue;
            EXPECT_FALSE(isLoaded(a)) << a.name << ": still in the cache";
            EXPECT_TRUE(old.expired()) << a.name << ": still in memory";
        }
        before = std::move(now);
    }
    GameData::ResetForNewProcess();
}

}  // namespace
}  // namespace nf
