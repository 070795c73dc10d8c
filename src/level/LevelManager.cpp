/*
 * Runs a puzzle from loading to leaving. StartUp loads the puzzle and help scenes on top of the
 * level scene, connects the puzzle's view through two callbacks, then opens input. From there the
 * HUD, overlays and views drive it by messages. GameData::paused gates the play, currentOverlay
 * tells the back button what to close, and leaving_ marks that another scene is on its way.
 * Routines that wait check both their own survival and, before giving input back, leaving_.
 */
#include "level/LevelManager.h"

#include <cstdio>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "folding/LevelMessages.h"
#include "level/CompleteOverlay.h"
#include "level/HelpOverlay.h"
#include "level/LevelHeader.h"
#include "level/LevelTimer.h"
#include "level/PausedOverlay.h"
#include "level/Scaffolding.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "views/Celebration.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/PuzzleFraming.h"
#include "voice/BGMusic.h"
#include "voice/PeekingHost.h"

namespace nf {

using LM = LevelManager;

// Methods that return a Routine are wrapped in a lambda that starts them under a name; calling
// them like the plain handlers would not hand the routine to the component to run.
static const ComponentRegistration<LevelManager> kLevelManager("LevelManager", [](TypeBuilder<LM>& t) {
    t.Field("pauseButton", &LM::pauseButton);
    t.Field("helpButton", &LM::helpButton);
    t.Field("completeSounds", &LM::completeSounds);
    t.Field("dockClip", &LM::dockClip);
    t.Field("snapClip", &LM::snapClip);
    t.Field("wrongClip", &LM::wrongClip);
    t.Field("foldedClip", &LM::foldedClip);
    t.Field("unfoldedClip", &LM::unfoldedClip);
    t.Field("shapeCompleteClip", &LM::shapeCompleteClip);
    t.Field("buildingCompleteClip", &LM::buildingCompleteClip);
    t.Field("allBuildingCompleteClip", &LM::allBuildingCompleteClip);
    t.Field("dropClip", &LM::dropClip);
    t.Field("scaffolding", &LM::scaffolding);
    t.Field("levelNumber", &LM::levelNumber);
    t.Field("groundArrow", &LM::groundArrow);
    t.Field("completeParticles", &LM::completeParticles);
    t.Field("helpHolder", &LM::helpHolder);
    // What the HUD and the overlays' buttons call.
    t.Message("ShowHelp", &LM::ShowHelp);
    t.Message(LevelMessage::HideHelp,
              std::function<void(LM&, const MessageArg&)>(
                  [](LM& m, const MessageArg&) { m.StartRoutine("HideHelp", m.HideHelp()); }));
    t.Message("PauseLevel", &LM::PauseLevel);
    t.Message("UnPauseLevel", std::function<void(LM&, const MessageArg&)>([](LM& m, const MessageArg&) {
                  m.StartRoutine("UnPauseLevel", m.UnPauseLevel());
              }));
    t.Message("RestartLevel", std::function<void(LM&, const MessageArg&)>([](LM& m, const MessageArg&) {
                  m.StartRoutine("RestartLevel", m.RestartLevel());
              }));
    t.Message("ExitLevel", &LM::ExitLevel);
    t.Message("GotoNextLevel", &LM::GotoNextLevel);
    // What the nets and views report.
    t.Message(LevelMessage::NetDoubleTap, &LM::NetDoubleTap);
    t.Message(LevelMessage::FoldFolded, &LM::FoldFolded);
    t.Message(LevelMessage::FoldUnfolded, &LM::FoldUnfolded);
    t.Message(LevelMessage::ShapeDropped, &LM::ShapeDropped);
    t.Message(LevelMessage::PlaySnapSound, &LM::PlaySnapSound);
    t.Message(LevelMessage::PlayDockSound,
              std::function<void(LM&, const MessageArg&)>(
                  [](LM& m, const MessageArg&) { m.StartRoutine("PlayDockSound", m.PlayDockSound()); }));
    t.Message(LevelMessage::WrongAction, &LM::WrongAction);
    t.Message(LevelMessage::NoFoldForAwhile, &LM::NoFoldForAwhile);
    t.Message(LevelMessage::NoFoldForLongTime, &LM::NoFoldForLongTime);
    t.Message(LevelMessage::TryToFoldBase, &LM::TryToFoldBase);
    t.Message(LevelMessage::MoreShapesToFold, &LM::MoreShapesToFold);
    t.Message(LevelMessage::RotateTop, &LM::RotateTop);
    t.Message(LevelMessage::SecondShapeSnapped, &LM::SecondShapeSnapped);
    t.Message(LevelMessage::RotateLast, &LM::RotateLast);
    t.Message(LevelMessage::WrongShapeOnStack, &LM::WrongShapeOnStack);
    t.Message(LevelMessage::HowToRotate, &LM::HowToRotate);
    t.Message(LevelMessage::IncorrectlyStacked, &LM::IncorrectlyStacked);
    t.Message(LevelMessage::PlayBuildingCompleteSound, &LM::PlayBuildingCompleteSound);
    t.Message(LevelMessage::PlayHelpVO, &LM::PlayHelpVO);
    t.Message(LevelMessage::StopScaffolding, &LM::StopScaffolding);
    // Tween callbacks of the ground arrow.
    t.Message("UpdateGroundArrow", &LM::UpdateGroundArrow);
    t.Message("UpdateGroundArrowStop", &LM::UpdateGroundArrowStop);
});

namespace {
// Six significant digits at most, without trailing zeros: 12.5 gives "12.5".
std::string TimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", float(seconds));
    return text;
}
}  // namespace

