// The progress benches start from: nothing on the device touched.
#pragma once

#include "common/store/KeyValueStore.h"
#include "progress/GameData.h"

namespace nf {

// Progress as at a first start, kept in memory only.
inline void FreshBenchProgress() {
    KeyValueStore::OpenDefault("");
    GameData::ResetForNewProcess();
    GameData::SetupLevels();
}

// Fresh progress with every level before `level` finished and `level` (0-based) chosen, as a child who
// has played that far would have it.
inline void BenchProgressUpTo(int level) {
    FreshBenchProgress();
    for (int l = 0; l < level; ++l) GameData::AutoCompleteLevel(l);
    GameData::levelIndex = level;
}

}  // namespace nf
