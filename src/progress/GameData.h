// Progress and game state: everything that outlives a scene change. The table of 8 levels of 5
// sub-levels with their goal times, best times, stars and unlocks; the current level and sub-level; the
// input gate `paused`; and the flags that remember what has happened in this run.
// Only best times are stored (one integer per finished sub-level in the key-value store); everything
// else is recomputed from them at start-up or lives for the process only.
// Uses: common/core, common/store.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/core/Component.h"

namespace nf {

struct SubLevelData {
    bool completed = false;
    int bestTime = -1;  // whole seconds; -1 = never completed
    std::array<int, 3> goalTimes{0, 0, 0};
    int numStars = 0;
    int nextGoalTime = 0;
};

struct LevelData {
    bool unlocked = false;
    std::array<SubLevelData, 5> sublevels{};
    bool playedLevelSelectInstructions = false;
    bool playedLevelSelectComplete = false;
    bool playedLevelSelectIncomplete = false;
};

// The first scene holds an object carrying this component; its wake-up builds the table once per process.
class GameData : public Component {
  public:
    static constexpr int kLevelCount = 8;
    static constexpr int kSubLevelCount = 5;

    static inline bool allowCheats = false;
    static inline int levelIndex = 0;
    static inline int subLevelIndex = 0;
    static inline std::vector<LevelData> levels;
    static inline bool seenHelp1 = false, seenHelp2 = false, seenHelp3 = false, seenHelp4 = false;
    static inline bool playedTitleVO = false;
    static inline bool seenLevel = false;
    static inline bool seenIntro = false;
    static inline bool returningFromLevel = false;
    static inline bool gameComplete = true;
    static inline bool learnedDoubleTap = false;
    static inline int lastRandomPositiveIndex = -1;
    static inline int lastRandomNextIndex = -1;
    static inline int allCompleteIndex = 0;
    static inline int congratulator = 1;
    static inline bool paused = true;
    static inline bool muteMusic = false;
    static inline int levelSelectVOIndex = 0;
    static inline bool created = false;

    static void SetupLevels();
    static void CompleteSubLevel(int l, int sl, int time);
    static void AdjustStats(int l, int sl);
    static int GetNextIncompleteSubLevel();
    static void AutoCompleteLevel(int l);
    static void AutoCompleteAlmost(int l);
    static bool IsLevelComplete(const LevelData& levelData);
    static bool IsLevelAllIncomplete(const LevelData& levelData);
    // Forgets every best time and the run's flags. All or nothing: when the store cannot be emptied, the
    // progress and the flags stay as they were (logged) and the answer is false.
    static bool ClearLevelData();
    static bool IsNookColor() { return false; }

    // "Level 0-0Time" for level 1 sub-level 1.
    static std::string TimeKey(int l, int sl);
    // The built-in goal times of Level l+1, sub-level sl+1: first, second and third goal.
    static std::array<int, 3> GoalTimes(int l, int sl);
    // Puts every static field back as it is at process start (tests, and a fresh run of the tools).
    static void ResetForNewProcess();

  protected:
    void Awake() override;
};

}  // namespace nf