// The index is 0-based, so levels 1, 3, 6, 7 and 8 have a combined line. For the rest, NONE makes
// PlayLevelStartVO play the next building line instead.
ScaffoldingLine LevelManager::CombinedHelpLineFor(int levelIndex) {
    switch (levelIndex) {
        case 0:
            return ScaffoldingLine::Help1Combined;
        case 2:
            return ScaffoldingLine::Help3Combined;
        case 5:
            return ScaffoldingLine::Help6Combined;
        case 6:
            return ScaffoldingLine::Help7Combined;
        case 7:
            return ScaffoldingLine::Help8Combined;
        default:
            return ScaffoldingLine::NONE;
    }
}

// Both indices are checked before either is used on the table, since they are set outside this
// class and may be stale.
bool LevelManager::IndicesInRange() const {
    return GameData::levelIndex >= 0 && GameData::levelIndex < int(GameData::levels.size()) &&
           GameData::subLevelIndex >= 0 && GameData::subLevelIndex < GameData::kSubLevelCount;
}

// Without level data the level counts as fresh, so the opening coaching is not suppressed.
// SetupGroundArrow treats the same case the other way and keeps the arrow hidden.
bool LevelManager::LevelFresh() const { return !levelData || GameData::IsLevelAllIncomplete(*levelData); }

void LevelManager::Start() { StartRoutine("StartUp", StartUp()); }

