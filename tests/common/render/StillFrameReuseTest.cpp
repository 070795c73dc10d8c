// What the renderer keeps and copies back while the screen stands still (a still camera's view, a whole
// still frame, cameras under the fader's black box left out, pictures not redrawn) must look exactly like
// drawing everything again: a child would otherwise see a frozen or wrong screen. Each case plays real
// scenes twice from a fresh start with the same touches, once as the game draws and once with every frame
// drawn in full, and every frame of the two runs must be the same, pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "TestSupport.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/render/RenderReport.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Camera2D.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "level/LevelManager.h"
#include "level/Scaffolding.h"
#include "menus/MenuFixture.h"
#include "menus/SubLevelSelectManager.h"
#include "menus/TitleScreenManager.h"
#include "progress/GameData.h"
#include "support/CaseName.h"
#include "support/Offscreen.h"
#include "support/PlayerBot.h"
#include "support/PuzzleSolver.h"
#include "views/LevelView.h"

namespace nf {
namespace {

// Small enough to read back every frame quickly; the renderer keeps and copies at any size alike.
constexpr int kWidth = 640, kHeight = 360;

// A fresh game in a world of the shipped scenes, drawn after every frame the bot plays.
struct Play {
    World world;
    menutest::FreshProgress progress;
    test::LogCapture log;
    PlayerBot bot{world, /*useTouch=*/true};
    Platform& platform;

