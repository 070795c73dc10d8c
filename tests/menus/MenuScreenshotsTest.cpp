// The menu screens drawn off-screen at a phone, a wide phone and a tablet size: every button sits on the
// screen, big enough for a small finger, and the large screens use the double-resolution art. The
// pictures are kept (NETFOLD_SCREENSHOT_DIR, else ./screenshots) for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "menus/EndScreenManager.h"
#include "menus/MenuFixture.h"
#include "menus/TitleScreenManager.h"
#include "progress/GameData.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

struct Shot {
    const char* name;
    const char* scene;
    float seconds;                     // after the scene opens
    std::function<void(World&)> act;   // done at the start, before the wait
    std::vector<const char*> buttons;  // must be on the screen and at least 150 px at 2400 x 1080
};

TEST(MenuScreenshotsTest, EveryScreenFitsEachDeviceWithFingerSizedButtons) {
    const Shot shots[] = {
        {"title", "title", 1.5f, nullptr, {"Play Button", "Info Button", "Music Button"}},
        {"title-info",
         "title",
         2.5f,
         [](World& w) { w.FindObjectOfType<TitleScreenManager>()->ShowInfo(); },
         {"Info/Credits Link", "Info/How To Link", "Info/Close"}},
        {"title-credits",
         "title",
         2.5f,
         [](World& w) { w.FindObjectOfType<TitleScreenManager>()->ShowCredits(); },
         {"Credits/Back", "Credits/Close"}},
        {"title-howto1",
         "title",
         2.5f,
         [](World& w) { w.FindObjectOfType<TitleScreenManager>()->ShowHowTo1(); },
         {"How To 1/Back", "How To 1/Next", "How To 1/Close"}},
        {"title-howto2",
         "title",
         2.5f,
         [](World& w) { w.FindObjectOfType<TitleScreenManager>()->ShowHowTo2(); },
         {"How To 2/Back", "How To 2/Close"}},
        {"end-fireworks", "end", 6.0f, nullptr, {}},
        {"end-panel", "end", 24.0f, nullptr, {"Call To Action/Continue", "Call To Action/Start Again"}},
    };
    const std::string before = ArtSet::Current();
    for (const menutest::ScreenshotSize& size : menutest::kScreenshotSizes) {
        std::string reason;
        auto platform = test::MakeOffscreenPlatform(size.width, size.height, &reason);
        if (!platform) GTEST_SKIP() << reason;
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        for (const Shot& shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + " at " + label);
            GameData::ResetForNewProcess();
            World w;
            test::LogCapture quiet;
            w.time().fixedStep = 1.0f / 60.0f;
            w.setScreenSize({float(size.width), float(size.height)});
            w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
            // The splash chooses the art for the screen, as when the game starts.
            w.scenes().LoadSceneNow("splash");
            w.Frame(1.0f / 60.0f);
            EXPECT_EQ(ArtSet::Current(), size.artSet);
            w.scenes().LoadSceneNow(shot.scene);
            test::RunFrames(w, 2);
            if (shot.act) shot.act(w);
            test::RunFrames(w, int(shot.seconds * 60));
            platform->Render(w);
            platform->SaveScreenshot(menutest::ScreenshotFolder() + "/" + shot.name + "-" + label + ".png");

            menutest::ExpectAPicture(*platform);

            for (const char* path : shot.buttons)
                menutest::ExpectButtonOnScreen(w, path, size.width, size.height);
        }
    }
    GameData::ResetForNewProcess();
    ArtSet::SetCurrent(before);
}

}  // namespace
}  // namespace nf
