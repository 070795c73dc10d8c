// The level manager's answers to what the nets and views report: sounds, coaching lines and hints; the
// ground arrow of the first level; the completion jingle, confetti and hop.
#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/sprite/Sprite.h"
#include "common/tween/Tween.h"
#include "folding/Shape.h"
#include "level/LevelManager.h"
#include "level/Scaffolding.h"
#include "progress/GameData.h"
#include "views/Celebration.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"

namespace nf {

namespace {
// Shared by the start and the stop of the flash, since the tween is found again only by this name.
constexpr const char* kArrowFlash = "groundArrowFlash";
}

// A clip left unset in the scene is simply silent, so the callers need not test for it.
void LevelManager::Play(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    if (AudioSource* source = GetComponent<AudioSource>()) {
        log::Debug("LevelManager plays " + clip->name);
        source->PlayOneShot(clip);
    } else
        log::Warning("LevelManager " + gameObject().path() + ": no audio source for the sound effects");
}

// PlayLine stops the line before it, so the latest message wins and nothing is queued.
void LevelManager::Line(ScaffoldingLine line) {
    if (Scaffolding* s = scaffolding.get()) s->PlayLine(line);
}

void LevelManager::CancelFlashing() {
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->CancelFlashing();
}

void LevelManager::NetDoubleTap() {
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) v->NetDoubleTap();
}

void LevelManager::FoldFolded() { Play(foldedClip); }
void LevelManager::FoldUnfolded() { Play(unfoldedClip); }
void LevelManager::ShapeDropped() { Play(dropClip); }
void LevelManager::PlaySnapSound() { Play(snapClip); }
void LevelManager::WrongAction() { Play(wrongClip); }

// The flag holds for half a second after a sound: calls at 0, 0.2 and 0.6 s give sounds at 0 and
// 0.6 s. Ignored calls do not lengthen that time.
Routine LevelManager::PlayDockSound() {
    // Several shapes docking together make one sound.
    if (justPlayedDock) co_return;
    Ref<LevelManager> self(this);
    Play(dockClip);
    justPlayedDock = true;
    co_await Wait(0.5f);
    if (self) justPlayedDock = false;
}

// This sets taughtFolding without testing it, so the hint is spoken again on each call, unlike the
// panning hint below.
void LevelManager::NoFoldForAwhile() {
    if (!levelView && !multiShapeLevelView) return;
    taughtFolding = true;
    Line(ScaffoldingLine::DragUpTheSides);
    CancelFlashing();
}

void LevelManager::NoFoldForLongTime() {
    // The view test comes before the flag is set, so a call made while there is no view does not
    // use up the single hint.
    if (taughtPanning || (!levelView && !multiShapeLevelView)) return;
    taughtPanning = true;
    Line(ScaffoldingLine::SwipeTheGround);
    CancelFlashing();
}

// Only notes the attempt; no sound or line answers it here.
void LevelManager::TryToFoldBase() { taughtBase = true; }

void LevelManager::MoreShapesToFold() {
    if (taughtMoreShapes) return;
    taughtMoreShapes = true;
    Line(ScaffoldingLine::DontForgetYouHaveOtherShapes);
    CancelFlashing();
}

void LevelManager::RotateTop() {
    Line(ScaffoldingLine::StackingYouGotIt);
    CancelFlashing();
}

void LevelManager::SecondShapeSnapped() {
    Line(ScaffoldingLine::StackingThatsIt);
    CancelFlashing();
}

void LevelManager::RotateLast() {
    // Index 3 is the fourth level; elsewhere the message is ignored.
    if (GameData::levelIndex != 3 || !LevelFresh()) return;
    Line(ScaffoldingLine::DragTheTopShape);
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) {
        v->CancelFlashing();
        v->StartFlashingTopShape();
    }
}

void LevelManager::WrongShapeOnStack() {
    Line(ScaffoldingLine::ThisShapeIsntInThePicture);
    CancelFlashing();
}

void LevelManager::HowToRotate() {
    Line(ScaffoldingLine::StackingToRotate);
    CancelFlashing();
}

// The first wrong stack gets the line that mentions the double tap and flashes the wrong shapes;
// later ones get the shorter line. The flag lives in GameData rather than in this component, so a
// new level scene does not start the lesson again.
void LevelManager::IncorrectlyStacked() {
    MultiShapeLevelView* v = multiShapeLevelView.get();
    if (!v) return;  // only the building view sends it
    // Cancelling has to come first, or it would also end the flashes started below.
    v->CancelFlashing();
    v->FlashPreviewShapes(1);
    if (GameData::learnedDoubleTap) {
        Line(ScaffoldingLine::DoesThatMatchThePicture);
    } else {
        Line(ScaffoldingLine::DoesThatMatchThePictureDoubleTap);
        v->FlashWrongStackedShapes(5.6f);
        GameData::learnedDoubleTap = true;
    }
}