    explicit Play(Platform& p) : platform(p) {
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({float(kWidth), float(kHeight)});
        for (const std::string& f : ContentFolders()) world.scenes().AddSearchFolder(f + "/scenes");
        world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    }
    void Seconds(float s) { bot.Frames(int(s * 60 + 0.5f)); }
    bool Open(const std::string& scene) {
        const bool ok = world.scenes().LoadSceneNow(scene);
        EXPECT_TRUE(ok) << scene;
        return ok;
    }
    // Opens puzzle L-S (1-based) and plays frames until it is ready for touches.
    LevelManager* OpenPuzzle(int level, int subLevel) {
        GameData::levelIndex = level - 1;
        GameData::subLevelIndex = subLevel - 1;
        if (!Open("level")) return nullptr;
        auto* manager = world.FindObjectOfType<LevelManager>();
        for (int i = 0; i < 600 && manager && !manager->ready(); ++i) bot.Frame();
        EXPECT_TRUE(manager && manager->ready())
            << "Level " << level << "-" << subLevel << " never got ready";
        return manager;
    }
    Vec2 Screen(const std::string& path) {
        GameObject* o = world.Find(path);
        Camera2D* cam = o ? Camera2D::ForLayer(world, o->layer()) : nullptr;
        EXPECT_TRUE(cam) << path << " is not on the screen";
        return cam ? cam->WorldToScreen(o->transform().position()) : Vec2(-1, -1);
    }
};

void FoldCube(Play& p) {
    LevelManager* m = p.OpenPuzzle(1, 1);
    Shape* net = m && m->levelView ? m->levelView->shape.get() : nullptr;
    ASSERT_TRUE(net) << "no net in Level 1-1";
    // A face lifted part way and held, then let go of: it falls back open.
    Fold* face = net->folds.front().get();
    const Vec2 at = p.bot.OnScreen(face->transform().position());
    p.bot.Press(at);
    p.bot.Frame();
    for (int i = 1; i <= 8; ++i) {
        p.bot.MoveTo(at + Vec2(0, 6.0f * float(i)));
        p.bot.Frame();
    }
    p.Seconds(0.5f);
    p.bot.Release(at + Vec2(0, 48));
    p.Seconds(0.8f);
    // Then folded shut face by face, and the celebration.
    std::string failure;
    ASSERT_TRUE(p.bot.FoldNet(*net, &failure)) << failure;
    p.Seconds(3.0f);
}

void BuildLevel4(Play& p) {
    ASSERT_TRUE(p.OpenPuzzle(4, 1));
    PuzzleSolver solver(p.world, p.bot);
    std::string failure;
    ASSERT_TRUE(solver.Solve(&failure)) << failure;
    p.Seconds(1.0f);
}

void PauseOverPuzzle(Play& p) {
    LevelManager* m = p.OpenPuzzle(1, 2);
    ASSERT_TRUE(m);
    p.Seconds(0.5f);
    m->PauseLevel();
    p.Seconds(1.5f);
}

void HelpOverPuzzle(Play& p) {
    LevelManager* m = p.OpenPuzzle(2, 1);
    ASSERT_TRUE(m);
    p.Seconds(0.5f);
    m->ShowHelp();
    p.Seconds(2.0f);
}

void TimerTicking(Play& p) {
    LevelManager* m = p.OpenPuzzle(1, 1);
    Shape* net = m && m->levelView ? m->levelView->shape.get() : nullptr;
    ASSERT_TRUE(net);
    // One face folded starts the clock; then nothing moves but the seconds.
    std::string failure;
    ASSERT_TRUE(p.bot.FoldFace(*net->folds.back(), &failure)) << failure;
    p.Seconds(3.5f);
}

void HintWhileWaiting(Play& p) {
    LevelManager* m = p.OpenPuzzle(1, 1);
    Shape* net = m && m->levelView ? m->levelView->shape.get() : nullptr;
    ASSERT_TRUE(net);
    // Untouched for a while, a face that can fold flashes its colour.
    auto flashing = [&] {
        for (const auto& f : net->folds)
            if (f && f->flashing) return true;
        return net->flashing;
    };
    for (int i = 0; i < 15 * 60 && !flashing(); ++i) p.bot.Frame();
    ASSERT_TRUE(flashing()) << "no hint came";
    p.Seconds(1.5f);
}

void ResizeMidPuzzle(Play& p) {
    ASSERT_TRUE(p.OpenPuzzle(1, 1));
    p.Seconds(1.0f);  // long enough for the still puzzle to be kept
    // A phone turned to a wider shape and back: the same puzzle, framed again for each.
    ASSERT_TRUE(p.platform.ResizeOffscreen(kWidth + 160, kHeight - 40))
        << "the off-screen frame keeps its size";
    p.Seconds(1.0f);
    ASSERT_TRUE(p.platform.ResizeOffscreen(kWidth, kHeight));
    p.Seconds(0.5f);
}

void TitleInfo(Play& p) {
    ASSERT_TRUE(p.Open("title"));
    p.Seconds(1.5f);
    auto* title = p.world.FindObjectOfType<TitleScreenManager>();
    ASSERT_TRUE(title);
    title->ShowInfo();
    p.Seconds(1.5f);
}

void SubLevelSelectTurning(Play& p) {
    GameData::levelIndex = 0;
    GameData::CompleteSubLevel(0, 0, 30);
    GameData::CompleteSubLevel(0, 1, 30);
    ASSERT_TRUE(p.Open("subLevelSelect"));
    p.Seconds(2.0f);
    ASSERT_EQ(GameData::subLevelIndex, 2);
    auto* manager = p.world.FindObjectOfType<SubLevelSelectManager>();
    ASSERT_TRUE(manager);
    manager->GotoPrevSubLevel();  // what a swipe back does
    p.Seconds(1.5f);
    EXPECT_EQ(GameData::subLevelIndex, 1) << "the carousel turned back";
}

void IntroMovie(Play& p) {
    ASSERT_TRUE(p.Open("introVideo"));
    p.Seconds(3.0f);
}

void FaderSceneChange(Play& p) {
    ASSERT_TRUE(p.Open("levelSelect"));
    p.Seconds(1.5f);
    p.bot.Tap(p.Screen("Level Buttons/Level 1"));
    p.Seconds(3.0f);
    EXPECT_TRUE(p.world.scenes().GetSceneByName("subLevelSelect"))
        << "the tap leads on to the sub-level select";
}

struct Case {
    const char* name;
    void (*play)(Play&);
    int frameSamples = -1;  // as in PlatformOptions: -1 the game's one sample and smoothing pass
};

std::uint64_t Hash(const std::vector<std::uint8_t>& rgba) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 <= rgba.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, rgba.data() + i, 8);
        h = (h ^ v) * 1099511628211ull;
        h ^= h >> 29;
    }
    return h;
}

// One run of a case: a hash of every frame drawn, how many frames reused something, and the pixels of the
// frames asked for in `keep`.
struct Drawn {
    std::vector<std::uint64_t> frames;
    int reusedFrames = 0;
    std::set<std::uint64_t> distinct;
    std::map<std::size_t, std::vector<std::uint8_t>> kept;
};