Routine LevelManager::StartUp() {
    // Stays set until the last lines of this routine, so PauseLevel does nothing while the scenes
    // are still loading.
    GameData::paused = true;
    if (BGMusic* music = BGMusic::Find(world())) music->PlayLevel();
    if (Scaffolding* s = scaffolding.get()) {
        Ref<LevelManager> self(this);
        // The callback holds a Ref instead of a bare pointer, because the coach may call it after
        // this manager is gone.
        s->cancelCallback = [self] {
            if (LevelManager* m = self.get()) m->ScaffoldingCancelled();
        };
    } else {
        log::Error("LevelManager " + gameObject().path() +
                   ": no scaffolding set; the puzzle plays without coaching");
    }
    GameData::seenLevel = true;
    fader = world().FindObjectOfType<Fader>();
    timer = world().FindObjectOfType<LevelTimer>();
    pausedOverlay = world().FindObjectOfType<PausedOverlay>(true);
    completeOverlay = world().FindObjectOfType<CompleteOverlay>(true);
    if (!fader) log::Error("LevelManager: the level scene has no Fader");
    if (!timer) log::Error("LevelManager: the level scene has no LevelTimer");

    if (!IndicesInRange()) {
        // A bad choice of puzzle (a designer's command line, a stale menu) must not read outside the table:
        // back to the level select, or, where there is none, the first puzzle.
        bool toMenu = world().scenes().HasScene("levelSelect") && !GameData::levels.empty();
        log::Error("LevelManager: there is no level " + std::to_string(GameData::levelIndex + 1) +
                   " sub-level " + std::to_string(GameData::subLevelIndex + 1) + " (levels 1-" +
                   std::to_string(GameData::levels.size()) + ", sub-levels 1-" +
                   std::to_string(GameData::kSubLevelCount) + "); " +
                   (toMenu ? "back to the level select" : "playing level 1-1 instead"));
        // Reset before either way out, so that both the level select and the fallback puzzle start
        // from valid indices.
        GameData::levelIndex = 0;
        GameData::subLevelIndex = 0;
        // Has to happen before levelData is taken below, as that points into the table. An empty
        // table also rules out the menu above, so this path goes on to play.
        if (GameData::levels.empty()) GameData::SetupLevels();
        if (toMenu) {
            SetHudButtons(false);
            if (Fader* f = fader.get()) f->FadeIn();
            LeaveFor("levelSelect");
            // Nothing has been loaded yet and ready_ stays false. Going on would load a puzzle
            // into a scene that is being left.
            co_return;
        }
    }
    // Set before SetupGroundArrow, which reads it to decide whether the arrow may show. It points
    // into GameData::levels, so the table must not be rebuilt while this level runs.
    levelData = &GameData::levels[std::size_t(GameData::levelIndex)];
    SetupGroundArrow();
    // The panels show which level this is.
    for (LevelHeader* header : world().FindObjectsOfType<LevelHeader>(true))
        header->SetLevel(GameData::levelIndex);

    // Scene and root object share this 1-based name: indices 0 and 2 give "Level 1-3".
    levelName = "Level " + std::to_string(GameData::levelIndex + 1) + "-" +
                std::to_string(GameData::subLevelIndex + 1);
    // Read meanwhile: the puzzle's pictures, and the help's spoken lines (streamed: only their headers)
    // and the size of its pages (their pixels are read only when a child opens the help).
    world().scenes().LoadAssetsAhead(levelName);
    world().scenes().LoadAssetsAhead("Help " + std::to_string(GameData::levelIndex + 1));
    Ref<LevelManager> self(this);
    // Additive, because a single load would replace the level scene and this manager with it.
    AsyncOperation puzzleLoad = world().scenes().LoadSceneAsync(levelName, LoadSceneMode::Additive);
    co_await puzzleLoad;
    // The level scene can be unloaded while the puzzle loads; resuming on a destroyed manager
    // would touch freed members.
    if (!self) co_return;
    if (!puzzleLoad.succeeded())
        log::Error("LevelManager: the puzzle scene " + levelName + " could not be loaded");
    // Both steps work on the loaded puzzle scene and come before the fade-in, so neither the extra
    // cameras nor a change of framing is seen.
    QuietPuzzleCameras();
    KeepHostsCornerClear();
    GameObject* root = world().Find(levelName);

    std::string helpName = "Help " + std::to_string(GameData::levelIndex + 1);
    AsyncOperation helpLoad = world().scenes().LoadSceneAsync(helpName, LoadSceneMode::Additive);
    co_await helpLoad;
    if (!self) co_return;
    helpOverlay = world().FindObjectOfType<HelpOverlay>(true);
    if (HelpOverlay* help = helpOverlay.get()) {
        if (GameObject* holder = helpHolder.get()) {
            // Moved under the holder with its local transform kept, then zeroed, so the help sits
            // exactly at the holder whatever position it was authored at.
            help->transform().SetParent(&holder->transform(), false);
            help->transform().setLocalPosition({0, 0, 0});
        }
        // Runs HelpOverlay::Setup now, so the slides are reset and their voices handed over before
        // the help button can open it. Setup may run again later without harm.
        SendMessage(&help->gameObject(), "Start");
    } else {
        log::Error("LevelManager: the help scene " + helpName +
                   " has no HelpOverlay; the help button is off");
        if (Button* b = helpButton.get()) b->gameObject().SetActive(false);
    }

    // The root may have gone while the help loaded (a scene unloaded under us): look again.
    root = world().Find(levelName);
    // A null root is accepted and simply reports false. The routine carries on regardless, so the
    // screen still fades in and the child can leave the level.
    if (!ConnectPuzzle(root))
        log::Error("LevelManager: the puzzle scene " + levelName + " has no root object \"" + levelName +
                   "\" with a LevelView or a MultiShapeLevelView; it cannot be played");

    if (Fader* f = fader.get()) f->FadeIn();
    GameData::paused = true;
    // Chosen before PlayLevelStartVO is started, because that routine branches on it.
    combinedHelpLine = CombinedHelpLineFor(GameData::levelIndex);
    StartRoutine("PlayLevelStartVO", PlayLevelStartVO());
    co_await Wait(0.25f);
    // If the child left during this wait, opening input here would undo the gate that LeaveFor
    // closed.
    if (!self || leaving_) co_return;
    GameData::paused = false;
    ready_ = true;
}

