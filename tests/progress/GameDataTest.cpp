/*
 * Checks the progress table in GameData against the key-value store under it. The store holds one
 * best time for each finished puzzle; stars, unlocks and the finished game are worked out from
 * those times when SetupLevels builds the table. Tests therefore either play through GameData and
 * read the store, or fill the store and rebuild the table with Restart. Both the table and the
 * default store are process-wide, so the fixture gives each test its own file and resets GameData
 * around it. SetupLevels has to run before a puzzle can be completed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "common/store/KeyValueStore.h"
#include "progress/GameData.h"

namespace nf {
namespace {

// Each test starts as a fresh process would, with its own store file.
struct GameDataTest : ::testing::Test {
    std::string file;
    test::LogCapture quiet;
    void SetUp() override {
        // The process id and the test name keep tests that run side by side out of each other's
        // files.
        file = (std::filesystem::temp_directory_path() /
                ("netfold-progress-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".store"))
                   .string();
        // A run that broke off may have left a file of the same name, and its times would be
        // loaded as progress.
        std::filesystem::remove(file);
        KeyValueStore::OpenDefault(file);
        GameData::ResetForNewProcess();
    }
    void TearDown() override {
        KeyValueStore::OpenDefault("");
        std::filesystem::remove(file);
        GameData::ResetForNewProcess();
    }
    // Start-up after the game was closed: the store is read again from its file.
    void Restart() {
        // The store has to be open before SetupLevels runs, because the table is filled from it.
        KeyValueStore::OpenDefault(file);
        GameData::ResetForNewProcess();
        GameData::SetupLevels();
    }
    // Indices count from zero and are not checked, and the table must have been built. The
    // reference points into that table, so fetch it again after a rebuild.
    static SubLevelData& Sub(int l, int sl) {
        return GameData::levels[std::size_t(l)].sublevels[std::size_t(sl)];
    }
    static bool Unlocked(int l) { return GameData::levels[std::size_t(l)].unlocked; }
};

// The goal times the designers chose for every puzzle (first / second / third goal, seconds): the stars a
// child earns depend on each one.
constexpr int kDesignedGoalTimes[8][5][3] = {
    {{9, 8, 6}, {7, 6, 5}, {12, 11, 9}, {10, 9, 7}, {8, 7, 6}},
    {{12, 11, 8}, {9, 8, 6}, {23, 22, 17}, {13, 12, 9}, {10, 9, 7}},
    {{28, 27, 22}, {27, 26, 20}, {25, 24, 19}, {61, 60, 48}, {26, 25, 20}},
    {{61, 60, 48}, {39, 38, 30}, {35, 34, 27}, {40, 39, 31}, {47, 46, 36}},
    {{35, 34, 27}, {49, 48, 38}, {61, 60, 48}, {61, 60, 48}, {43, 42, 34}},
    {{14, 13, 10}, {10, 9, 7}, {13, 12, 8}, {11, 10, 7}, {13, 12, 9}},
    {{88, 87, 70}, {47, 46, 37}, {51, 50, 40}, {62, 61, 49}, {42, 41, 32}},
    {{73, 72, 58}, {143, 142, 114}, {133, 132, 106}, {132, 131, 105}, {112, 111, 89}},
};

TEST_F(GameDataTest, EveryPuzzleHasItsDesignedGoalTimes) {
    GameData::SetupLevels();
    for (int l = 0; l < 8; ++l)
        for (int sl = 0; sl < 5; ++sl) {
            const int* d = kDesignedGoalTimes[l][sl];
            std::array<int, 3> designed{d[0], d[1], d[2]};
            std::string where = "Level " + std::to_string(l + 1) + "-" + std::to_string(sl + 1);
            // The goals are checked twice, once from the function and once as copied into the
            // table, because the two could drift apart.
            EXPECT_EQ(GameData::GoalTimes(l, sl), designed) << where;
            EXPECT_EQ(Sub(l, sl).goalTimes, designed) << where;
        }
}

TEST_F(GameDataTest, GoalTimesFollowTheirRules) {
    for (int l = 0; l < 8; ++l)
        for (int sl = 0; sl < 5; ++sl) {
            auto g = GameData::GoalTimes(l, sl);
            // The second goal is one second under the first, and the third is lower still: 9, 8, 6
            // for the first puzzle.
            EXPECT_EQ(g[1], g[0] - 1) << l << "-" << sl;
            EXPECT_GT(g[1], g[2]) << l << "-" << sl;
        }
    // Keys count from zero while the puzzle names count from one, so Level 1-1 is stored as 0-0.
    // Saved times are found by these exact strings; another format would lose the progress of
    // existing players.
    EXPECT_EQ(GameData::TimeKey(0, 0), "Level 0-0Time");
    EXPECT_EQ(GameData::TimeKey(7, 4), "Level 7-4Time");
}

TEST_F(GameDataTest, AnEmptyStoreUnlocksOnlyTheFirstLevel) {
    GameData::SetupLevels();
    ASSERT_EQ(GameData::levels.size(), 8u);
    for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(Unlocked(l), l == 0);
        for (int sl = 0; sl < 5; ++sl) {
            EXPECT_FALSE(Sub(l, sl).completed);
            // Minus one means no time yet. Zero cannot serve for that, since it is a valid time
            // that earns three stars.
            EXPECT_EQ(Sub(l, sl).bestTime, -1);
            EXPECT_EQ(Sub(l, sl).numStars, 0);
        }
    }
    EXPECT_FALSE(GameData::gameComplete);
}

TEST_F(GameDataTest, StarsComeFromTheBestTime) {
    // The goals here are 9, 8 and 6, and reaching a goal exactly counts. A time of 8 earns two
    // stars with 6 as the next goal, and 9 earns one with 8 next. Even 30, slower than the first
    // goal, earns one star for finishing. With all three stars there is no next goal, shown as -1.
    struct Case {
        int time, stars, nextGoal;
    } cases[] = {{7, 2, 6}, {6, 3, -1}, {30, 1, 8}, {8, 2, 6}, {9, 1, 8}, {0, 3, -1}};
    for (const Case& c : cases) {
        // Without a fresh store and table the 30 would be dropped as slower than the 6 before it.
        KeyValueStore::Default().DeleteAll();
        GameData::SetupLevels();
        GameData::CompleteSubLevel(0, 0, c.time);
        EXPECT_EQ(KeyValueStore::Default().GetInt("Level 0-0Time", -1), c.time);
        EXPECT_EQ(Sub(0, 0).numStars, c.stars) << c.time;
        EXPECT_EQ(Sub(0, 0).nextGoalTime, c.nextGoal) << c.time;
    }
}

TEST_F(GameDataTest, OnlyAFasterRunReplacesTheBestTime) {
    GameData::SetupLevels();
    GameData::CompleteSubLevel(0, 0, 7);
    GameData::CompleteSubLevel(0, 0, 9);
    GameData::CompleteSubLevel(0, 0, 7);
    EXPECT_EQ(Sub(0, 0).bestTime, 7);
    EXPECT_EQ(Sub(0, 0).numStars, 2);
    GameData::CompleteSubLevel(0, 0, 5);
    EXPECT_EQ(Sub(0, 0).bestTime, 5);
    EXPECT_EQ(Sub(0, 0).numStars, 3);
    Restart();
    EXPECT_EQ(Sub(0, 0).bestTime, 5) << "progress survives a restart";
}

TEST_F(GameDataTest, FinishingALevelUnlocksTheNextInAnyOrder) {
    GameData::SetupLevels();
    // Puzzle 2 is left for last to show that the order does not matter. Twenty seconds misses
    // every goal of this level, so unlocking depends on finishing and not on stars.
    for (int sl : {4, 1, 3, 0}) GameData::CompleteSubLevel(0, sl, 20);
    EXPECT_FALSE(Unlocked(1));
    GameData::CompleteSubLevel(0, 2, 20);
    EXPECT_TRUE(Unlocked(1));
    for (int l = 1; l < 8; ++l) GameData::AutoCompleteLevel(l);
    EXPECT_TRUE(Unlocked(7));
    EXPECT_FALSE(GameData::gameComplete) << "raised by the level manager, not here";
    Restart();
    // Rebuilding the table finds a time for every puzzle and raises the flag, although finishing
    // the last one did not.
    EXPECT_TRUE(GameData::gameComplete);
    for (int l = 0; l < 8; ++l) EXPECT_TRUE(Unlocked(l));
    GameData::levelIndex = 3;
    // Zero is also the answer when nothing is left to play, so a caller cannot tell that from an
    // unplayed first puzzle.
    EXPECT_EQ(GameData::GetNextIncompleteSubLevel(), 0);
}

TEST_F(GameDataTest, UnlocksAreAChainFromTheFirstLevel) {
    // The second level is complete in the store, but the first lacks its last puzzle. The chain
    // breaks there, so the second stays locked and cannot open the third either.
    for (int sl = 0; sl < 5; ++sl) KeyValueStore::Default().SetInt(GameData::TimeKey(1, sl), 30);
    for (int sl = 0; sl < 4; ++sl) KeyValueStore::Default().SetInt(GameData::TimeKey(0, sl), 30);
    Restart();
    EXPECT_TRUE(Unlocked(0));
    for (int l = 1; l < 8; ++l) EXPECT_FALSE(Unlocked(l)) << l;
    GameData::levelIndex = 0;
    EXPECT_EQ(GameData::GetNextIncompleteSubLevel(), 4);
}

TEST_F(GameDataTest, AutoCompleteGivesOneStarAndKeepsFasterTimes) {
    GameData::SetupLevels();
    GameData::CompleteSubLevel(0, 2, 3);
    GameData::AutoCompleteLevel(0);
    // Twice the third goals 6, 5, 9, 7 and 6, except the third puzzle, where the 3 s already
    // earned beats 18. Doubling lands above the second goal (12 against 8), which is why these
    // give a single star.
    const int expected[5] = {12, 10, 3, 14, 12};
    for (int sl = 0; sl < 5; ++sl) {
        EXPECT_EQ(KeyValueStore::Default().GetInt(GameData::TimeKey(0, sl), -1), expected[sl]);
        EXPECT_EQ(Sub(0, sl).numStars, sl == 2 ? 3 : 1);
    }
    EXPECT_TRUE(Unlocked(1));
    // Twice the third goal for the first four of level 2, and nothing for its last.
    GameData::AutoCompleteAlmost(1);
    const int almost[4] = {16, 12, 34, 18};
    for (int sl = 0; sl < 4; ++sl) {
        EXPECT_EQ(KeyValueStore::Default().GetInt(GameData::TimeKey(1, sl), -1), almost[sl]) << sl;
        EXPECT_EQ(Sub(1, sl).numStars, 1) << sl;
    }
    EXPECT_EQ(KeyValueStore::Default().GetInt(GameData::TimeKey(1, 4), -1), -1);
    EXPECT_FALSE(Sub(1, 4).completed);
    // One missing puzzle is enough to keep the next level locked.
    EXPECT_FALSE(Unlocked(2));
}

TEST_F(GameDataTest, ClearingProgressKeepsCheatsAndMute) {
    GameData::SetupLevels();
    GameData::AutoCompleteLevel(0);
    GameData::allowCheats = true;
    GameData::muteMusic = true;
    GameData::seenIntro = true;
    // Moved off zero so that the reset of the index can be seen.
    GameData::levelIndex = 1;
    EXPECT_TRUE(GameData::ClearLevelData());
    EXPECT_EQ(KeyValueStore::Default().size(), 0u);
    EXPECT_FALSE(Sub(0, 0).completed);
    EXPECT_FALSE(Unlocked(1));
    EXPECT_FALSE(GameData::gameComplete);
    EXPECT_FALSE(GameData::seenIntro);
    EXPECT_EQ(GameData::levelIndex, 0);
    // Cheats and mute are not in the store, which is already empty here; they live in memory and
    // the reset has to leave them alone.
    EXPECT_TRUE(GameData::allowCheats);
    EXPECT_TRUE(GameData::muteMusic);
    EXPECT_TRUE(quiet.Contains("ClearLevelData"));
    Restart();
    EXPECT_FALSE(Sub(0, 0).completed) << "the reset reached the file";
}

// A reset the disk refuses (here a folder stands where the store writes its new contents) keeps every
// best time, in memory and in the file, so the next start shows the same game; once the disk takes
// writes again the reset goes through.
TEST_F(GameDataTest, AResetThatCannotBeWrittenClearsNothing) {
    GameData::SetupLevels();
    GameData::AutoCompleteLevel(0);
    GameData::CompleteSubLevel(1, 0, 9);
    GameData::seenIntro = true;
    GameData::levelIndex = 1;
    // Has to be the very name the store writes to, or the reset would succeed and the test would
    // prove nothing.
    const std::string blocker = file + ".tmp";
    std::filesystem::create_directory(blocker);

    EXPECT_FALSE(GameData::ClearLevelData());
    // Five times from the auto-completed level and one from the second level.
    EXPECT_EQ(KeyValueStore::Default().size(), 6u);
    EXPECT_TRUE(Sub(0, 4).completed);
    EXPECT_EQ(Sub(1, 0).bestTime, 9);
    EXPECT_TRUE(Unlocked(1));
    EXPECT_TRUE(GameData::seenIntro) << "nothing of the run is reset either";
    EXPECT_EQ(GameData::levelIndex, 1);
    EXPECT_TRUE(quiet.Contains("could not be removed"));
    // The folder still stands in the way, so this also shows that starting up works while writing
    // does not.
    Restart();
    EXPECT_EQ(Sub(1, 0).bestTime, 9) << "the file still holds every time";
    EXPECT_TRUE(Unlocked(1));

    std::filesystem::remove(blocker);
    EXPECT_TRUE(GameData::ClearLevelData());
    Restart();
    EXPECT_FALSE(Sub(0, 0).completed);
    EXPECT_FALSE(Unlocked(1));
}

TEST_F(GameDataTest, IndicesOutsideTheTableAreLoggedAndChangeNothing) {
    GameData::SetupLevels();
    // Leaves exactly one stored time, the baseline every case below is measured against.
    GameData::CompleteSubLevel(0, 0, 7);
    struct Case {
        const char* what;
        void (*call)();
        const char* mustMention;
    } cases[] = {
        {"level past the last", [] { GameData::CompleteSubLevel(8, 0, 5); }, "no level 8"},
        {"negative level", [] { GameData::CompleteSubLevel(-1, 0, 5); }, "no level -1"},
        {"sub-level past the last", [] { GameData::CompleteSubLevel(0, 5, 5); }, "no sub-level 5"},
        {"negative sub-level", [] { GameData::CompleteSubLevel(1, -1, 5); }, "no sub-level -1"},
        {"negative time", [] { GameData::CompleteSubLevel(0, 0, -3); }, "-3"},
        {"auto-complete of no level", [] { GameData::AutoCompleteLevel(8); }, "AutoCompleteLevel"},
        {"almost-complete of no level", [] { GameData::AutoCompleteAlmost(-2); }, "AutoCompleteAlmost"},
        {"stats of no sub-level", [] { GameData::AdjustStats(3, 9); }, "AdjustStats"},
        {"next sub-level of no level",
         [] {
             GameData::levelIndex = 12;
             EXPECT_EQ(GameData::GetNextIncompleteSubLevel(), 0);
             // The index is static, so it is put back before the next case runs.
             GameData::levelIndex = 0;
         },
         "GetNextIncompleteSubLevel"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a message from an earlier case cannot satisfy this
        // one.
        test::LogCapture logs;
        c.call();
        EXPECT_TRUE(logs.Contains(c.mustMention)) << c.what;
        EXPECT_TRUE(logs.Contains("ignored")) << c.what;
        EXPECT_EQ(KeyValueStore::Default().size(), 1u) << c.what << ": nothing else is stored";
        EXPECT_EQ(Sub(0, 0).bestTime, 7) << c.what;
        EXPECT_FALSE(Unlocked(1)) << c.what;
    }
    // Asking for goals outside the table gives three zeros and does not fail.
    EXPECT_EQ(GameData::GoalTimes(8, 0), (std::array<int, 3>{0, 0, 0}));
}

// SetUp resets GameData without building the table, which is the state this test needs.
TEST_F(GameDataTest, CompletingBeforeTheTableIsBuiltIsLoggedAndIgnored) {
    test::LogCapture logs;
    GameData::CompleteSubLevel(0, 0, 7);
    EXPECT_TRUE(logs.Contains("not built yet"));
    EXPECT_EQ(KeyValueStore::Default().size(), 0u);
}

TEST_F(GameDataTest, TheComponentBuildsTheTableOnceAndSurvivesSceneLoads) {
    World w;
    w.scenes().RegisterBuilder("splash", [](World& world, Scene&) {
        world.CreateObject("Game Data")->AddComponent<GameData>();
        return true;
    });
    ASSERT_TRUE(w.scenes().LoadSceneNow("splash"));
    EXPECT_TRUE(GameData::created);
    GameData::CompleteSubLevel(0, 0, 7);
    ASSERT_TRUE(w.scenes().LoadSceneNow("splash"));
    // The later copy gets a frame to remove itself before the count is taken.
    w.Frame(0.016f);
    EXPECT_EQ(w.FindObjectsOfType<GameData>().size(), 1u) << "the later copy removes itself";
    EXPECT_EQ(Sub(0, 0).bestTime, 7) << "and rebuilds nothing";
}

}  // namespace
}  // namespace nf
