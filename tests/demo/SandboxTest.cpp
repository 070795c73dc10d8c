// The folding sandbox as shipped: a workbench is folded and its shapes brought home through real input,
// and the table celebrates.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/particles/ParticleEmitter.h"
#include "folding/Building.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"

namespace nf {
namespace {

TEST(SandboxTest, AWorkbenchFoldedAndBroughtHomeIsCelebrated) {
    World world;
    test::LogCapture quiet;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize({1280, 720});
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    ASSERT_TRUE(world.scenes().LoadSceneNow("Fold Sandbox"));
    PlayerBot bot(world);
    bot.Frames(10);
    Building* bench = world.Find("Left Workbench")->GetComponent<Building>();
    auto* confetti = world.Find("Confetti")->GetComponent<ParticleEmitter>();
    ASSERT_EQ(bench->shapes.size(), 2u);
    for (auto& s : bench->shapes) {
        std::string failure;
        ASSERT_TRUE(bot.FoldNet(*s, &failure)) << failure;
    }
    bot.Frames(10);
    EXPECT_EQ(confetti->liveCount(), 0) << "one shape is still away from home";
    Shape& away = *bench->shapes[1];
    bot.Drag(bot.OnScreen(away.transform().position() + Vec3(0, 0.4f, 0)),
             bot.OnScreen(away.originalPosition), 20);
    EXPECT_TRUE(bench->isComplete());
    EXPECT_GT(confetti->liveCount(), 0);
    GameData::paused = true;
}

}  // namespace
}  // namespace nf
