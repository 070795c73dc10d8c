// Set-up, reset, the first pick of a net and the timed moves between library, folding position and stack.
// Sections, in order: registration and the list lookups (IndexOf..., GetShapeView, GetStackedShapeView);
// set-up (StartLevel, SetupLevel, SetupLibrary, SetupPreview); reset (ResetLevel); the first pick and the
// moves between places (NetDoubleTap, SelectInitialNet, MoveShapeToFolding, MoveShapeToLibrary,
// MoveStackedShapeToLibrary, WaitForColliders, TransitionToFolding, TransitionToStacking, DoNotWarn).
// The per-frame input, the stack input, the stacking rules and the reminders have their own files (see
// the header).
#include "views/MultiShapeLevelView.h"

#include <string>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/SlicedSprite.h"
#include "common/tween/Tween.h"
#include "folding/LevelMessages.h"
#include "folding/Picking.h"
#include "views/Celebration.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/ViewLists.h"

namespace nf {

using views::At;
using views::IndexOf;

static const ComponentRegistration<MultiShapeLevelView> kMultiShapeLevelView(
    "MultiShapeLevelView", [](TypeBuilder<MultiShapeLevelView>& t) {
        using V = MultiShapeLevelView;
        t.Field("shapeViews", &V::shapeViews);
        t.Field("stackedShapeViews", &V::stackedShapeViews);
        t.Field("ignoreStackedShapeViews", &V::ignoreStackedShapeViews);
        t.Field("initialNets", &V::initialNets);
        t.Field("libraryNets", &V::libraryNets);
        t.Field("libraryShapes", &V::libraryShapes);
        t.Field("previewShapes", &V::previewShapes);
        t.Field("preview", &V::preview);
        t.Field("libraryButtonIndices", &V::libraryButtonIndices);
        t.Field("stackDoubleTapTime", &V::stackDoubleTapTime);
        t.Field("stackRotationSensitivity", &V::stackRotationSensitivity);
        // ResetLevel is a routine with a wait in it, so the message starts it under its own name
        // instead of calling it like the plain handlers.
        t.Message("ResetLevel", std::function<void(V&, const MessageArg&)>([](V& v, const MessageArg&) {
                      v.StartRoutine("ResetLevel", v.ResetLevel());
                  }));
        t.Message(LevelMessage::NetDoubleTap, &V::NetDoubleTap);
        t.Message("DoNotWarn", &V::DoNotWarn);
        t.Message("CancelFlashing", &V::CancelFlashing);
        t.Message("StopAllReminders", &V::StopAllReminders);
        t.Message("FlashPreviewShapes", &V::FlashPreviewShapes);
        t.Message("FlashBaseShape", &V::FlashBaseShape);
        t.Message("FlashWrongStackedShapes", &V::FlashWrongStackedShapes);
        t.Message("FlashUnfoldedShapes", &V::FlashUnfoldedShapes);
        t.Message("FlashWrongRotationShapes", &V::FlashWrongRotationShapes);
        t.Message("StartFlashingTopShape", &V::StartFlashingTopShape);
        t.Message("RemindToBuildCorrectShape", &V::RemindToBuildCorrectShape);
    });

namespace {
constexpr const char* kMoveEase = "easeInOutQuad";
constexpr int kSlotCount = 4;
constexpr int kPreviewLayer = 20;
// Everything that moves something between places; a reset stops them so that nothing arrives late.
constexpr const char* kMoveRoutines[] = {"SelectInitialNet",
                                         "MoveShapeToFolding",
                                         "MoveShapeToLibrary",
                                         "MoveShapeToStack",
                                         "TransitionToFolding",
                                         "TransitionToStacking",
                                         "MoveStackedShapeViewToComplete",
                                         "MoveStackedShapeViewToIncomplete"};
}  // namespace

void MultiShapeLevelView::Send(std::string_view message) { SendMessage(levelManager.get(), message); }

int MultiShapeLevelView::IndexOfShapeView(const ShapeView* v) const { return IndexOf(shapeViews, v); }
int MultiShapeLevelView::IndexOfStackedShapeView(const StackedShapeView* s) const {
    return IndexOf(stackedShapeViews, s);
}
int MultiShapeLevelView::IndexOnStack(const StackedShapeView* s) const { return IndexOf(shapesOnStack, s); }

// The lists are parallel: a stacked view at index 2 belongs to the shape view at index 2, whatever
// its place on the stack.
ShapeView* MultiShapeLevelView::GetShapeView(const StackedShapeView* s) const {
    return At(shapeViews, IndexOfStackedShapeView(s));
}

StackedShapeView* MultiShapeLevelView::GetStackedShapeView(const ShapeView* v) const {
    return At(stackedShapeViews, IndexOfShapeView(v));
}

void MultiShapeLevelView::StartLevel(std::function<void()> interactionCallback,
                                     std::function<void()> completeCallback) {
    _interactionCallback = std::move(interactionCallback);
    _completeCallback = std::move(completeCallback);
    SetupLevel();
    shouldStartLevel = true;
}

// Only the first call does anything. Broken scene data is logged and set-up goes on, so later code
// must still expect empty entries and lists of unequal length.
void MultiShapeLevelView::SetupLevel() {
    if (didSetup) return;
    const std::string where = "MultiShapeLevelView " + gameObject().path();
    rotationCenter = picking::TurnCenter(world());
    levelManager = world().FindWithTag("LevelManager");
    SetupLibrary();
    Transform* w = transform().Find("Work Area");
    Transform* s = transform().Find("The Stack");
    workArea = w ? &w->gameObject() : nullptr;
    theStack = s ? &s->gameObject() : nullptr;
    if (!theStack) log::Error(where + ": no child named \"The Stack\"");
    shapesOnStack.clear();

    std::size_t n = shapeViews.size();
    if (n > std::size_t(kSlotCount)) log::Error(where + ": more shapes than library slots");
    if (stackedShapeViews.size() != n || initialNets.size() != n || libraryNets.size() != n ||
        libraryShapes.size() != n)
        log::Error(where +
                   ": shapeViews, stackedShapeViews, initialNets, libraryNets and libraryShapes must "
                   "have the same length");
    for (std::size_t i = 0; i < shapeViews.size(); ++i)
        if (!shapeViews[i] || !At(stackedShapeViews, int(i)))
            log::Error(where + ": shape " + std::to_string(i) + " has no shape view or stacked view");
    // Only the slots of the puzzle's shapes are tested; the rest of the list may keep its defaults.
    for (std::size_t k = 0; k < n && k < libraryButtonIndices.size(); ++k)
        if (int index = libraryButtonIndices[k]; index < 1 || std::size_t(index) > n)
            log::Error(where + ": libraryButtonIndices names shape " + std::to_string(index) + " of " +
                       std::to_string(n) + " for slot " + std::to_string(k + 1));
    for (auto& ignored : ignoreStackedShapeViews)
        if (IndexOfStackedShapeView(ignored.get()) < 0)
            log::Error(where + ": an ignored stacked view is not in stackedShapeViews");

    // True when one stacked view is left after the distractors are taken away: with 3 stacked
    // views and 2 ignored, 3 equals 2 + 1.
    isSingleShapeStack = stackedShapeViews.size() == ignoreStackedShapeViews.size() + 1;
    // The shape views may not have started yet; their nets must exist before they are marked.
    for (auto& v : shapeViews)
        if (ShapeView* view = v.get()) view->setup();
    for (auto& ignored : ignoreStackedShapeViews) {
        StackedShapeView* sv = ignored.get();
        if (!sv) continue;
        sv->shouldIgnore = true;
        if (ShapeView* v = GetShapeView(sv)) v->Ignore();
    }
    SetupPreview();
    // The place markers are hidden, yet the moves and the reset go on reading their transforms, so
    // they must stay in the scene.
    for (auto* list : {&initialNets, &libraryNets, &libraryShapes})
        for (auto& node : *list)
            if (GameObject* g = node.get()) g->SetActive(false);
    didSetup = true;
    startFunctionCalled = true;
}

void MultiShapeLevelView::SetupLibrary() {
    GameObject* library = world().Find("Library");
    log::Debug(std::string("Library: ") + (library ? library->name() : "null"));
    // All four entries exist from the start, so index k stays slot k + 1 even when a slot is
    // missing or the library is not found.
    libraryButtons.assign(kSlotCount, nullptr);
    if (!library) {
        log::Error("MultiShapeLevelView " + gameObject().path() + ": no object named \"Library\"");
        return;
    }
    for (int k = 0; k < kSlotCount; ++k) {
        std::string name = "Slot" + std::to_string(k + 1);
        Transform* slot = library->transform().Find(name);
        SlicedSprite* sprite = slot ? slot->gameObject().GetComponent<SlicedSprite>() : nullptr;
        if (!sprite) {
            // A missing sprite is an error just for a slot the puzzle uses: with two shapes, Slot3
            // and Slot4 may be absent without a message.
            if (std::size_t(k) < shapeViews.size())
                log::Error("MultiShapeLevelView: no sliced sprite on " + library->path() + "/" + name);
            continue;
        }
        // A hit area only: the slot's picture is drawn by the library art.
        sprite->setEnabled(false);
        libraryButtons[std::size_t(k)] = sprite;
    }
}

void MultiShapeLevelView::SetupPreview() {
    if (GameObject* p = preview.get()) p->SetLayerRecursively(kPreviewLayer);
}

// Takes the puzzle back to the first pick. The hints and move routines are stopped before any pose
// or state is written, since one still waiting could wake later and overwrite it. The clean-up has
// no wait in it, so the state is already Transition when the routine first suspends.
Routine MultiShapeLevelView::ResetLevel() {
    CancelFlashing();
    StopAllReminders();
    for (const char* name : kMoveRoutines) StopRoutine(name);
    TweenManager& tweens = world().Service<TweenManager>();
    shapesOnStack.clear();
    for (auto& s : stackedShapeViews)
        if (StackedShapeView* sv = s.get()) {
            tweens.Stop(&sv->gameObject());
            sv->gameObject().SetActive(false);
        }
    activeShapeView.reset();
    stackJustTappedStackedShapeView.reset();
    stackRotatingStackedShapeView.reset();
    rotatingStack = false;
    lastDragDistance_ = -1;
    // Grey is chosen once for the whole puzzle: a single distractor is enough to pass true to
    // every shape, not just to the distractor.
    bool grey = !ignoreStackedShapeViews.empty();
    for (std::size_t i = 0; i < shapeViews.size(); ++i) {
        ShapeView* v = shapeViews[i].get();
        if (!v) continue;
        v->gameObject().SetActive(true);
        v->ResetShape(grey);
        if (GameObject* place = At(initialNets, int(i))) {
            v->transform().setPosition(place->transform().position());
            v->transform().setRotation(place->transform().rotation());
            v->transform().setLocalScale(place->transform().localScale());
        }
    }
    if (GameObject* stack = theStack.get()) {
        tweens.Stop(stack);
        Celebration::StopBounce(stack);
        Vec3 e = stack->transform().localEulerAngles();
        // Only the turn about Y is undone: angles of (10, 135, 0) become (10, 0, 0), which keeps
        // the stack's tilt.
        stack->transform().setLocalEulerAngles({e.x, 0, e.z});
        if (GameObject* p = preview.get()) {
            tweens.Stop(p);
            // The preview copies the stack's rotation after the stack is straightened; copied
            // earlier, the picture would keep the old turn.
            p->transform().setLocalRotation(stack->transform().localRotation());
        }
    }
    state = LevelStates::Transition;
    co_await Wait(0.25f);
    state = LevelStates::Initial;
}

void MultiShapeLevelView::NetDoubleTap() {
    if (!activeShapeView) return;
    StartRoutine("MoveShapeToLibrary", MoveShapeToLibrary(activeShapeView, false));
    // The routine holds its own Ref by value, so emptying the member here does not take the shape
    // from it.
    activeShapeView.reset();
}

Routine MultiShapeLevelView::SelectInitialNet(int index) {
    // The interaction callback fires with the first pick only; ResetLevel leaves the flag set, so
    // a pick after a restart does not fire it again.
    if (!started) {
        started = true;
        if (_interactionCallback) _interactionCallback();
    }
    // The moves are started together: with four nets and index 1, net 1 goes to the folding
    // position and nets 0, 2 and 3 to the library. An index outside the list would send them all
    // to the library.
    for (std::size_t i = 0; i < shapeViews.size(); ++i) {
        if (int(i) == index)
            StartRoutine("MoveShapeToFolding", MoveShapeToFolding(shapeViews[i], false));
        else
            StartRoutine("MoveShapeToLibrary", MoveShapeToLibrary(shapeViews[i], false));
    }
    state = LevelStates::Transition;
    // Half a second outlasts the 0.33 seconds of moveTime, so the picked net normally has its
    // callbacks set when folding opens.
    co_await Wait(0.5f);
    state = LevelStates::Folding;
}

// Brings a net to its original position and scale. With onUpdate a call makes one step and leaves
// the view in Transition; without it, the routine waits for the move and only then opens the net
// for folding, connects its callbacks and makes it the active one.
Routine MultiShapeLevelView::MoveShapeToFolding(Ref<ShapeView> shapeView, bool onUpdate) {
    ShapeView* v = shapeView.get();
    if (!v) co_return;
    GameObject* g = &v->gameObject();
    Vec3 target = v->originalPosition;
    Vec3 targetScale = v->originalScale;
    // Tested before the tweens start, so a view already in place gets no move tween and, after the
    // wait, no ShapeDropped message.
    bool moves = !PositionsEqual(v->transform().position(), target);
    bool scales = !PositionsEqual(v->transform().localScale(), targetScale);
    if (onUpdate) {
        if (moves) Tween::MoveUpdate(g, target, moveTime);
        if (scales) Tween::ScaleUpdate(g, targetScale, moveTime);
        v->SetState(ShapeViewState::Transition);
        co_return;
    }
    bool playDrop = moves;
    if (moves) Tween::MoveTo(g, target, moveTime).Easing(kMoveEase);
    if (scales) Tween::ScaleTo(g, targetScale, moveTime).Easing(kMoveEase);
    v->SetState(ShapeViewState::Transition);
    co_await Wait(moveTime);
    // The view may be destroyed during the wait, so the pointer from before it must not be used;
    // the Ref is asked again.
    v = shapeView.get();
    if (!v) co_return;
    if (playDrop) Send(LevelMessage::ShapeDropped);
    v->SetState(ShapeViewState::Folding);
    Ref<MultiShapeLevelView> self(this);
    // The shape view is handed these handlers, so they hold this view weakly and do nothing once
    // it is gone.
    ShapeCompleteCallbackHandler = [self] {
        if (MultiShapeLevelView* m = self.get()) m->ShapeCompleteCallback();
    };
    ShapeAboutToCompleteCallbackHandler = [self] {
        if (MultiShapeLevelView* m = self.get()) m->ShapeAboutToCompleteCallback();
    };
    v->SetCompleteCallback(ShapeCompleteCallbackHandler);
    v->SetAboutToCompleteCallback(ShapeAboutToCompleteCallbackHandler);
    // Set on arrival, not at the start of the move, so NetDoubleTap does not act on a net still on
    // its way here.
    activeShapeView = v;
    if (ShouldIgnoreShapeView(v)) StartReminder("RemindToBuildCorrectShape");
}

// Parks a net or finished shape at its library place. It is taken off the stack first, then the
// routine waits until its colliders are gone. Only the full move ends in the Library state; the
// onUpdate form returns after one step.
Routine MultiShapeLevelView::MoveShapeToLibrary(Ref<ShapeView> shapeView, bool onUpdate) {
    ShapeView* v = shapeView.get();
    if (!v) co_return;
    v->StopFlash();
    int i = IndexOfShapeView(v);
    RemoveShapeFromStack(GetStackedShapeView(v));
    v->SetState(ShapeViewState::Transition);
    log::Debug("WAIT!");
    co_await WaitForColliders(shapeView);
    v = shapeView.get();
    if (!v) co_return;
    // The same index names two places, one for the flat net and one for the folded shape, so the
    // choice is made at the time of the move, after the wait.
    GameObject* slot = At(v->IsFolded() ? libraryShapes : libraryNets, i);
    if (!slot) {
        log::Error("MultiShapeLevelView " + gameObject().path() + ": no library place for " +
                   v->gameObject().path());
        co_return;
    }
    GameObject* g = &v->gameObject();
    Vec3 target = slot->transform().position();
    Vec3 targetScale = slot->transform().localScale();
    bool moves = !PositionsEqual(v->transform().position(), target);
    bool scales = !PositionsEqual(v->transform().localScale(), targetScale);
    if (moves) Send(LevelMessage::PlayDockSound);
    if (onUpdate) {
        if (moves) Tween::MoveUpdate(g, target, moveTime);
        if (scales) Tween::ScaleUpdate(g, targetScale, moveTime);
        co_return;
    }
    if (moves) Tween::MoveTo(g, target, moveTime).Easing(kMoveEase);
    if (scales) Tween::ScaleTo(g, targetScale, moveTime).Easing(kMoveEase);
    co_await Wait(moveTime);
    if (ShapeView* arrived = shapeView.get()) arrived->SetState(ShapeViewState::Library);
}

void MultiShapeLevelView::MoveStackedShapeToLibrary(StackedShapeView* s, bool onUpdate) {
    if (!s) return;
    StopStackedShapeViewPulse(s);
    StartRoutine("MoveShapeToLibrary", MoveShapeToLibrary(GetShapeView(s), onUpdate));
}

// Polls once a frame. It returns at once when there are no colliders and also when the view is
// gone, so the caller must ask its Ref again afterwards.
Routine MultiShapeLevelView::WaitForColliders(Ref<ShapeView> shapeView) {
    for (;;) {
        ShapeView* v = shapeView.get();
        if (!v || !v->HasColliders()) co_return;
        log::Debug("WaitForColliders");
        co_await NextFrame();
    }
}

// Its name is in kMoveRoutines because a reset during the 0.3 seconds must stop it; otherwise
// Folding would replace the state the reset has set.
Routine MultiShapeLevelView::TransitionToFolding() {
    state = LevelStates::Transition;
    co_await Wait(0.3f);
    state = LevelStates::Folding;
}

// A reset stops this one for the same reason: Stacking arriving late would replace the Initial
// state.
Routine MultiShapeLevelView::TransitionToStacking() {
    state = LevelStates::Transition;
    co_await Wait(0.3f);
    state = LevelStates::Stacking;
}

// Silences nothing: it starts three reminder routines and three flashes with zero delay, each
// under a routine name of its own.
void MultiShapeLevelView::DoNotWarn() {
    log::Info("DO NOT WARN");
    StartRoutine("RemindAboutMoreShapes", RemindAboutMoreShapes());
    StartRoutine("RemindWrongShape", RemindWrongShape());
    StartRoutine("RemindRotate", RemindRotate());
    StartRoutine("FlashPreview", FlashPreview(0));
    StartRoutine("FlashBase", FlashBase(0));
    StartRoutine("FlashWrongStacked", FlashWrongStacked(0));
}

}  // namespace nf