void LevelManager::PlayBuildingCompleteSound() {
    // The building hops under a shower of confetti: the level's complete particles are the celebration's
    // building confetti, placed and switched on below as they always are.
    GameObject* finished = nullptr;
    if (LevelView* v = levelView.get()) finished = v->GetCompleteNode();
    // When both views are set the building view wins, because it is asked second; the position
    // below follows the same order.
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) finished = v->GetCompleteNode();
    if (finished) Celebration::Of(world()).CelebrateBuilding(finished);
    if (GameObject* particles = completeParticles.get()) {
        Vec3 at = particles->transform().position();
        if (LevelView* v = levelView.get()) at = v->GetCompletePosition();
        if (MultiShapeLevelView* v = multiShapeLevelView.get()) at = v->GetCompletePosition();
        // The confetti is moved 2 units along z from the finished building, and placed before it
        // is switched on. With no view, the offset is added to its own position.
        at.z += 2;
        particles->transform().setPosition(at);
        particles->SetActive(true);
    }
    // Only a first completion of the last unfinished sub-level finishes the whole level; the result is
    // recorded later, so the current one still reads as unfinished here.
    bool finishesLevel = levelData != nullptr;
    if (levelData) {
        for (int i = 0; i < GameData::kSubLevelCount; ++i) {
            bool done = levelData->sublevels[std::size_t(i)].completed;
            // The current puzzle must still be open and the others done. If there were four and
            // the child had just finished index 2, done flags of yes, yes, no, yes give the
            // whole-level jingle; a replay, where index 2 already reads yes, gives the ordinary
            // one.
            if (i == GameData::subLevelIndex ? done : !done) finishesLevel = false;
        }
    }
    const auto& jingle = finishesLevel ? allBuildingCompleteClip : buildingCompleteClip;
    // One jingle at a time: asked again while it sounds, it is not started on top of itself.
    if (Celebration::IsSounding(world(), jingle))
        log::Debug("LevelManager: " + jingle->name + " is still playing");
    else
        Play(jingle);
}

void LevelManager::PlayHelpVO(ScaffoldingLine line) {
    Line(line);
    CancelFlashing();
}

void LevelManager::StopScaffolding() {
    if (Scaffolding* s = scaffolding.get()) s->StopPlaying();
}

// The alpha runs from 0 to 1 in half a second and back again, until StopFlashGroundArrow ends the
// tween. A missing or hidden arrow leaves flashing false, so a later stop does nothing. OnUpdate
// takes the method's name as text, so renaming UpdateGroundArrow means changing the string as
// well.
void LevelManager::StartFlashingGroundArrow() {
    SpriteBase* arrow = groundArrow.get();
    if (!arrow || !arrow->gameObject().activeSelf()) return;
    flashing = true;
    Tween::Value(&gameObject(), 0, 1, 0.5f)
        .Name(kArrowFlash)
        .Loop(LoopType::PingPong)
        .Easing("easeInOutQuad")
        .OnUpdate("UpdateGroundArrow");
}

void LevelManager::UpdateGroundArrow(float alpha) {
    if (SpriteBase* arrow = groundArrow.get()) {
        Color c = arrow->color();
        c.a = alpha;
        arrow->setColor(c);
    }
    // Each step of the flash also looks whether the child has turned the view, so the flash ends
    // itself without a message from the view.
    CheckForArrow();
}

void LevelManager::CheckForArrow() {
    if (LevelView* v = levelView.get(); v && v->HasRotated()) StopFlashGroundArrow();
}

void LevelManager::StopFlashGroundArrow() {
    if (!flashing) return;
    flashing = false;
    world().Service<TweenManager>().StopByName(kArrowFlash);
    float from = groundArrow ? groundArrow->color().a : 0.0f;
    Tween::Value(&gameObject(), from, 0, 0.25f).Easing("easeInOutQuad").OnUpdate("UpdateGroundArrowStop");
}

// The fade has its own update method, which leaves out the rotation check that the flash needs.
void LevelManager::UpdateGroundArrowStop(float alpha) {
    if (SpriteBase* arrow = groundArrow.get()) {
        Color c = arrow->color();
        c.a = alpha;
        arrow->setColor(c);
    }
}

// The time goes to every shape below the current view, the building view taking precedence; with
// no view nothing happens.
void LevelManager::AddIdleTimeToShape(float time) {
    GameObject* below = nullptr;
    if (LevelView* v = levelView.get()) below = &v->gameObject();
    if (MultiShapeLevelView* v = multiShapeLevelView.get()) below = &v->gameObject();
    if (!below) return;
    for (Shape* s : below->GetComponentsInChildren<Shape>()) s->AddIdleTime(time);
}

// Switches the arrow's object off, after which StartFlashingGroundArrow refuses to start.
void LevelManager::HideGroundArrow() {
    if (SpriteBase* arrow = groundArrow.get()) arrow->gameObject().SetActive(false);
}

}  // namespace nf
