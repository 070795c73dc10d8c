// The folding sandbox as shipped: a workbench is folded and its shapes brought home through real input,
// and the table celebrates.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/particles/ParticleEmitter.h"
#include "folding/Building.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "views/Bounce.h"
#include "views/Celebration.h"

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
    Celebration& party = Celebration::Of(world);
    auto shower = [&] {
        ParticleEmitter* e = party.buildingConfetti.get();
        return e ? e->liveCount() : 0;
    };
    ASSERT_EQ(bench->shapes.size(), 2u);
    for (auto& s : bench->shapes) {
        std::string failure;
        ASSERT_TRUE(bot.FoldNet(*s, &failure)) << failure;
    }
    bot.Frames(10);
    ASSERT_TRUE(party.shapeConfetti);
    EXPECT_GT(party.shapeConfetti->liveCount(), 0) << "each finished net gets its pop of confetti";
    EXPECT_EQ(shower(), 0) << "one shape is still away from home";
    const Vec3 benchAt = bench->transform().localPosition(), benchScale = bench->transform().localScale();
    Shape& away = *bench->shapes[1];
    bot.Drag(bot.OnScreen(away.transform().position() + Vec3(0, 0.4f, 0)),
             bot.OnScreen(away.originalPosition), 20);
    EXPECT_GT(shower(), 0);
    EXPECT_TRUE(bench->GetComponent<Bounce>()) << "the workbench hops";
    // Once the party is over the bench stands exactly where it stood, its shapes at home.
    bot.Frames(150);
    EXPECT_EQ(shower(), 0);
    EXPECT_FALSE(bench->GetComponent<Bounce>());
    EXPECT_EQ(bench->transform().localScale(), benchScale);
    EXPECT_EQ(bench->transform().localPosition(), benchAt);
    EXPECT_TRUE(bench->isComplete());
    GameData::paused = true;
}

}  // namespace
}  // namespace nf
