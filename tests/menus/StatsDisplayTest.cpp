/*
 * Checks how a finished puzzle's time becomes text and lit stars on the stats panel. StatsRig
 * builds the panel by hand on fresh progress. The tests record results and choose a puzzle through
 * the static GameData, then call AdjustDisplay, which reads that state again and updates the stars
 * and the text.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/sprite/TextMesh.h"
#include "menus/MenuFixture.h"
#include "menus/StatsDisplay.h"
#include "menus/StatsStar.h"
#include "progress/GameData.h"

namespace nf {
namespace {

TEST(StatsDisplayTest, TimesReadAsMinutesAndTwoDigitSeconds) {
    struct Case {
        int seconds;
        const char* shown;
    };
    // Minutes are not carried into hours, so 3600 reads "60:00", and 123 is 2 * 60 + 3. A time of
    // -1 gives no text at all, unlike 0, which is a real time.
    for (const Case& c : {Case{75, "1:15"}, Case{7, "0:07"}, Case{123, "2:03"}, Case{0, "0:00"},
                          Case{60, "1:00"}, Case{3599, "59:59"}, Case{3600, "60:00"}, Case{-1, ""}})
        EXPECT_EQ(StatsDisplay::FormatTime(c.seconds), c.shown) << c.seconds;
}

// Three stars with their "Star" and "Empty" children, and a time text.
struct StatsRig {
    World world;
    menutest::FreshProgress progress;
    StatsDisplay* display = nullptr;
    std::vector<StatsStar*> stars;
    TextMesh* time = nullptr;

    StatsRig() {
        world.scenes().CreateScene("Sub Level Select");
        GameObject* stats = world.CreateObject("Stats");
        for (int i = 0; i < 3; ++i) {
            GameObject* s = world.CreateObject("Star " + std::to_string(i + 1), stats);
            // The two children exist before StatsStar is added. The rig does not set the star's
            // own pointers to them, though Shown relies on both.
            world.CreateObject("Star", s);
            world.CreateObject("Empty", s);
            stars.push_back(s->AddComponent<StatsStar>());
        }
        time = world.CreateObject("Time", stats)->AddComponent<TextMesh>();
        // Text that must be gone after the first frame, which shows that the display clears it.
        time->SetText("placeholder");
        display = stats->AddComponent<StatsDisplay>();
        for (StatsStar* s : stars) display->stars.emplace_back(s);
        display->time = time;
        test::RunFrames(world, 1);
    }
    // Counts the filled stars and also checks that the two pictures of a star are never both on or
    // both off.
    int Shown() const {
        int n = 0;
        for (StatsStar* s : stars) {
            const bool filled = s->star->activeSelf();
            EXPECT_NE(filled, s->empty->activeSelf()) << "a star shows exactly one of its pictures";
            n += filled;
        }
        return n;
    }
};

TEST(StatsDisplayTest, StartsWithEmptyStarsAndNoTime) {
    StatsRig rig;
    EXPECT_EQ(rig.Shown(), 0);
    EXPECT_EQ(rig.time->text, "");
}

TEST(StatsDisplayTest, ShowsTheStarsAndBestTimeOfTheCurrentPuzzle) {
    struct Case {
        const char* name;
        int level, subLevel, time;
        int stars;
        const char* shown;
    };
    for (const Case& c :
         {Case{"slow: one star", 0, 0, 30, 1, "0:30"}, Case{"second goal", 0, 0, 7, 2, "0:07"},
          Case{"third goal", 0, 0, 6, 3, "0:06"}, Case{"over two minutes", 7, 1, 123, 2, "2:03"}}) {
        // A new rig for each case brings fresh progress, so a best time from one case cannot carry
        // over into the next.
        StatsRig rig;
        GameData::CompleteSubLevel(c.level, c.subLevel, c.time);
        GameData::levelIndex = c.level;
        GameData::subLevelIndex = c.subLevel;
        rig.display->AdjustDisplay();
        EXPECT_EQ(rig.Shown(), c.stars) << c.name;
        EXPECT_EQ(rig.time->text, c.shown) << c.name;
    }
}

TEST(StatsDisplayTest, ShowingFewerStarsLaterEmptiesTheRest) {
    StatsRig rig;
    GameData::CompleteSubLevel(0, 0, 6);
    GameData::CompleteSubLevel(0, 1, 60);
    rig.display->AdjustDisplay();
    EXPECT_EQ(rig.Shown(), 3);
    // Only the chosen puzzle changes between the two calls: 6 seconds earned three stars, 60 earn
    // one, so two stars have to go out again.
    GameData::subLevelIndex = 1;
    rig.display->AdjustDisplay();
    EXPECT_EQ(rig.Shown(), 1);
    EXPECT_EQ(rig.time->text, "1:00");
}

}  // namespace
}  // namespace nf
