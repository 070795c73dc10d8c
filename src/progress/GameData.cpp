/*
 * Keeps the progress table in static fields and the best times in the key-value store. Awake
 * builds the table through SetupLevels, which reads each time and lets AdjustStats derive
 * completion, stars and the next goal from it. A finished puzzle enters through CompleteSubLevel,
 * which stores a better time, derives the same values again and may unlock the next level.
 * Operations that take an index need the table built first and refuse to work before that.
 */
#include "progress/GameData.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/store/KeyValueStore.h"

namespace nf {

static const ComponentRegistration<GameData> kGameData("GameData", nullptr);

namespace {
// Goal times in whole seconds: first / second / third goal, for levels 1..8 and sub-levels 1..5.
constexpr int kGoalTimes[GameData::kLevelCount][GameData::kSubLevelCount][3] = {
    {{9, 8, 6}, {7, 6, 5}, {12, 11, 9}, {10, 9, 7}, {8, 7, 6}},
    {{12, 11, 8}, {9, 8, 6}, {23, 22, 17}, {13, 12, 9}, {10, 9, 7}},
    {{28, 27, 22}, {27, 26, 20}, {25, 24, 19}, {61, 60, 48}, {26, 25, 20}},
    {{61, 60, 48}, {39, 38, 30}, {35, 34, 27}, {40, 39, 31}, {47, 46, 36}},
    {{35, 34, 27}, {49, 48, 38}, {61, 60, 48}, {61, 60, 48}, {43, 42, 34}},
    {{14, 13, 10}, {10, 9, 7}, {13, 12, 8}, {11, 10, 7}, {13, 12, 9}},
    {{88, 87, 70}, {47, 46, 37}, {51, 50, 40}, {62, 61, 49}, {42, 41, 32}},
    {{73, 72, 58}, {143, 142, 114}, {133, 132, 106}, {132, 131, 105}, {112, 111, 89}},
};
// Indices come from menus, scenes and cheat buttons; one out of the table is logged and the call ignored,
// so a wrong index can never touch another sub-level's record or the store.
bool LevelInTable(int l, const char* operation) {
    // The size test covers calls made before SetupLevels: level 0 is a valid index, yet levels is
    // still empty then and indexing it would be out of bounds.
    if (l >= 0 && l < GameData::kLevelCount && GameData::levels.size() == std::size_t(GameData::kLevelCount))
        return true;
    log::Error(std::string(operation) + ": no level " + std::to_string(l) +
               (GameData::levels.empty() ? " (the level table is not built yet)" : " (levels are 0..7)") +
               "; ignored");
    return false;
}

bool SubLevelInTable(int l, int sl, const char* operation) {
    if (!LevelInTable(l, operation)) return false;
    if (sl >= 0 && sl < GameData::kSubLevelCount) return true;
    log::Error(std::string(operation) + ": no sub-level " + std::to_string(sl) + " in level " +
               std::to_string(l) + " (sub-levels are 0..4); ignored");
    return false;
}
}  // namespace

// Both numbers count from 0. This text is the only link to times already saved, so changing its
// form would make them read as never completed.
std::string GameData::TimeKey(int l, int sl) {
    return "Level " + std::to_string(l) + "-" + std::to_string(sl) + "Time";
}

// Outside the table the answer is three zeros, without a log entry.
std::array<int, 3> GameData::GoalTimes(int l, int sl) {
    if (l < 0 || l >= kLevelCount || sl < 0 || sl >= kSubLevelCount) return {0, 0, 0};
    const int* g = kGoalTimes[l][sl];
    return {g[0], g[1], g[2]};
}

void GameData::Awake() {
    // The object survives scene changes, so loading its scene again brings a second one. That one
    // removes itself before it can rebuild the table and lose the per-level played flags.
    if (created) {
        world().Destroy(&gameObject());
        return;
    }
    world().DontDestroyOnLoad(&gameObject());
    SetupLevels();
    created = true;
}

void GameData::SetupLevels() {
    levels.assign(kLevelCount, LevelData{});
    KeyValueStore& store = KeyValueStore::Default();
    bool unlocking = true;
    for (int l = 0; l < kLevelCount; ++l) {
        LevelData& level = levels[std::size_t(l)];
        // Set before this level's own puzzles are looked at, so the first unfinished level is
        // still open. With levels 0 and 1 finished and a gap in level 2, levels 0 to 2 are
        // unlocked and 3 to 7 are locked.
        level.unlocked = unlocking;
        for (int sl = 0; sl < kSubLevelCount; ++sl) {
            SubLevelData& sub = level.sublevels[std::size_t(sl)];
            sub.goalTimes = GoalTimes(l, sl);
            sub.bestTime = store.GetInt(TimeKey(l, sl), -1);
            AdjustStats(l, sl);
            if (!sub.completed) {
                // The flag is only ever lowered here, so it has to be true on entry;
                // ClearLevelData raises it before calling.
                gameComplete = false;
                unlocking = false;
            }
        }
    }
}

// Finishing at all earns one star; the second and third goals earn the others, and a time equal to
// a goal counts. With goals 9, 8, 6 a time of 20 gives one star and next goal 8, a time of 8 gives
// two stars and next goal 6, and a time of 6 gives three stars and -1, meaning no goal is left.
void GameData::AdjustStats(int l, int sl) {
    if (!SubLevelInTable(l, sl, "AdjustStats")) return;
    SubLevelData& sub = levels[std::size_t(l)].sublevels[std::size_t(sl)];
    sub.completed = sub.bestTime >= 0;
    if (!sub.completed) return;
    sub.numStars = 1;
    sub.nextGoalTime = sub.goalTimes[1];
    if (sub.bestTime <= sub.goalTimes[1]) {
        sub.numStars = 2;
        sub.nextGoalTime = sub.goalTimes[2];
    }
    if (sub.bestTime <= sub.goalTimes[2]) {
        sub.numStars = 3;
        sub.nextGoalTime = -1;
    }
}

void GameData::CompleteSubLevel(int l, int sl, int time) {
    if (!SubLevelInTable(l, sl, "CompleteSubLevel")) return;
    // A negative bestTime means never completed, so a negative time must not reach the table or
    // the store.
    if (time < 0) {
        log::Error("CompleteSubLevel: a time of " + std::to_string(time) + " s for level " +
                   std::to_string(l) + "-" + std::to_string(sl) + " cannot be; ignored");
        return;
    }
    SubLevelData& sub = levels[std::size_t(l)].sublevels[std::size_t(sl)];
    if (sub.bestTime < 0 || time < sub.bestTime) {
        KeyValueStore::Default().SetInt(TimeKey(l, sl), time);
        sub.bestTime = time;
    }
    AdjustStats(l, sl);
    // The last level has no successor; without the bound, finishing level 7 would write past the
    // end of the table.
    if (IsLevelComplete(levels[std::size_t(l)]) && l < kLevelCount - 1)
        levels[std::size_t(l) + 1].unlocked = true;
}

// The answer 0 can mean three things: the first puzzle is open, the whole level is finished, or
// levelIndex is not in the table.
int GameData::GetNextIncompleteSubLevel() {
    if (!LevelInTable(levelIndex, "GetNextIncompleteSubLevel")) return 0;
    const LevelData& level = levels[std::size_t(levelIndex)];
    for (int i = 0; i < kSubLevelCount; ++i)
        if (!level.sublevels[std::size_t(i)].completed) return i;
    return 0;
}

// Uses twice the third goal, which misses the second goal throughout the table: for goals 9, 8, 6
// it is 12 seconds, one star. A better time already held is kept.
void GameData::AutoCompleteLevel(int l) {
    if (!LevelInTable(l, "AutoCompleteLevel")) return;
    for (int sl = 0; sl < kSubLevelCount; ++sl)
        CompleteSubLevel(l, sl, 2 * levels[std::size_t(l)].sublevels[std::size_t(sl)].goalTimes[2]);
}

void GameData::AutoCompleteAlmost(int l) {
    if (!LevelInTable(l, "AutoCompleteAlmost")) return;
    // Stops before the last puzzle, whose record is left as it is.
    for (int sl = 0; sl < kSubLevelCount - 1; ++sl)
        CompleteSubLevel(l, sl, 2 * levels[std::size_t(l)].sublevels[std::size_t(sl)].goalTimes[2]);
}

bool GameData::IsLevelComplete(const LevelData& levelData) {
    for (const SubLevelData& s : levelData.sublevels)
        if (!s.completed) return false;
    return true;
}

// Not the opposite of IsLevelComplete: for a partly finished level both are false.
bool GameData::IsLevelAllIncomplete(const LevelData& levelData) {
    for (const SubLevelData& s : levelData.sublevels)
        if (s.completed) return false;
    return true;
}

bool GameData::ClearLevelData() {
    // Comes first, so a failure returns before any flag or record in memory has changed.
    if (!KeyValueStore::Default().DeleteAll()) {
        log::Error(
            "ClearLevelData: the stored best times could not be removed; the progress is kept as it was");
        return false;
    }
    levelIndex = 0;
    subLevelIndex = 0;
    seenHelp1 = seenHelp2 = seenHelp3 = seenHelp4 = false;
    playedTitleVO = false;
    seenLevel = false;
    seenIntro = false;
    returningFromLevel = false;
    learnedDoubleTap = false;
    gameComplete = true;
    log::Info("ClearLevelData");
    SetupLevels();
    return true;
}

// Leaves the store alone, so saved times return with the next SetupLevels. Clearing created lets
// the next Awake build the table again. A new static field needs its starting value here too.
void GameData::ResetForNewProcess() {
    allowCheats = false;
    levelIndex = 0;
    subLevelIndex = 0;
    levels.clear();
    seenHelp1 = seenHelp2 = seenHelp3 = seenHelp4 = false;
    playedTitleVO = false;
    seenLevel = false;
    seenIntro = false;
    returningFromLevel = false;
    gameComplete = true;
    learnedDoubleTap = false;
    lastRandomPositiveIndex = -1;
    lastRandomNextIndex = -1;
    allCompleteIndex = 0;
    congratulator = 1;
    paused = true;
    muteMusic = false;
    levelSelectVOIndex = 0;
    created = false;
}

}  // namespace nf