void LevelManager::QuietPuzzleCameras() {
    // The level's own 2D camera shows the HUD and the puzzle's library alike; a puzzle that brings a 2D
    // camera of its own would draw every overlay and the dimming twice.
    Scene* puzzle = world().scenes().GetSceneByName(levelName);
    // A puzzle that failed to load has no scene; there is nothing to quiet then.
    if (!puzzle) return;
    for (GameObject* root : puzzle->roots())
        for (Camera2D* cam : root->GetComponentsInChildren<Camera2D>(true)) {
            log::Debug("LevelManager: the level's 2D camera stands in for " + cam->gameObject().path());
            cam->gameObject().SetActive(false);
        }
}

// Gives the puzzle's framing two callbacks per peeking host: one returns the area the host covers
// at a given share, the other fits the host into a share. The framing can thus ask again whenever
// it needs to, instead of relying on a rectangle measured once.
void LevelManager::KeepHostsCornerClear() {
    Scene* puzzle = world().scenes().GetSceneByName(levelName);
    if (!puzzle) return;
    std::vector<PuzzleFraming::Overlay> hosts;
    for (PeekingHost* host : world().FindObjectsOfType<PeekingHost>(true)) {
        Ref<PeekingHost> ref(host);
        hosts.push_back({[ref](float share) {
                             // A host that has been destroyed covers nothing, so the framing gets
                             // an empty rectangle rather than a dangling pointer.
                             const PeekingHost* h = ref.get();
                             return h ? h->PeekOnScreen(share) : Rect2{};
                         },
                         [ref](float share) {
                             if (PeekingHost* h = ref.get()) h->FitInto(share);
                         }});
    }
    if (hosts.empty()) return;
    for (GameObject* root : puzzle->roots())
        for (PuzzleFraming* framing : root->GetComponentsInChildren<PuzzleFraming>(true))
            framing->KeepClearOf(hosts);
}