Drawn PlayOnce(const Case& c, bool reuse, const std::set<std::size_t>& keep = {}) {
    Drawn run;
    PlatformOptions options = PlatformOptions::OffscreenSilent(kWidth, kHeight, c.frameSamples);
    options.reuseStillFrames = reuse;
    std::unique_ptr<Platform> platform;
    {
        test::LogCapture quiet;
        platform = CreateSdlPlatform(options);
    }
    if (!platform) return run;
    Scaffolding::SeedLineChoice(13);  // the same praise both times
    Play p(*platform);
    std::vector<std::uint8_t> rgba;
    p.bot.AfterEachFrame([&] {
        p.platform.Render(p.world);
        int w = 0, h = 0;
        if (!p.platform.ReadPixels(rgba, w, h)) return;
        const RenderReport r = p.platform.lastRenderReport();
        if (r.frameCopiedBack || r.viewsCopiedBack > 0 || r.hiddenCameras > 0) ++run.reusedFrames;
        if (keep.count(run.frames.size())) run.kept[run.frames.size()] = rgba;
        run.frames.push_back(Hash(rgba));
        run.distinct.insert(run.frames.back());
    });
    c.play(p);
    p.bot.AfterEachFrame({});
    return run;
}

int DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 4 <= a.size() && i + 4 <= b.size(); i += 4)
        n += std::memcmp(a.data() + i, b.data() + i, 4) != 0;
    return n;
}

class StillFrameReuseTest : public ::testing::TestWithParam<Case> {};

TEST_P(StillFrameReuseTest, EveryFrameLooksExactlyAsWhenDrawnInFull) {
    const Case& c = GetParam();
    {
        std::string reason;
        if (!test::MakeOffscreenPlatform(kWidth, kHeight, &reason)) GTEST_SKIP() << reason;
    }
    const std::string before = ArtSet::Current();
    const Drawn reused = PlayOnce(c, true);
    const Drawn drawn = PlayOnce(c, false);
    GameData::ResetForNewProcess();
    ArtSet::SetCurrent(before);
    ASSERT_EQ(reused.frames.size(), drawn.frames.size()) << "the two runs played differently";
    ASSERT_GT(reused.frames.size(), 60u);
    EXPECT_GT(reused.reusedFrames, 0) << "nothing was kept, copied back or left out, so nothing was checked";
    EXPECT_EQ(drawn.reusedFrames, 0) << "drawn in full, yet something was reused";
    EXPECT_GT(reused.distinct.size(), 30u) << "the screen hardly changed: a case that checks little";
    std::set<std::size_t> differ;
    int differing = 0;
    for (std::size_t i = 0; i < reused.frames.size(); ++i)
        if (reused.frames[i] != drawn.frames[i]) {
            ++differing;
            if (differ.size() < 4) differ.insert(i);
        }
    if (differ.empty()) return;
    // Played once more each way for the pictures of the first frames that differ, kept for people to look at.
    const Drawn a = PlayOnce(c, true, differ), b = PlayOnce(c, false, differ);
    GameData::ResetForNewProcess();
    ArtSet::SetCurrent(before);
    ADD_FAILURE() << differing << " of " << reused.frames.size()
                  << " frames differ from the frames drawn in full";
    for (std::size_t i : differ) {
        const auto ia = a.kept.find(i), ib = b.kept.find(i);
        if (ia == a.kept.end() || ib == b.kept.end()) continue;
        ADD_FAILURE() << "frame " << i << ": " << DifferingPixels(ia->second, ib->second) << " pixels differ";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, StillFrameReuseTest,
    ::testing::Values(Case{"Level1_1AFaceLiftedAndLetGoThenTheNetFoldedShutAndCheered", FoldCube},
                      Case{"Level1_1WithFourSamplesAPixel", FoldCube, 4},
                      Case{"Level4_1NetsFoldedAndTheShapesCarriedOntoTheStack", BuildLevel4},
                      Case{"ThePauseOverlayOpeningOverAPuzzle", PauseOverPuzzle},
                      Case{"TheHelpOverlayOpeningOverAPuzzle", HelpOverPuzzle},
                      Case{"TheTimerTickingWhileNothingElseMoves", TimerTicking},
                      Case{"AHintFlashingAFaceWhileTheChildWaits", HintWhileWaiting},
                      Case{"TheScreenChangingSizeMidPuzzle", ResizeMidPuzzle},
                      Case{"TheTitleWithItsInfoPanel", TitleInfo},
                      Case{"TheSubLevelSelectStillAndTurning", SubLevelSelectTurning},
                      Case{"TheIntroMoviePlaying", IntroMovie},
                      Case{"TheLevelSelectFadingOverToTheSubLevelSelect", FaderSceneChange}),
    test::CaseName());

}  // namespace
}  // namespace nf
