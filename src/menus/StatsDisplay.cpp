/*
 * Fills in the stars and the best time of the puzzle that GameData currently points at.
 * AdjustDisplay reads the record, switches the star objects and writes the text made by
 * FormatTime; it keeps no copy, so it has to be called again whenever the current puzzle changes.
 */
#include "menus/StatsDisplay.h"

#include <cstdio>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/sprite/TextMesh.h"
#include "menus/StatsStar.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<StatsDisplay> kStatsDisplay("StatsDisplay",
                                                               [](TypeBuilder<StatsDisplay>& t) {
                                                                   t.Field("stars", &StatsDisplay::stars);
                                                                   t.Field("time", &StatsDisplay::time);
                                                               });

std::string StatsDisplay::FormatTime(int seconds) {
    if (seconds < 0) return {};
    char text[32];
    // There is no hours part, so the minutes simply grow: 3600 seconds give "60:00".
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

void StatsDisplay::Start() {
    if (TextMesh* t = time.get()) t->SetText("");
}

void StatsDisplay::AdjustDisplay() {
    const int l = GameData::levelIndex, sl = GameData::subLevelIndex;
    // Indices outside the saved data leave the display as it was instead of reading past the
    // arrays.
    if (l < 0 || l >= int(GameData::levels.size()) || sl < 0 || sl >= GameData::kSubLevelCount) return;
    const SubLevelData& sub = GameData::levels[std::size_t(l)].sublevels[std::size_t(sl)];
    for (int i = 0; i < int(stars.size()); ++i) {
        StatsStar* s = stars[std::size_t(i)].get();
        if (!s) continue;
        // With numStars at 2, the stars at 0 and 1 are shown and the one at 2 is hidden. An empty
        // slot is skipped but still uses up its index.
        if (i < sub.numStars)
            s->ShowStar();
        else
            s->HideStar();
    }
    if (TextMesh* t = time.get()) t->SetText(FormatTime(sub.bestTime));
}

}  // namespace nf