// Looks for either kind of view on the root and starts it with the same two callbacks: one for a
// touch of the puzzle, one for its completion. Returns whether at least one view was found. The
// view pointers kept here are what restart and coaching use later; the kind that is absent stays
// null and is skipped.
bool LevelManager::ConnectPuzzle(GameObject* root) {
    if (!root) return false;
    Ref<LevelManager> self(this);
    bool connected = false;
    if (auto* multi = root->GetComponent<MultiShapeLevelView>()) {
        multiShapeLevelView = multi;
        // The view lives in another scene and may report after this manager is gone, so the
        // callbacks go through a Ref.
        LevelInteractionHandler = [self] {
            if (LevelManager* m = self.get()) m->LevelInteraction();
        };
        LevelCompleteHandler = [self] {
            if (LevelManager* m = self.get()) m->LevelComplete();
        };
        multi->StartLevel(LevelInteractionHandler, LevelCompleteHandler);
        connected = true;
    }
    if (auto* single = root->GetComponent<LevelView>()) {
        levelView = single;
        LevelInteractionHandler = [self] {
            if (LevelManager* m = self.get()) m->LevelInteraction();
        };
        LevelCompleteHandler = [self] {
            if (LevelManager* m = self.get()) m->LevelComplete();
        };
        single->StartLevel(LevelInteractionHandler, LevelCompleteHandler);
        connected = true;
    }
    return connected;
}

// Also run on restart, so it first puts the arrow back to hidden and fully transparent, whatever a
// flash left behind.
void LevelManager::SetupGroundArrow() {
    SpriteBase* arrow = groundArrow.get();
    if (!arrow) return;
    arrow->gameObject().SetActive(false);
    Color c = arrow->color();
    c.a = 0;
    arrow->setColor(c);
    // Active only on the first level, and only while none of it is complete. It is still
    // transparent at this point; StartFlashingGroundArrow is what brings it in.
    if (levelData && GameData::IsLevelAllIncomplete(*levelData))
        arrow->gameObject().SetActive(GameData::levelIndex == 0);
}

// Plays the opening coaching of a fresh level. Levels with a combined line hear it after 0.25 s,
// with the visuals timed alongside, and the ground arrow follows 12 s later, about 12.25 s after
// the start. Other levels get just the next building line.
Routine LevelManager::PlayLevelStartVO() {
    if (!LevelFresh()) co_return;
    Ref<LevelManager> self(this);
    co_await Wait(0.25f);
    if (!self) co_return;
    Scaffolding* s = scaffolding.get();
    if (combinedHelpLine == ScaffoldingLine::NONE) {
        if (s) s->PlayNextBuilding();
        AddIdleTimeToShape(5);
        co_return;
    }
    if (s) s->PlayLine(combinedHelpLine);
    AddIdleTimeToShape(12);
    StartRoutine("ScaffoldingVisuals", ScaffoldingVisuals());
    co_await Wait(12);
    if (!self) co_return;
    StartFlashingGroundArrow();
}

// Timed against the combined line, from the moment that line starts. On level 1 the fold flashes
// after 7 s; levels 6 to 8 flash their preview shapes with a per-level value. Level 3 has a
// combined line but no visuals, so it falls to the default.
Routine LevelManager::ScaffoldingVisuals() {
    Ref<LevelManager> self(this);
    switch (GameData::levelIndex) {
        case 0:
            co_await Wait(7);
            if (!self) co_return;
            if (LevelView* v = levelView.get()) v->StartFlashingFold();
            break;
        case 5:
            if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->FlashPreviewShapes(5.5f);
            break;
        case 6:
        case 7:
            if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->FlashPreviewShapes(2);
            break;
        default:
            break;
    }
}

// Without stopping the routine, a fold could begin to flash up to 7 s after the line it
// illustrates was cut off.
void LevelManager::ScaffoldingCancelled() {
    StopRoutine("ScaffoldingVisuals");
    StopFlashGroundArrow();
}

// This is also how the clock resumes after help or a pause: HideHelp and UnPauseLevel leave the
// timer stopped, and it runs again at the next touch of the puzzle.
void LevelManager::LevelInteraction() {
    if (LevelTimer* t = timer.get()) t->UnPauseTimer();
}

// Started under a name so that RestartLevel can stop a completion still on its way.
void LevelManager::LevelComplete() { StartRoutine("ShowLevelComplete", ShowLevelComplete()); }

void LevelManager::SetHudButtons(bool on) {
    for (Button* b : {pauseButton.get(), helpButton.get()})
        if (b) on ? b->Enable() : b->Disable();
}

