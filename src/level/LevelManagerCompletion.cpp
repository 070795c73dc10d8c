// The level manager when shapes and puzzles are finished: coaching for each finished shape, recording the
// finished puzzle, the completion panel, and where "next" leads.
#include <cmath>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "level/CompleteOverlay.h"
#include "level/HelpOverlay.h"
#include "level/LevelManager.h"
#include "level/LevelTimer.h"
#include "level/PausedOverlay.h"
#include "level/Scaffolding.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "views/MultiShapeLevelView.h"

namespace nf {

// The elapsed time, the earlier completed flag and the record are all settled before the first
// wait, so they stand even if the scene goes during it. A building puzzle waits 1 s, says
// something positive and waits 3 s more, so its panel comes after 4 s; the other kind comes after
// 3 s. self is tested after each wait because the component may be destroyed while the routine
// sleeps.
Routine LevelManager::ShowLevelComplete() {
    Ref<LevelManager> self(this);
    SetHudButtons(false);
    HideGroundArrow();
    if (LevelTimer* t = timer.get()) t->PauseTimer();
    // Rounded down just as the clock's own display is, so 61.9 s is recorded as 61 and matches the
    // 1:01 in the HUD.
    int seconds = timer ? int(std::floor(timer->GetTime())) : 0;
    CompleteOverlay* overlay = completeOverlay.get();
    if (overlay) overlay->Adjust(seconds);
    if (IndicesInRange()) {
        const SubLevelData& sub = GameData::levels[std::size_t(GameData::levelIndex)]
                                      .sublevels[std::size_t(GameData::subLevelIndex)];
        // This must be read before CompleteSubLevel records the finish. Read afterwards, a first
        // completion would look like a replay, and GotoNextLevel would stay in the level instead
        // of moving on.
        if (overlay) overlay->wasComplete = sub.completed;
        GameData::CompleteSubLevel(GameData::levelIndex, GameData::subLevelIndex, seconds);
    }
    GameData::paused = true;
    if (Scaffolding* s = scaffolding.get()) s->StopPlaying();
    if (multiShapeLevelView) {
        co_await Wait(1);
        if (!self) co_return;
        if (Scaffolding* s = scaffolding.get()) s->PlaySomethingPositive();
        if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->CancelFlashing();
    }
    co_await Wait(3);
    // If the child left during the wait, the screen is not dimmed and no panel comes up over the
    // fade.
    if (!self || leaving_) co_return;
    if (Fader* f = fader.get()) f->Dim();
    if (CompleteOverlay* c = completeOverlay.get()) {
        c->StartRoutine("Show", c->Show());
        currentOverlay = c;
    }
}

// levelComplete decides only the sound, the HUD buttons and the clock; the coaching line depends
// on base, secondShape and the level, whether or not the puzzle is finished.
Routine LevelManager::ShapeCompleted(bool base, bool secondShape, bool levelComplete) {
    // This runs on the view that asked for it; the level manager may go first when the scenes change.
    Ref<LevelManager> self(this);
    HideGroundArrow();
    if (levelComplete) {
        PlayBuildingCompleteSound();
        SetHudButtons(false);
        HideGroundArrow();
        if (LevelTimer* t = timer.get()) t->PauseTimer();
    } else {
        Play(shapeCompleteClip);
    }
    co_await Wait(0.75f);
    if (!self) co_return;
    // Fetched after the wait, not before it, since either object may have gone in those 0.75 s. No
    // further wait follows, so the plain pointers hold to the end.
    Scaffolding* s = scaffolding.get();
    MultiShapeLevelView* v = multiShapeLevelView.get();
    // Level indices count from 0, so 2 is the third level.
    bool level3Fresh = GameData::levelIndex == 2 && LevelFresh();
    auto line = [s](ScaffoldingLine l) {
        if (s) s->PlayLine(l);
    };
    // Both flags together have to be tested first, or the base branch below would take this case.
    if (base && secondShape) {
        if (level3Fresh) {
            line(ScaffoldingLine::ToStack);
        } else {
            line(ScaffoldingLine::GreatJobThatsTheBottomYouNeedToStack);
            if (v) {
                // Old flashes are cancelled before new ones start; the other way round the new
                // ones would be cancelled too.
                v->CancelFlashing();
                v->FlashBaseShape(3.5f);
                v->FlashPreviewShapes(11);
            }
        }
    } else if (base) {
        if (GameData::levelIndex == 5) {
            // The sixth level's buildings explain themselves.
        } else if (level3Fresh) {
            line(ScaffoldingLine::GreatJobThatsTheBottomToChangeShapes);
            if (v) v->CancelFlashing();
        } else {
            line(ScaffoldingLine::GreatJobThatsTheBottom);
            if (v) {
                v->CancelFlashing();
                v->FlashBaseShape(3.5f);
            }
        }
    } else if (secondShape) {
        if (level3Fresh) {
            line(ScaffoldingLine::ToStack);
        } else {
            line(ScaffoldingLine::GoodAsNewYouNeedToStack);
            if (v) {
                v->CancelFlashing();
                v->FlashPreviewShapes(8);
            }
        }
    } else if (level3Fresh) {
        line(ScaffoldingLine::GreatJobToChangeShapes);
        if (v) v->CancelFlashing();
    } else {
        if (s) s->PlaySomethingPositive();
        if (v) v->CancelFlashing();
    }
}

// Looks for an unfinished puzzle after the current one, wrapping round. If there were four and the
// child stood on index 2 with only index 0 open, the search would try 3, then 0, and return
// "level" with subLevelIndex 0.
std::string LevelManager::ChooseNextScene(bool wasComplete) {
    int& l = GameData::levelIndex;
    int& sl = GameData::subLevelIndex;
    const int n = GameData::kSubLevelCount;
    if (l < 0 || l >= int(GameData::levels.size())) {
        log::Error("LevelManager: no level " + std::to_string(l + 1) +
                   " to go on from; back to the level select");
        l = 0;
        sl = 0;
        return "levelSelect";
    }
    if (sl < 0 || sl >= n) sl = 0;
    const LevelData& level = GameData::levels[std::size_t(l)];
    // The last of the n steps comes back to the starting puzzle, so it is chosen only if no other
    // is open.
    for (int step = 1, i = sl; step <= n; ++step) {
        i = (i + 1) % n;
        if (!level.sublevels[std::size_t(i)].completed) {
            sl = i;
            return "level";
        }
    }
    // Everything in the level is done. A replay steps to the next puzzle of the same level, from
    // the last one back to the first; a first completion falls through to the next level.
    if (wasComplete) {
        sl = (sl + 1) % n;
        return "level";
    }
    sl = 0;
    ++l;
    if (l < int(GameData::levels.size())) return "levelSelect";
    // Past the last level the index returns to 0, so it stays valid for the level select. The end
    // screen is given once; later rounds find gameComplete set.
    l = 0;
    if (GameData::gameComplete) return "levelSelect";
    GameData::gameComplete = true;
    return "end";
}

void LevelManager::GotoNextLevel() {
    if (leaving_) return;
    CompleteOverlay* overlay = completeOverlay.get();
    // The choice moves the current puzzle on; it only stands if the game can go there.
    int level = GameData::levelIndex, subLevel = GameData::subLevelIndex;
    bool gameComplete = GameData::gameComplete;
    // ChooseNextScene runs before LeaveFor and has already changed the indices by then, hence the
    // copies above. With no overlay the finish counts as a first completion.
    if (!LeaveFor(ChooseNextScene(overlay && overlay->wasComplete))) {
        GameData::levelIndex = level;
        GameData::subLevelIndex = subLevel;
        GameData::gameComplete = gameComplete;
    }
}

}  // namespace nf
