// The stacking rules of a building puzzle: carrying a finished shape onto the stack, swapping in its
// stacked view, judging it against the building order and orientation, and finishing the puzzle.
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/tween/Tween.h"
#include "folding/LevelMessages.h"
#include "folding/Shape.h"
#include "folding/ShapeSettings.h"
#include "progress/GameData.h"
#include "views/LevelManagerHooks.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/StackingRules.h"
#include "views/ViewLists.h"

namespace nf {

using views::At;
using views::IndexOf;

namespace {
constexpr const char* kEase = "easeInOutQuad";
constexpr float kTurnSeconds = 1.0f;
// The final turn starts after this pause and lasts kTurnSeconds, so it ends 2.5 seconds after the
// building is finished.
constexpr float kCompleteTurnDelay = 1.5f;
// In the eighth level the second shape the child folds is not the one that gets the second-shape
// coaching: the third one is.
constexpr int kThirdShapeCoachingLevel = 7;
// The drag code has a constant of the same name and value; both must change together, or a shape
// would turn in only one of the two cases.
constexpr int kTurnEveryShapeLevel = 2;

// Tweens a node's local yaw back to 0, its other angles as they are now.
void TurnYawToZero(GameObject* node, float delay) {
    if (!node) return;
    Vec3 e = node->transform().localEulerAngles();
    Tween::RotateToEuler(node, {e.x, 0, e.z}, kTurnSeconds, Space::Self).Delay(delay).Easing(kEase);
}
}  // namespace

bool MultiShapeLevelView::IsDistractor(const StackedShapeView* s) const {
    return s && IndexOf(ignoreStackedShapeViews, s) >= 0;
}

// Counts the shapes that belong to the building: five stacked views with two ignored ones leave
// three. This holds only while each ignored view is listed once and is also in stackedShapeViews.
int MultiShapeLevelView::NeededShapeCount() const {
    return int(stackedShapeViews.size()) - int(ignoreStackedShapeViews.size());
}

// The list runs from bottom to top, so the last element is the top. An empty stack gives an empty
// reference.
Ref<StackedShapeView> MultiShapeLevelView::TopOfStack() const {
    return shapesOnStack.empty() ? Ref<StackedShapeView>() : shapesOnStack.back();
}

// A shape view is judged through its stacked view. IsDistractor is false for null, so a shape
// without a stacked view counts as needed.
bool MultiShapeLevelView::ShouldIgnoreShapeView(const ShapeView* v) const {
    return IsDistractor(GetStackedShapeView(v));
}

bool MultiShapeLevelView::WorkingOnCorrectShape() const {
    return activeShapeView && !ShouldIgnoreShapeView(activeShapeView.get());
}

bool MultiShapeLevelView::NeededShapesUnfolded() const {
    for (auto& r : shapeViews)
        if (ShapeView* v = r.get(); v && !ShouldIgnoreShapeView(v) && !v->IsFolded()) return true;
    return false;
}

int MultiShapeLevelView::GetNumCompleteShapes() const {
    int n = 0;
    for (auto& r : shapeViews)
        if (ShapeView* v = r.get(); v && v->IsFolded() && !ShouldIgnoreShapeView(v)) ++n;
    return n;
}

void MultiShapeLevelView::StartShapeCompleted(bool base, bool secondShape, bool levelComplete) {
    if (LevelManagerHooks* hooks = FindLevelManagerHooks(levelManager.get()))
        StartRoutine("ShapeCompleted", hooks->ShapeCompleted(base, secondShape, levelComplete));
    else
        log::Debug("ShapeCompleted: no level manager to coach the finished shape");
}

// Runs before the shape moves: it picks the coaching for the shape being finished and, where the
// level calls for it, starts the turn to the building orientation.
void MultiShapeLevelView::ShapeAboutToCompleteCallback() {
    ShapeView* active = activeShapeView.get();
    if (!active) return;
    StackedShapeView* s = GetStackedShapeView(active);
    int idx = IndexOfStackedShapeView(s);
    int n = GetNumCompleteShapes();
    int level = GameData::levelIndex;
    if (ShouldIgnoreShapeView(active)) {
        Send(LevelMessage::WrongAction);
    } else {
        // In most levels n = 1 marks the second shape. At levelIndex 7, n = 1 gives false and n =
        // 2 gives true.
        bool second = level == kThirdShapeCoachingLevel ? n == 2 : n == 1;
        StartShapeCompleted(idx == 0, second, previewShapes.size() == 1);
    }
    // The same condition as in AddingStep, so a shape folded in place and a shape dragged from the
    // library get the same orientation.
    if (s && ((shapesOnStack.empty() && idx == 0) || level == kTurnEveryShapeLevel)) {
        Tween::RotateToEuler(&active->gameObject(), QuatToEuler(s->GetCompleteRotation()), kTurnSeconds,
                             Space::Self)
            .Easing(kEase);
        // The base shape sets the direction of the building, so stack and preview give up any yaw
        // from earlier turns.
        if (idx == 0) {
            TurnYawToZero(theStack.get(), 0);
            TurnYawToZero(preview.get(), 0);
        }
    }
}

void MultiShapeLevelView::ShapeCompleteCallback() {
    StartRoutine("MoveShapeToStack", MoveShapeToStack(activeShapeView));
    // StartReminder replaces a waiting reminder, and this one is started only while a needed shape
    // is still unfolded.
    if (NeededShapesUnfolded()) StartReminder("RemindAboutMoreShapes");
}

// Tweens the shape view to its place, waits just as long, then lets AddShapeToStack swap in the
// stacked view. The Transition state keeps the state step idle in between.
Routine MultiShapeLevelView::MoveShapeToStack(Ref<ShapeView> shapeView) {
    ShapeView* v = shapeView.get();
    if (!v) co_return;
    StackedShapeView* s = GetStackedShapeView(v);
    if (!s) {
        log::Error("MultiShapeLevelView " + gameObject().path() + ": no stacked view for " +
                   v->gameObject().path());
        co_return;
    }
    // The next shape in order flies straight to its place in the building, wherever the shape view's
    // own parent is; any other shape lands on top of the pile.
    Vec3 target;
    if (IsNextStackedShape(s)) {
        const Transform* parent = s->transform().parent();
        // The original position is relative to the stacked view's parent, while the shape view has
        // another parent, so the target is converted to world space.
        target = parent ? parent->TransformPoint(s->GetOriginalPosition()) : s->GetOriginalPosition();
    } else {
        target = FindStackedPosition(v);
    }
    Vec3 targetScale = s->transform().localScale();
    GameObject* g = &v->gameObject();
    // Taken before the tween starts: a shape that is already at its target makes no drop sound.
    bool playDrop = !PositionsEqual(v->transform().position(), target);
    Tween::MoveTo(g, target, moveTime).Easing(kEase);
    Tween::ScaleTo(g, targetScale, moveTime).Easing(kEase);
    state = LevelStates::Transition;
    v->SetState(ShapeViewState::Transition);
    co_await Wait(moveTime);
    // The view may have been destroyed during the wait, so the pointer is fetched again from the
    // reference.
    v = shapeView.get();
    if (!v) co_return;
    if (playDrop) Send(LevelMessage::ShapeDropped);
    AddShapeToStack(v);
    // Whatever stood at the folding position has gone to the library meanwhile (or was this shape).
    if (ShapeView* active = activeShapeView.get();
        !active || active == v || active->GetState() != ShapeViewState::Folding)
        activeShapeView.reset();
}

void MultiShapeLevelView::AddShapeToStack(ShapeView* v) {
    if (!v) return;
    v->SetState(ShapeViewState::Stacking);
    StackedShapeView* s = GetStackedShapeView(v);
    if (!s) return;
    // The shape must be in the list before the order checks below, which look it up there. The
    // test keeps a shape from being listed twice.
    if (IndexOnStack(s) < 0) shapesOnStack.emplace_back(s);
    s->gameObject().SetActive(true);
    // Taking over the shape view's pose lets the stacked view appear exactly where the shape was,
    // without a jump.
    s->transform().setRotation(v->transform().rotation());
    s->transform().setPosition(v->transform().position());
    if (Shape* net = s->gameObject().GetComponentInChildren<Shape>()) net->enableColliders();
    StopStackedShapeViewPulse(s);
    if (IsStackedInOrder(s)) s->SnapRotation();
    DropStackedShapeView(s);
}

// Translates the pile into building indices, bottom first: the base with the third shape on it
// gives {0, 2}. A dead reference becomes -1 and is not skipped, so positions still match
// shapesOnStack.
std::vector<int> MultiShapeLevelView::StackByBuildingIndex() const {
    std::vector<int> out;
    out.reserve(shapesOnStack.size());
    for (auto& r : shapesOnStack) out.push_back(r.get() ? IndexOfStackedShapeView(r.get()) : -1);
    return out;
}

bool MultiShapeLevelView::IsStackedInOrder(const StackedShapeView* s) const {
    return s && stacking::IsInOrder(StackByBuildingIndex(), IndexOnStack(s));
}

bool MultiShapeLevelView::IsNextStackedShape(const StackedShapeView* s) const {
    return s && stacking::IsNext(StackByBuildingIndex(), IndexOfStackedShapeView(s));
}

// Treats originalPosition.y as half a shape's height. Above two shapes with 1 and 1.5, a shape
// with 0.5 lands at 2 + 3 + 0.5 = 5.5 in stack space, which is then converted to world space.
Vec3 MultiShapeLevelView::FindStackedPosition(const ShapeView* v) const {
    float h = 0;
    for (auto& r : shapesOnStack) {
        ShapeView* other = GetShapeView(r.get());
        // The shape itself is skipped, so the result is the same before and after it joins the
        // stack.
        if (!other || other == v) continue;
        h += 2 * other->originalPosition.y;
    }
    if (v) h += v->originalPosition.y;
    GameObject* stack = theStack.get();
    return stack ? stack->transform().TransformPoint({0, h, 0}) : Vec3(0, h, 0);
}

// Settles a shape just added to the stack. In order, it moves to its building place, with turning
// help if it could not snap; out of order, it rests on top of the pile.
void MultiShapeLevelView::DropStackedShapeView(StackedShapeView* s) {
    if (!s) return;
    // A tween still running on the stacked view would compete with the move started below.
    world().Service<TweenManager>().Stop(&s->gameObject());
    StopStackedShapeViewPulse(s);
    state = LevelStates::Transition;
    if (IsStackedInOrder(s)) {
        StartRoutine("MoveStackedShapeViewToComplete", MoveStackedShapeViewToComplete(s));
        if (!s->CouldSnap()) {
            std::string_view turn = stacking::TurnMessage(NeededShapeCount(), IndexOfStackedShapeView(s));
            // There may be no message for this shape; the rotate reminder starts all the same.
            if (!turn.empty()) Send(turn);
            if (turn == LevelMessage::RotateTop) FlashPreviewShapes(5.0f);
            StartReminder("RemindRotate");
        }
    } else {
        StartRoutine("MoveStackedShapeViewToIncomplete", MoveStackedShapeViewToIncomplete(s));
    }
    // Comes last on purpose: starting a reminder ends the one before it, so for a distractor the
    // wrong-shape reminder wins.
    if (IsDistractor(s)) StartReminder("RemindWrongShape");
}

Routine MultiShapeLevelView::MoveStackedShapeViewToComplete(Ref<StackedShapeView> stackedShapeView) {
    StackedShapeView* s = stackedShapeView.get();
    if (!s) co_return;
    // Moves in local space, because the original position is relative to the parent; the
    // incomplete case below uses a world position.
    Tween::MoveTo(&s->gameObject(), s->GetOriginalPosition(), moveTime, Space::Self).Easing(kEase);
    StopStackedShapeViewPulse(s);
    state = LevelStates::Transition;
    co_await Wait(moveTime);
    // Back in Stacking, the next StackingStep checks whether this shape finished the building.
    state = LevelStates::Stacking;
}

Routine MultiShapeLevelView::MoveStackedShapeViewToIncomplete(Ref<StackedShapeView> stackedShapeView) {
    StackedShapeView* s = stackedShapeView.get();
    if (!s) co_return;
    Tween::MoveTo(&s->gameObject(), FindStackedPosition(GetShapeView(s)), moveTime).Easing(kEase);
    StopStackedShapeViewPulse(s);
    state = LevelStates::Transition;
    co_await Wait(moveTime);
    // A single shape on the stack gets no message, even when it is not the right base.
    if (shapesOnStack.size() >= 2) Send(LevelMessage::IncorrectlyStacked);
    state = LevelStates::Stacking;
}

// The reverse of AddShapeToStack: the shape view takes over the pose, then the stacked view is
// hidden. Erasing moves the shapes above down by one index, so callers must loop over a copy or
// stay at the same index.
void MultiShapeLevelView::RemoveShapeFromStack(StackedShapeView* s) {
    int k = IndexOnStack(s);
    if (k < 0) return;
    ShapeView* v = GetShapeView(s);
    if (v) {
        v->transform().setRotation(s->transform().rotation());
        v->transform().setPosition(s->transform().position());
    }
    s->gameObject().SetActive(false);
    if (v) v->SetState(ShapeViewState::Transition);
    shapesOnStack.erase(shapesOnStack.begin() + k);
}

// A single-shape level asks only for the right shape and ignores its orientation, which
// ShowComplete corrects afterwards. Otherwise order, distractors and orientation are judged
// together.
bool MultiShapeLevelView::StackIsComplete() const {
    if (isSingleShapeStack)
        return shapesOnStack.size() == 1 && shapesOnStack[0].get() &&
               shapesOnStack[0].get() == At(stackedShapeViews, 0);
    std::vector<bool> distractor, turnedRight;
    for (auto& r : stackedShapeViews) {
        StackedShapeView* s = r.get();
        // Both lists follow the indices of stackedShapeViews, so a null entry still adds a value
        // to each.
        distractor.push_back(IsDistractor(s));
        turnedRight.push_back(s && s->IsComplete());
    }
    return stacking::IsComplete(StackByBuildingIndex(), distractor, turnedRight);
}

// The completion callback runs while the old state is still set. Once the state is Complete,
// Update stops all input steps, and only the closing turns started here remain.
void MultiShapeLevelView::ShowComplete() {
    if (previewShapes.size() > 1) Send(LevelMessage::PlayBuildingCompleteSound);
    if (_completeCallback) _completeCallback();
    // Has to come before the state change is relied on: new flashes are refused once Complete, but
    // waiting ones must be stopped by name.
    CancelFlashing();
    StopAllReminders();
    rotatingStack = false;
    state = LevelStates::Complete;
    TurnYawToZero(theStack.get(), kCompleteTurnDelay);
    TurnYawToZero(preview.get(), kCompleteTurnDelay);
    if (isSingleShapeStack)
        if (StackedShapeView* s = At(stackedShapeViews, 0))
            Tween::RotateToEuler(&s->gameObject(), QuatToEuler(s->GetCompleteRotation()), kTurnSeconds,
                                 Space::Self)
                .Delay(kCompleteTurnDelay)
                .Easing(kEase);
}

// Never returns null: it falls back from the single net to the stack, and from there to this
// view's own object. GetCompletePosition follows the same order, so node and position agree.
GameObject* MultiShapeLevelView::GetCompleteNode() const {
    if (isSingleShapeStack) {
        ShapeView* v = At(shapeViews, 0);
        if (Shape* net = v ? v->gameObject().GetComponentInChildren<Shape>(true) : nullptr)
            return &net->gameObject();
    }
    GameObject* stack = theStack.get();
    return stack ? stack : &gameObject();
}

Vec3 MultiShapeLevelView::GetCompletePosition() const {
    if (isSingleShapeStack) {
        ShapeView* v = At(shapeViews, 0);
        Shape* net = v ? v->gameObject().GetComponentInChildren<Shape>(true) : nullptr;
        if (net) return net->transform().position();
    }
    GameObject* stack = theStack.get();
    return stack ? stack->transform().position() : transform().position();
}

void MultiShapeLevelView::StopStackedShapeViewPulse(StackedShapeView* s) {
    if (!s) return;
    Shape* net = s->gameObject().GetComponentInChildren<Shape>(true);
    if (!net) return;
    // A colour tween of zero length puts the net back to its regular colour.
    Tween::ColorTo(&s->gameObject(), ShapeSettings::ColorOf(net->shapeColor), 0).Easing(kEase);
}

}  // namespace nf