// Unlike PauseLevel it does not refuse while paused, so help can also be opened from the pause
// panel, which is then hidden and replaced as the current overlay.
void LevelManager::ShowHelp() {
    HelpOverlay* help = helpOverlay.get();
    if (!help) {
        // Without a help scene the overlay would dim and gate the puzzle with nothing to close it.
        log::Warning("LevelManager: no help to show for " + levelName);
        return;
    }
    if (leaving_) return;
    // Coaching in progress would otherwise talk over the first slide's line.
    if (Scaffolding* s = scaffolding.get()) s->StopPlaying();
    if (Fader* f = fader.get()) f->Dim();
    help->Show();
    if (PausedOverlay* p = pausedOverlay.get()) p->Hide();
    SetHudButtons(false);
    if (LevelTimer* t = timer.get()) t->PauseTimer();
    GameData::paused = true;
    currentOverlay = help;
}

// The first half takes the help away at once; the second gives buttons and input back 0.25 s
// later, while the panel has time to slide out. The puzzle stays gated in between.
Routine LevelManager::HideHelp() {
    Ref<LevelManager> self(this);
    // Cleared before the wait, so a back press during it is not taken as a request to close the
    // help again.
    currentOverlay.reset();
    if (Fader* f = fader.get()) f->UnDim();
    if (HelpOverlay* h = helpOverlay.get()) h->Hide();
    // The slides' lines are played through the coach, so hiding the overlay alone would leave the
    // current one talking.
    if (Scaffolding* s = scaffolding.get()) s->StopPlaying();
    co_await Wait(0.25f);
    if (!self || leaving_) co_return;
    SetHudButtons(true);
    GameData::paused = false;
}

void LevelManager::PauseLevel() {
    // Covers start-up, an overlay already open and a screen on its way out, all of which hold this
    // flag.
    if (GameData::paused) return;
    if (Scaffolding* s = scaffolding.get()) s->StopPlaying();
    if (Fader* f = fader.get()) f->Dim();
    if (PausedOverlay* p = pausedOverlay.get()) p->Show();
    SetHudButtons(false);
    if (LevelTimer* t = timer.get()) t->PauseTimer();
    GameData::paused = true;
    // Lets the back button close the panel instead of leaving the level.
    currentOverlay = pausedOverlay.get();
}

// Works like HideHelp: the panel goes at once, and control returns after 0.25 s unless the level
// is being left by then.
Routine LevelManager::UnPauseLevel() {
    Ref<LevelManager> self(this);
    currentOverlay.reset();
    if (Fader* f = fader.get()) f->UnDim();
    if (PausedOverlay* p = pausedOverlay.get()) p->Hide();
    co_await Wait(0.25f);
    if (!self || leaving_) co_return;
    SetHudButtons(true);
    GameData::paused = false;
}

// Returns false with nothing changed when the scene does not exist. Otherwise it closes the gate,
// puts the overlays away and starts the change of scene, so callers should do their own
// bookkeeping only on true.
bool LevelManager::LeaveFor(const std::string& scene) {
    // Until every screen of the game exists, a way out to one that does not is refused here, before the
    // overlays go and the input gate closes, so the child can carry on where they are.
    if (!world().scenes().HasScene(scene)) {
        log::Error("LevelManager: there is no scene \"" + scene + "\" to go to; staying in " + levelName);
        return false;
    }
    // Set first, so that a HideHelp, UnPauseLevel or RestartLevel still in its wait gives up
    // instead of enabling the buttons again.
    leaving_ = true;
    if (HelpOverlay* h = helpOverlay.get()) h->Hide();
    if (PausedOverlay* p = pausedOverlay.get()) p->Hide();
    if (CompleteOverlay* c = completeOverlay.get()) c->Hide();
    // The fader is given the scene name along with the fade; without a fader the scene is loaded
    // directly.
    if (Fader* f = fader.get())
        f->FadeOut(scene);
    else
        world().scenes().LoadScene(scene);
    GameData::paused = true;
    return true;
}

