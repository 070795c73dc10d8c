// A scene change lets go of what only the old scene used (its pictures, its voice lines) and keeps what the
// new one uses again, without reading it again: the shared "ui" art, the button sound, the music that
// lives across scenes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/audio/AudioClip.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "common/sprite/SpriteCollection.h"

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

}  // namespace
}  // namespace nf
