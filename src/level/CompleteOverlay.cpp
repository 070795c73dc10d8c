/*
 * Fills in and voices the panel shown when a puzzle is finished. Adjust compares the run's time
 * with the current sub-level's goals and best time, sets the texts, the tag and the stars, and
 * leaves the star count in starClipIndex. Show reads that index a second after sliding the panel
 * in, so Adjust has to come first. Show also remembers the line it picked in completeSequence,
 * which is how Hide knows what to silence.
 */
#include "level/CompleteOverlay.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/TextMesh.h"
#include "level/LevelCompleteStar.h"
#include "level/LevelTimer.h"
#include "progress/GameData.h"
#include "voice/VoiceoverSequence.h"

namespace nf {

static const ComponentRegistration<CompleteOverlay> kCompleteOverlay(
    "CompleteOverlay", [](TypeBuilder<CompleteOverlay>& t) {
        t.Field("stars", &CompleteOverlay::stars);
        t.Field("goals", &CompleteOverlay::goals);
        t.Field("time", &CompleteOverlay::time);
        t.Field("newBestTag", &CompleteOverlay::newBestTag);
        t.Field("newBestClip", &CompleteOverlay::newBestClip);
        t.Field("header", &CompleteOverlay::header);
        t.Field("rivetStars", &CompleteOverlay::rivetStars);
        t.Field("sprocketStars", &CompleteOverlay::sprocketStars);
        t.Field("allCompleteVO", &CompleteOverlay::allCompleteVO);
        t.Field("lastLevelCompleteVO", &CompleteOverlay::lastLevelCompleteVO);
        t.Field("levelName", &CompleteOverlay::levelName);
        t.Message("Hide", &CompleteOverlay::Hide);
    });

namespace {
// The sub-level being played, or null when the indices point outside the table.
const SubLevelData* CurrentSubLevel() {
    int l = GameData::levelIndex, sl = GameData::subLevelIndex;
    if (l < 0 || l >= int(GameData::levels.size()) || sl < 0 || sl >= GameData::kSubLevelCount)
        return nullptr;
    // The pointer goes straight into GameData::levels, so it must not be kept past a change to
    // that table.
    return &GameData::levels[std::size_t(l)].sublevels[std::size_t(sl)];
}
void Write(const Ref<TextMesh>& text, int seconds) {
    if (TextMesh* t = text.get()) t->SetText(FormatLevelTime(seconds));
}
}  // namespace

// The limits are inclusive and the last one that holds wins. With goals {60, 40, 20}, a run of 41
// s earns 1 star, 40 s earns 2 and 20 s earns 3. However slow, a finished run earns one.
int CompleteOverlay::StarsFor(int levelTime, const std::array<int, 3>& goalTimes) {
    int earned = 1;
    if (levelTime <= goalTimes[1]) earned = 2;
    if (levelTime <= goalTimes[2]) earned = 3;
    return earned;
}

void CompleteOverlay::Awake() {
    if (GameObject* tag = newBestTag.get()) tag->SetActive(false);
}

void CompleteOverlay::Adjust(int levelTime) {
    const SubLevelData* sub = CurrentSubLevel();
    if (!sub) {
        log::Error("CompleteOverlay: no sub-level " + std::to_string(GameData::subLevelIndex + 1) +
                   " of level " + std::to_string(GameData::levelIndex + 1) + " to show");
        // Leaving here keeps starClipIndex and the texts as they were.
        return;
    }
    for (std::size_t i = 0; i < goals.size() && i < sub->goalTimes.size(); ++i)
        Write(goals[i], sub->goalTimes[i]);
    // A best time of 0 counts as no earlier result, so a first finish shows no tag, and neither
    // does an equalled best: with a best of 50, 49 shows it and 50 does not.
    if (GameObject* tag = newBestTag.get()) tag->SetActive(sub->bestTime > 0 && sub->bestTime > levelTime);
    int earned = StarsFor(levelTime, sub->goalTimes);
    starClipIndex = earned - 1;
    // Unearned slots pop in too, as outlines. The delays are 4.5, 4.625 and 4.75 s for three
    // slots, hence left to right.
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (LevelCompleteStar* s = stars[i].get()) s->ShowStar(int(i) < earned, 4.5f + 0.125f * float(i));
    Write(time, levelTime);
}

Routine CompleteOverlay::Show() {
    Ref<CompleteOverlay> self(this);
    SendMessage(&gameObject(), "SlideIn");
    co_await Wait(1.0f);
    // The panel can be destroyed during the wait, and members must not be touched after that.
    if (!self) co_return;
    int l = GameData::levelIndex;
    bool levelDone = l >= 0 && l < int(GameData::levels.size()) &&
                     GameData::IsLevelComplete(GameData::levels[std::size_t(l)]);
    // Only the run that first completes the level takes this branch; later runs get the ordinary
    // congratulation for their stars.
    if (levelDone && !wasComplete && !GameData::gameComplete) {
        if (l >= int(GameData::levels.size()) - 1)
            if (VoiceoverSequence* last = lastLevelCompleteVO.get()) last->PlayVO();
        if (!allCompleteVO.empty()) {
            int& i = GameData::allCompleteIndex;
            // The index outlives this panel in GameData, so it is checked against this list before
            // use. With three lines, index 2 plays the last one and then wraps to 0.
            if (i < 0 || i >= int(allCompleteVO.size())) i = 0;
            completeSequence = allCompleteVO[std::size_t(i)];
            if (++i >= int(allCompleteVO.size())) i = 0;
        }
    } else {
        const auto& lines = GameData::congratulator > 0 ? rivetStars : sprocketStars;
        completeSequence = starClipIndex >= 0 && starClipIndex < int(lines.size())
                               ? lines[std::size_t(starClipIndex)]
                               : Ref<VoiceoverSequence>();
        // Flipping the sign hands the next congratulation to the other host: 1 picks rivetStars
        // and leaves -1, which picks sprocketStars next time.
        GameData::congratulator = -GameData::congratulator;
    }
    if (VoiceoverSequence* vo = completeSequence.get())
        vo->PlayVO();
    else
        log::Warning("CompleteOverlay " + gameObject().path() + ": no congratulation to play");
}

void CompleteOverlay::Hide() {
    SendMessage(&gameObject(), "SlideOut");
    StopRoutine("Show");  // a panel sent away in its first second stays quiet
    if (VoiceoverSequence* vo = completeSequence.get()) vo->StopVO();
    // The last level's extra line goes with the panel too (a restart from it must not talk over play).
    if (VoiceoverSequence* last = lastLevelCompleteVO.get()) last->StopVO();
}

}  // namespace nf