void LevelManager::ExitLevel() {
    // A second press while the screen fades out changes nothing.
    if (leaving_) return;
    // The flag is raised only once the exit is accepted. After a refusal the child is still in the
    // puzzle, and nothing has been returned from.
    if (LeaveFor("subLevelSelect")) GameData::returningFromLevel = true;
}

Routine LevelManager::RestartLevel() {
    // Once the screen is fading to another scene, a restart would give input back to a puzzle on its way out.
    if (leaving_) co_return;
    Ref<LevelManager> self(this);
    log::Info("RestartLevel 1 : " + TimeText(world().time().time));
    log::Info("RestartLevel 2 : " + TimeText(world().time().time));
    // The coaching of a shape finished just before, and the completion on its way, belong to the old try.
    StopRoutine("ShowLevelComplete");
    // These routines belong to the view, so they have to be stopped there; this manager's own
    // StopRoutine was used for the completion above.
    if (LevelView* v = levelView.get()) {
        v->StopRoutine("ShapeCompleted");
        v->StopFlashingFold();
    }
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->StopRoutine("ShapeCompleted");
    SetupGroundArrow();
    log::Info("RestartLevel 3 : " + TimeText(world().time().time));
    if (GameObject* p = completeParticles.get()) p->SetActive(false);
    if (Celebration* c = world().FindObjectOfType<Celebration>(true)) c->StopAll();
    log::Info("RestartLevel 4 : " + TimeText(world().time().time));
    if (Fader* f = fader.get()) f->UnDim();
    // Restart can come from more than one panel, so all three are put away without asking which is
    // open. Hiding the completion panel also silences its congratulation.
    if (HelpOverlay* h = helpOverlay.get()) h->Hide();
    if (PausedOverlay* p = pausedOverlay.get()) p->Hide();
    if (CompleteOverlay* c = completeOverlay.get()) c->Hide();
    currentOverlay.reset();
    log::Info("RestartLevel 5 : " + TimeText(world().time().time));
    // A LevelView resets within this call, whereas the multi-shape view needs a routine and
    // finishes over time.
    if (LevelView* v = levelView.get()) v->ResetLevel();
    // The view runs its own reset, so a puzzle unloaded during the wait takes the routine with it.
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->StartRoutine("ResetLevel", v->ResetLevel());
    log::Info("RestartLevel 6 : " + TimeText(world().time().time));
    // Replays the opening coaching, but only while the level still counts as fresh.
    StartRoutine("PlayLevelStartVO", PlayLevelStartVO());
    co_await Wait(0.25f);
    if (!self || leaving_) co_return;
    taughtFolding = taughtPanning = taughtBase = taughtMoreShapes = false;
    SetHudButtons(true);
    // Reset after the wait, so the quarter second of clearing up is not part of the new try. Input
    // opens last, once the clock is back at its start.
    if (LevelTimer* t = timer.get()) t->ResetTimer();
    GameData::paused = false;
}

void LevelManager::Update() {
    if (world().input().GetKeyDown(Key::Escape)) HandleDeviceBackButton();
}

// Closes the topmost thing first: an open help or pause panel, and only then the level itself. The
// fader can veto the press, and a level already being left ignores it.
void LevelManager::HandleDeviceBackButton() {
    if (Fader* f = fader.get(); f && !f->ShouldAllowBackButton()) return;
    if (leaving_) return;
    // The null check matters: with no overlay open and no help overlay found, both pointers would
    // be null and compare equal, and the press would try to close a help that is not there.
    Component* open = currentOverlay.get();
    if (open && open == static_cast<Component*>(helpOverlay.get()))
        StartRoutine("HideHelp", HideHelp());
    else if (open && open == static_cast<Component*>(pausedOverlay.get()))
        StartRoutine("UnPauseLevel", UnPauseLevel());
    else
        ExitLevel();
}

}  // namespace nf
