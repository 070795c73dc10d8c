// The level select and the sub-level select drawn off-screen at a phone, a wide phone and a tablet size:
// every button on the screen and big enough for a small finger, the large screens on the double art, and
// the side panel's building picture drawn anew when another puzzle is chosen. The pictures are kept
// (NETFOLD_SCREENSHOT_DIR, else ./screenshots) for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "menus/MenuFixture.h"
#include "menus/PreviewRender.h"
#include "menus/SubLevelSelectManager.h"
#include "progress/GameData.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

// One picture to take: the progress to set up, the scene to open on it and the paths of the
// buttons to check. The name ends up in the file name and in the trace of a failure.
struct Shot {
    const char* name;
    const char* scene;
    std::function<void()> progress;  // before the scene opens
    std::vector<std::string> buttons;
};

TEST(LevelSelectScreenshotsTest, BothScreensFitEachDeviceWithFingerSizedButtons) {
    std::vector<std::string> levels;
    for (int n = 1; n <= 8; ++n) levels.push_back("Level Buttons/Level " + std::to_string(n));
    levels.push_back("Back Button");
    const Shot shots[] = {
        {"levelSelect-fresh", "levelSelect", [] {}, levels},
        {"levelSelect-finished",
         "levelSelect",
         [] {
             for (int l = 0; l < GameData::kLevelCount; ++l) GameData::AutoCompleteLevel(l);
             GameData::gameComplete = true;
         },
         {"Back Button", "Reset Button"}},
        {"subLevelSelect-picture",
         "subLevelSelect",
         [] {
             // The index counts from 0, so this is level 3, which opens once the two levels before
             // it are finished.
             GameData::levelIndex = 2;
             GameData::AutoCompleteLevel(0);
             GameData::AutoCompleteLevel(1);
         },
         {"Back Button", "HUD/Play Button"}},
        {"subLevelSelect-stats",
         "subLevelSelect",
         [] {
             GameData::AutoCompleteLevel(0);
             GameData::CompleteSubLevel(0, 0, 75);
         },
         {"Back Button", "HUD/Play Button"}},
    };
    // The art set belongs to the whole process, not to a world, so the one in use is kept here and
    // put back after the last shot.
    const std::string before = ArtSet::Current();
    for (const menutest::ScreenshotSize& size : menutest::kScreenshotSizes) {
        std::string reason;
        // One platform serves all the shots of a size. It is null where no off-screen drawing can
        // be had, and the test is then skipped with the reason.
        auto platform = test::MakeOffscreenPlatform(size.width, size.height, &reason);
        if (!platform) GTEST_SKIP() << reason;
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        for (const Shot& shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + " at " + label);
            // Wipes the progress of the shot before, so it must come ahead of the shot's own
            // progress. Declared before the world, it is destroyed after it, and the table is not
            // reset under a living scene.
            menutest::FreshProgress progress;
            shot.progress();
            World w;
            test::LogCapture quiet;
            w.time().fixedStep = 1.0f / 60.0f;
            w.setScreenSize({float(size.width), float(size.height)});
            w.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
            w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
            // No splash runs here to choose the art, so it is set by hand, and before the load so
            // that the scene is built with it.
            ArtSet::SetCurrent(size.artSet);
            ASSERT_TRUE(w.scenes().LoadSceneNow(shot.scene));
            // Drawn every frame towards the end, as the game does; pictures that draw only when they
            // change are asked to draw once more, since the frames before were not drawn here.
            test::RunFrames(w, 140);
            for (PreviewRender* p : w.FindObjectsOfType<PreviewRender>()) p->Refresh();
            for (int f = 0; f < 10; ++f) {
                w.Frame(1.0f / 60.0f);
                platform->Render(w);
            }
            // The size is part of the name, as in levelSelect-fresh-1280x720.png, so the three
            // devices do not overwrite each other's pictures.
            platform->SaveScreenshot(menutest::ScreenshotFolder() + "/" + shot.name + "-" + label + ".png");
            menutest::ExpectAPicture(*platform);
            for (const std::string& path : shot.buttons)
                menutest::ExpectButtonOnScreen(w, path, size.width, size.height);
        }
    }
    ArtSet::SetCurrent(before);
}

TEST(LevelSelectScreenshotsTest, ThePanelsPictureChangesWithTheChosenPuzzle) {
    std::string reason;
    auto platform = test::MakeOffscreenPlatform(1280, 720, &reason);
    if (!platform) GTEST_SKIP() << reason;
    menutest::FreshProgress progress;
    GameData::levelIndex = 2;
    GameData::AutoCompleteLevel(0);
    GameData::AutoCompleteLevel(1);
    World w;
    test::LogCapture quiet;
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize({1280, 720});
    w.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    ASSERT_TRUE(w.scenes().LoadSceneNow("subLevelSelect"));
    // Steps and draws in turn, because the preview's texture is filled only when the platform
    // renders, not when the world moves on.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            w.Frame(1.0f / 60.0f);
            platform->Render(w);
        }
    };
    frames(120);
    auto* picture = w.FindObjectOfType<PreviewRender>();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->renderTexture, nullptr);
    // Asked for before Refresh: a still picture is drawn once and then left alone, so a request
    // made after that draw would find no pixels to copy.
    picture->renderTexture->wantReadback = true;
    picture->Refresh();
    frames(3);
    // A copy, not a reference, because the next draw replaces the readback and both pictures are
    // needed for the comparison.
    const std::vector<std::uint8_t> first = picture->renderTexture->readback;
    ASSERT_FALSE(first.empty());
    // The count is taken once the refresh has been drawn; from here on, nothing changes for 30
    // frames and it must stand still.
    const auto drawn = picture->drawCount();
    frames(30);
    EXPECT_EQ(picture->drawCount(), drawn) << "a still picture is not drawn again";

    w.FindObjectOfType<SubLevelSelectManager>()->GotoNextSubLevel();
    // Gives the turn to the next building 1.5 s to finish, so the angle and the pixels are those
    // of a picture at rest.
    frames(90);
    GameObject* holder = w.Find("Level 3 Preview/Holder");
    ASSERT_NE(holder, nullptr);
    // Five puzzles share the circle at 72 degrees each. One step turns the holder to -72, which
    // YawOf gives as 360 - 72 = 288.
    EXPECT_NEAR(menutest::YawOf(holder), 288.0f, 0.1f) << "the second building turned in front of the camera";
    const std::vector<std::uint8_t>& second = picture->renderTexture->readback;
    ASSERT_EQ(second.size(), first.size());
    std::size_t differing = 0;
    // Goes pixel by pixel over four bytes and compares the first three, leaving alpha out. The
    // whole condition adds 1 for a pixel, however many of its channels differ.
    for (std::size_t i = 0; i < first.size(); i += 4)
        differing += first[i] != second[i] || first[i + 1] != second[i + 1] || first[i + 2] != second[i + 2];
    // The size over 4 is the number of pixels, and a fiftieth of that is 2 percent. A 256 x 256
    // picture has 65536 pixels, so more than 1310 must differ, which a little noise at the edges
    // does not reach.
    EXPECT_GT(differing, first.size() / 4 / 50) << "the picture shows the other building";
}

}  // namespace
}  // namespace nf
