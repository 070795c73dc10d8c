/*
 * Runs a carousel of five stations frame by frame and checks which station faces the child,
 * whether its net or its model shows, and how bright the nets are. The rig fills the stations,
 * picks a level and lets the components start; tests then choose a station or start a spin and let
 * frames pass until the ring settles. Stations are 72 degrees apart, so station n rests at a yaw
 * of n times 72. Unlocking and completion are read from the static GameData, so a FreshProgress is
 * held during each test. The last test turns a ring of whole carousels.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"
#include "menus/Carousel.h"
#include "menus/CarouselManager.h"
#include "menus/MenuFixture.h"
#include "progress/GameData.h"

namespace nf {
namespace {

using menutest::AlphaOf;
using menutest::YawOf;

// A carousel of level `level` with five stations, each a net and a model, started.
struct CarouselRig {
    // The raw pointers below refer to objects living in this world, so they are valid only as long
    // as the rig is.
    World world;
    menutest::FreshProgress progress;
    Carousel* carousel = nullptr;
    std::vector<GameObject*> nets, models;

    explicit CarouselRig(int level = 0) {
        world.scenes().CreateScene("Level Select");
        GameObject* ring = world.CreateObject("Level Carousel");
        carousel = ring->AddComponent<Carousel>();
        for (int i = 0; i < Carousel::kStations; ++i) {
            nets.push_back(menutest::AddVisible(world, "Net " + std::to_string(i), ring));
            models.push_back(menutest::AddVisible(world, "Model " + std::to_string(i), ring));
            carousel->unfolded.emplace_back(nets.back());
            carousel->folded.emplace_back(models.back());
        }
        // The stations must be filled before this call, which decides for each of them between net
        // and model.
        carousel->SetLevel(level);
        test::RunFrames(world, 2);
    }
    // Frames are counted at 60 a second, and adding 0.5 rounds to the nearest: 1.1 seconds gives
    // 66 frames, 0.05 gives 3.
    void Seconds(float s) { test::RunFrames(world, int(s * 60.0f + 0.5f)); }
};

TEST(CarouselTest, StartsOnTheFirstStationWithNetsForUnfinishedPuzzles) {
    CarouselRig rig;
    EXPECT_EQ(rig.carousel->subLevelIndex, 0);
    EXPECT_NEAR(YawOf(&rig.carousel->gameObject()), 0.0f, 0.01f);
    for (int i = 0; i < Carousel::kStations; ++i) {
        EXPECT_TRUE(rig.nets[std::size_t(i)]->activeSelf()) << i;
        EXPECT_FALSE(rig.models[std::size_t(i)]->activeSelf()) << i;
    }
}

struct SelectCase {
    const char* name;
    bool unlocked;
    int select;
    bool animated;
};

class CarouselSelectTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(CarouselSelectTest, TheChosenStationFacesTheChildAndOnlyItsNetIsBright) {
    const SelectCase& c = GetParam();
    CarouselRig rig(1);
    // The rig has already started, so the lock must be set before SetSubLevel and the frames after
    // it, which settle the brightness.
    GameData::levels[1].unlocked = c.unlocked;
    rig.carousel->SetSubLevel(c.select, c.animated);
    // An animated turn takes one second, so 1.1 seconds sees it finished; an immediate one needs
    // only a few frames.
    rig.Seconds(c.animated ? 1.1f : 0.05f);
    EXPECT_NEAR(YawOf(&rig.carousel->gameObject()), float(c.select) * 72.0f, 0.05f);
    // In a locked level even the chosen net stays at half alpha, though the ring still turns to
    // it.
    for (int i = 0; i < Carousel::kStations; ++i)
        EXPECT_FLOAT_EQ(AlphaOf(rig.nets[std::size_t(i)]), i == c.select && c.unlocked ? 1.0f : 0.5f) << i;
    for (GameObject* m : rig.models) EXPECT_FLOAT_EQ(AlphaOf(m), 1.0f) << "models keep their alpha";
}

INSTANTIATE_TEST_SUITE_P(Cases, CarouselSelectTest,
                         ::testing::Values(SelectCase{"FourthAtOnce", true, 3, false},
                                           SelectCase{"FourthTurning", true, 3, true},
                                           SelectCase{"LastTurning", true, 4, true},
                                           SelectCase{"LockedLevelKeepsEveryNetDim", false, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CarouselTest, TurnsTheShortestWayRound) {
    struct Turn {
        const char* name;
        int from, to;
        float halfway;  // the yaw half-way through the one-second turn
    };
    // Going from station 4 to 0 runs from 288 up to 360, half-way 324. Going back from 0 to 4 runs
    // from 0 down to -72, half-way -36, which is 324 again. From 4 to 1 the ring passes 360, which
    // reads as 0.
    for (const Turn& t : {Turn{"last to first goes one step on", 4, 0, 324.0f},
                          Turn{"first to last goes one step back", 0, 4, 324.0f},
                          Turn{"two steps on", 4, 1, 0.0f}, Turn{"one step on", 1, 2, 108.0f}}) {
        CarouselRig rig;
        rig.carousel->SetSubLevel(t.from, false);
        rig.Seconds(0.05f);
        rig.carousel->SetSubLevel(t.to, true);
        rig.Seconds(0.5f);
        const float yaw = YawOf(&rig.carousel->gameObject());
        // Distance on a circle: a yaw of 359 against an expected 0 is 359 apart one way but 1 the
        // other, and the smaller counts.
        float off = std::fmod(std::fabs(yaw - t.halfway), 360.0f);
        EXPECT_LT(std::min(off, 360.0f - off), 4.0f) << t.name << ": half-way at " << yaw;
        rig.Seconds(0.6f);
        EXPECT_NEAR(YawOf(&rig.carousel->gameObject()), float(t.to) * 72.0f, 0.05f) << t.name;
    }
}

TEST(CarouselTest, FinishedPuzzlesShowTheirModelAndNeverTheNet) {
    CarouselRig rig(0);
    GameData::CompleteSubLevel(0, 1, 7);
    // The rig chose the nets before the puzzle was finished, so the level is set again to read the
    // new state. It takes effect at once, without a frame.
    rig.carousel->SetLevel(0);
    EXPECT_TRUE(rig.models[1]->activeSelf());
    EXPECT_FALSE(rig.nets[1]->activeSelf());
    EXPECT_FALSE(rig.models[0]->activeSelf());
    EXPECT_TRUE(rig.nets[0]->activeSelf());
}

TEST(CarouselTest, MissingStationsAreSkipped) {
    CarouselRig rig;
    // Two kinds of gap: an empty entry among the nets, and a list of models that ends after three
    // of the five stations. The ring must still turn to station 2, whose net is the missing one.
    rig.carousel->unfolded[2].reset();
    rig.carousel->folded.resize(3);
    rig.carousel->SetLevel(0);
    rig.carousel->SetSubLevel(2, true);
    rig.Seconds(1.1f);
    EXPECT_NEAR(YawOf(&rig.carousel->gameObject()), 144.0f, 0.05f);
}

TEST(CarouselTest, ASpinGoesRoundOnceAndSettlesBackOnTheChosenStation) {
    CarouselRig rig;
    rig.carousel->SetSubLevel(2, false);
    rig.Seconds(0.05f);
    rig.carousel->Spin();
    rig.Seconds(1.5f);
    // The spin starts from station 2 at 144 degrees, so half a turn later it stands at 324. The
    // tolerance is wide because the ring is still moving.
    EXPECT_NEAR(YawOf(&rig.carousel->gameObject()), std::fmod(144.0f + 180.0f, 360.0f), 3.0f)
        << "half a turn after half the spin";
    EXPECT_FLOAT_EQ(AlphaOf(rig.nets[0]), 1.0f) << "every net lights up for the spin";
    // Together with the first 1.5 seconds this makes 4.2, enough for the spin to end and the nets
    // to dim.
    rig.Seconds(2.7f);
    EXPECT_NEAR(YawOf(&rig.carousel->gameObject()), 144.0f, 0.05f);
    EXPECT_FLOAT_EQ(AlphaOf(rig.nets[0]), 0.5f) << "and dims again after it";
}

TEST(CarouselManagerTest, TurnsTheRingOfLevelsAndTheChosenCarousel) {
    World world;
    menutest::FreshProgress progress;
    world.scenes().CreateScene("Levels");
    GameObject* holder = world.CreateObject("Holder");
    auto* manager = world.CreateObject("Manager")->AddComponent<CarouselManager>();
    manager->carouselsHolder = holder;
    std::vector<Carousel*> carousels;
    for (int l = 0; l < GameData::kLevelCount; ++l) {
        carousels.push_back(
            world.CreateObject("Carousel " + std::to_string(l), holder)->AddComponent<Carousel>());
        manager->carousels.emplace_back(carousels.back());
    }
    // Only the manager's reference is cleared; the carousel object itself stays under the holder.
    manager->carousels[5].reset();
    test::RunFrames(world, 2);
    manager->SetLevel(2, 3, true);
    test::RunFrames(world, 70);
    // The holder turns backwards, level 2 giving -90, which reads as 270, while the chosen
    // carousel turns forwards to 3 times 72, or 216.
    EXPECT_NEAR(YawOf(holder), 360.0f - 90.0f, 0.05f) << "eight carousels, 45 degrees apart";
    EXPECT_EQ(carousels[2]->levelIndex, 2);
    EXPECT_EQ(carousels[2]->subLevelIndex, 3);
    EXPECT_NEAR(YawOf(&carousels[2]->gameObject()), 216.0f, 0.05f);
    manager->SetLevel(5, 0, false);  // no carousel there: nothing to turn but the holder
    test::RunFrames(world, 70);
    // Level 5 gives five steps of 45 degrees, so the holder reads 135 even though the manager has
    // no carousel there.
    EXPECT_NEAR(YawOf(holder), 360.0f - 225.0f, 0.05f);
}

}  // namespace
}  // namespace nf
