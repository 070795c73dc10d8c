/*
 * Runs a puzzle of one net from set-up through turning to the finishing glide, and back to a fresh
 * start. Set-up records the starting poses and ties the net's completion to ShowComplete; the
 * per-frame loop then turns the view and reports presses. Completion ends turning, schedules the
 * glide towards the complete node and calls back at once. A reset restores the recorded poses, so
 * it relies on set-up having run first. The small component at the end starts a building puzzle
 * with no callbacks.
 */
#include "views/LevelView.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/tween/Tween.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/Celebration.h"
#include "views/LevelManagerHooks.h"
#include "views/MultiShapeLevelView.h"

namespace nf {

static const ComponentRegistration<LevelView> kLevelView("LevelView", [](TypeBuilder<LevelView>& t) {
    t.Field("net", &LevelView::net);
    t.Field("complete", &LevelView::complete);
    t.Field("preview", &LevelView::preview);
    t.Message("ResetLevel", &LevelView::ResetLevel);
    t.Message("StartFlashingFold", &LevelView::StartFlashingFold);
    t.Message("StopFlashingFold", &LevelView::StopFlashingFold);
});

static const ComponentRegistration<LevelSetup> kLevelSetup("LevelSetup", [](TypeBuilder<LevelSetup>& t) {
    t.Field("levelView", &LevelSetup::levelView);
});

namespace {
// The glide begins 1.5 seconds after completion and lasts 1 second, so the net rests in its final
// pose about 2.5 seconds after it closes.
constexpr float kGlideDelay = 1.5f;
constexpr float kGlideSeconds = 1.0f;
constexpr const char* kEase = "easeInOutQuad";
constexpr float kRotatedDegrees = 10.0f;
constexpr int kPreviewLayer = 20;
}  // namespace

void LevelView::StartLevel(std::function<void()> interactionCallback,
                           std::function<void()> completeCallback) {
    _interactionCallback = std::move(interactionCallback);
    _completeCallback = std::move(completeCallback);
    SetupLevel();
}

void LevelView::SetupLevel() {
    // A second run would record a net already moved or turned as the starting pose that ResetLevel
    // restores.
    if (didSetup) return;
    center = picking::TurnCenter(world());
    levelManager = world().FindWithTag("LevelManager");
    startRotation = transform().localRotation();
    if (GameObject* library = world().Find("Library")) library->SetActive(false);
    if (GameObject* c = complete.get())
        c->SetActive(false);
    else
        log::Error("LevelView " + gameObject().path() + ": no complete node set");
    if (GameObject* p = preview.get()) p->SetLayerRecursively(kPreviewLayer);
    GameObject* n = net.get();
    shape = n ? n->GetComponentInChildren<Shape>(true) : nullptr;
    if (n) {
        // Position and rotation are kept in world terms but the scale as local; ResetLevel must
        // write them back through the matching setters.
        netStartPosition = n->transform().position();
        netStartRotation = n->transform().rotation();
        netStartScale = n->transform().localScale();
    }
    if (Shape* s = shape.get()) {
        // The shape keeps this callback, so it holds the view weakly; once the view is gone the
        // call does nothing.
        Ref<LevelView> self(this);
        s->completeCallback = [self] {
            if (LevelView* v = self.get()) v->ShowComplete();
        };
        s->Unfold();
        s->enable();
    } else {
        log::Error("LevelView " + gameObject().path() + ": no net (a Shape on or below the net node)");
    }
    didSetup = true;
    allowDragging = true;
}

void LevelView::Update() {
    if (GameData::paused || !didSetup) return;
    const Input& in = world().input();
    bool turnStarts = picking::TurnShouldStart(in);
    if (Pointer::Down(in) && _interactionCallback) _interactionCallback();
    if (turnStarts) StartViewDrag();
    if (Pointer::Up(in)) StopViewDrag();
    if (dragging && picking::TurnApplies(in))
        picking::FollowTurn(in, center, startMouseAngle, startAngle, transform());
    // This latches: a turn of 12 degrees sets it, and neither turning back to 0 nor ResetLevel
    // clears it.
    if (AngleBetween(transform().localRotation(), startRotation) > kRotatedDegrees) _hasRotated = true;
}

void LevelView::StartViewDrag() {
    if (allowDragging &&
        picking::BeginTurn(world().input(), center, transform(), startMouseAngle, startAngle))
        dragging = true;
    // The net lets go of the touch from the start of any turn gesture, near the centre or not.
    if (Shape* s = shape.get()) s->acceptInput = false;
}

void LevelView::StopViewDrag() {
    dragging = false;
    if (Shape* s = shape.get()) s->acceptInput = true;
}

void LevelView::ShowComplete() {
    if (LevelManagerHooks* hooks = FindLevelManagerHooks(levelManager.get()))
        StartRoutine("ShapeCompleted", hooks->ShapeCompleted(false, false, true));
    else
        log::Debug("ShapeCompleted: no level manager to coach the finished shape");
    // Ends a turn in progress, which would otherwise go on writing the view's rotation while the
    // tween below moves it.
    StopViewDrag();
    allowDragging = false;
    if (Shape* s = shape.get()) s->disable();
    GameObject* n = net.get();
    if (GameObject* c = complete.get(); n && c) {
        const Transform& target = c->transform();
        // The target's local pose can serve as the net's own because the two nodes stand side by
        // side under one parent.
        Tween::MoveTo(n, target.localPosition(), kGlideSeconds, Space::Self).Delay(kGlideDelay).Easing(kEase);
        Tween::RotateToEuler(n, target.localEulerAngles(), kGlideSeconds, Space::Self)
            .Delay(kGlideDelay)
            .Easing(kEase);
        Tween::ScaleTo(n, target.localScale(), kGlideSeconds).Delay(kGlideDelay).Easing(kEase);
    }
    Tween::RotateToEuler(&gameObject(), {0, 0, 0}, kGlideSeconds, Space::Self)
        .Delay(kGlideDelay)
        .Easing(kEase);
    // The shape hops as it closes; when its puzzle's party has begun already, that is its celebration.
    Celebration::Of(world()).CelebrateShape(GetCompleteNode());
    // Called while the glide is still waiting for its delay, so the listener must not take the net
    // to be in its final pose.
    if (_completeCallback) _completeCallback();
}

void LevelView::ResetLevel() {
    // A restart before the glide has run must not let it move the fresh net later.
    TweenManager& tweens = world().Service<TweenManager>();
    tweens.Stop(&gameObject());
    Celebration::StopBounce(GetCompleteNode());
    dragging = false;
    // The view turns back before the net's world pose is written; the other way round, a net below
    // the view would be carried off its start.
    transform().setLocalRotation(startRotation);
    if (GameObject* n = net.get()) {
        tweens.Stop(n);
        n->transform().setPosition(netStartPosition);
        n->transform().setRotation(netStartRotation);
        n->transform().setLocalScale(netStartScale);
    }
    if (Shape* s = shape.get()) {
        s->reset();
        s->enable();
    }
    allowDragging = true;
}

void LevelView::StartFlashingFold() {
    if (Shape* s = shape.get()) s->FlashPossibleFold();
}

void LevelView::StopFlashingFold() {
    if (Shape* s = shape.get()) s->StopFlashing();
}

GameObject* LevelView::GetCompleteNode() const {
    Shape* s = shape.get();
    return s ? &s->gameObject() : &gameObject();
}

Vec3 LevelView::GetCompletePosition() const {
    Shape* s = shape.get();
    return s ? s->transform().position() : transform().position();
}

void LevelSetup::Start() {
    // Null makes both callbacks empty, so the building view must test them before calling.
    if (MultiShapeLevelView* v = levelView.get())
        v->StartLevel(nullptr, nullptr);
    else
        log::Error("LevelSetup " + gameObject().path() + ": no levelView set");
}

}  // namespace nf
