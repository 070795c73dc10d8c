// The per-frame loop of a building puzzle: a pending reset, the input gate, the library slots, the first
// pick of a net, folding input, drags out of the library and the two-finger turn of the whole stack.
#include <cmath>
#include <limits>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/physics/Collider.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "common/tween/Tween.h"
#include "folding/LevelMessages.h"
#include "folding/Picking.h"
#include "progress/GameData.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/ViewLists.h"

namespace nf {

using views::At;
using views::ClampBetween;

namespace {
// A drag ends at its target when the dragged point is closer than this (world units, across the ground).
constexpr float kReleaseRadius = 7.0f;
// How high a dragged net floats above its folding position, and a shape above its slot.
constexpr float kLift = 1.0f;
// The level in which every finished shape turns to its building orientation while dragged.
constexpr int kTurnEveryShapeLevel = 2;
}  // namespace

// The order matters. The pending reset starts before the input gate, the slot test runs before the
// state step so that the step sees the slot of the same press, and the stack turn comes last so
// that a turn begun in the state step can be followed in the same frame.
void MultiShapeLevelView::Update() {
    // Both flags must be set. Clearing shouldStartLevel here makes one request start one reset.
    if (startFunctionCalled && shouldStartLevel) {
        StartRoutine("ResetLevel", ResetLevel());
        shouldStartLevel = false;
    }
    // Reminders are stopped on every gated frame, so one that was waiting when the pause began
    // does not resume afterwards.
    if (GameData::paused || state == LevelStates::Complete) {
        StopAllReminders();
        return;
    }
    const Input& in = world().input();
    if (Pointer::Down(in)) {
        if (_interactionCallback) _interactionCallback();
        LibrarySlotTest();
    }
    // The slot index lasts from press to release. A drag in progress does not need it, because
    // AddingStep works from addingShapeView.
    if (Pointer::Up(in)) libraryButtonIndex = -1;
    StateStep();
    StackTurnStep();
}

// Runs one step per frame. A state changed inside a step takes effect on the next frame.
// Transition has no step, so the pointer drives no state step while the move routines run; they
// set the next state themselves.
void MultiShapeLevelView::StateStep() {
    switch (state) {
        case LevelStates::Initial:
            InitialStep();
            break;
        case LevelStates::Folding:
            FoldingStep();
            break;
        case LevelStates::Adding:
            AddingStep();
            break;
        case LevelStates::Stacking:
            StackingStep();
            break;
        case LevelStates::Transition:
        case LevelStates::Editing:
        case LevelStates::Complete:
            break;
    }
}

// Finds the slot under the pointer by taking the pointer into each button's local space, so moved
// or scaled buttons need no special care. A press outside the slots leaves libraryButtonIndex
// alone, and if slots overlap the last match wins.
void MultiShapeLevelView::LibrarySlotTest() {
    Camera2D* camera = world().FindObjectOfType<Camera2D>();
    if (!camera) {
        log::Warning("MultiShapeLevelView " + gameObject().path() + ": no 2D camera for the library slots");
        return;
    }
    Vec3 point = camera->ScreenToWorld(Pointer::Position(world().input()), 0);
    for (std::size_t i = 0; i < shapeViews.size(); ++i) {
        SlicedSprite* button = At(libraryButtons, int(i));
        if (!button || i >= libraryButtonIndices.size()) continue;
        Vec3 local = button->transform().InverseTransformPoint(point);
        Vec2 size = button->dimensions();
        // The stored numbers count from 1: a 3 means shapeViews[2], and a 0 becomes -1, which the
        // test below rejects.
        int shape = libraryButtonIndices[i] - 1;
        // The rectangle starts at the button's local origin and leaves out its far edges: with a
        // width of 2, x = 0 hits and x = 2 does not.
        if (local.x >= 0 && local.x < size.x && local.y >= 0 && local.y < size.y && shape >= 0 &&
            std::size_t(shape) < shapeViews.size())
            libraryButtonIndex = shape;
    }
}

void MultiShapeLevelView::InitialStep() {
    if (!Pointer::Down(world().input())) return;
    RaycastHit hit;
    if (!picking::RaycastPointer(world(), hit)) return;
    for (std::size_t i = 0; i < shapeViews.size(); ++i) {
        ShapeView* v = shapeViews[i].get();
        // The ray may hit a collider on a child of the shape view, so the whole branch below the
        // view counts as a hit.
        if (v && picking::IsAtOrBelow(hit.gameObject, &v->gameObject())) {
            StartRoutine("SelectInitialNet", SelectInitialNet(int(i)));
            return;
        }
    }
}

// Input goes to the active net unless a slot is held; once that net is folded, a slot press cannot
// start a drag from here. With no active net, a slot press falls through to the drag code.
void MultiShapeLevelView::FoldingStep() {
    const Input& in = world().input();
    ShapeView* active = activeShapeView.get();
    if (libraryButtonIndex == -1 || (active && active->IsFolded())) {
        if (active) active->ParseInput();
        if (ShouldStartRotation()) StartStackRotation();
        return;
    }
    // The slot index stays set while the finger is down, so only the frame of the press may begin
    // a drag.
    if (!Pointer::Down(in)) return;
    ShapeView* v = At(shapeViews, libraryButtonIndex);
    if (v && v->GetState() == ShapeViewState::Library) {
        state = LevelStates::Adding;
        addingShapeView = v;
        // -1 means that no distance has been measured in this drag yet; AddingStep then judges a
        // release as infinitely far away.
        lastDragDistance_ = -1;
    }
}

// Follows one dragged shape per frame: it projects the pointer onto a plane through slot and
// target, clamps the point between the two, derives height and scale from the remaining distance,
// and on release leaves the outcome to FinishDrag.
void MultiShapeLevelView::AddingStep() {
    StopAllReminders();
    const Input& in = world().input();
    bool released = Pointer::Up(in);
    ShapeView* adding = addingShapeView.get();
    StackedShapeView* s = GetStackedShapeView(adding);
    int i = IndexOfShapeView(adding);
    bool folded = adding && adding->IsFolded();
    // Finished shapes and unfolded nets have separate slot lists, both indexed by shape view.
    GameObject* slot = At(folded ? libraryShapes : libraryNets, i);
    GameObject* stack = theStack.get();
    if (!adding || !s || !slot || !stack) {
        // Nothing sensible to drag (broken scene lists): give the press up.
        if (released) FinishDrag(folded, std::numeric_limits<float>::infinity());
        return;
    }
    Ray ray;
    LayerMask mask = 0;
    bool haveRay = picking::PointerRay(world(), ray, mask);

    Vec3 l = slot->transform().position();
    if (folded) {
        // Slot and stack both lie in this plane, so the projected point can reach either end of
        // the drag.
        Vec3 a = transform().TransformPoint({0, -1, stack->transform().position().z});
        addingPlane = Plane::FromPoints(a, l, stack->transform().position());
        // A full stack makes room: its top goes back, once, as the drag begins.
        if (!shapesOnStack.empty() && previewShapes.size() == shapesOnStack.size())
            MoveStackedShapeToLibrary(TopOfStack().get(), false);
    } else {
        addingPlane = Plane::FromPoints(transform().position(), l, adding->originalPosition);
    }

    float enter = 0;
    if (!haveRay || !addingPlane.Raycast(ray, enter)) {
        // A release whose ray misses the plane still ends the drag, judged where the finger last was.
        if (released)
            FinishDrag(folded,
                       lastDragDistance_ < 0 ? std::numeric_limits<float>::infinity() : lastDragDistance_);
        return;
    }
    Vec3 p = ray.GetPoint(enter);

    Vec3 target, dragged;
    float full = 0, drag = 0, ratio = 0, targetScale = 1;
    // Guards the division when slot and target coincide; the ratio is then 0, which counts as
    // arrived.
    auto ratioOf = [](float d, float f) { return f > 1e-6f ? d / f : 0.0f; };
    if (folded) {
        // Must follow the removal of the top shape above, since the height is summed over
        // shapesOnStack. It already contains this shape's originalPosition.y once, and the next
        // line adds it again, so the drag aims that much above the resting place.
        Vec3 stacked = FindStackedPosition(adding);
        float ty = stacked.y + adding->originalPosition.y;
        target = {stacked.x, ty, stacked.z};
        dragged = {ClampBetween(p.x, l.x, stacked.x), 0, ClampBetween(p.z, l.z, stacked.z)};
        full = glm::distance(l, target);
        drag = glm::distance(Vec3(dragged.x, ty, dragged.z), target);
        ratio = ratioOf(drag, full);
        // Blends the height by distance. With slot (10, 4, 0), target (0, 4, 0) and p.x = 5, full
        // is 10, drag is 5 and ratio is 0.5, so y = 0.5 * 4 + 0.5 * 5 = 4.5.
        dragged.y = (1 - ratio) * ty + ratio * (l.y + kLift);
        targetScale = s->transform().localScale().x;
    } else {
        target = adding->originalPosition;
        dragged = {ClampBetween(p.x, l.x, target.x), target.y + kLift, ClampBetween(p.z, l.z, target.z)};
        full = glm::distance(l, target);
        drag = glm::distance(Vec3(dragged.x, target.y, dragged.z), target);
        ratio = ratioOf(drag, full);
        targetScale = adding->originalScale.x;
    }
    // Kept for a later release whose ray misses the plane.
    lastDragDistance_ = drag;

    if (folded && ((shapesOnStack.empty() && s == At(stackedShapeViews, 0)) ||
                   GameData::levelIndex == kTurnEveryShapeLevel)) {
        // The stack's present yaw is added so that the shape agrees with a stack the child has
        // already turned.
        float stackYaw = stack->transform().localEulerAngles().y;
        adding->transform().setLocalRotation(s->GetCompleteRotation() * AngleAxis(stackYaw, {0, 1, 0}));
    }

    float slotScale = slot->transform().localScale().x;
    // Grows or shrinks from slot size to target size on the way. From 0.4 to 1 at a ratio of 0.25
    // this gives 0.4 + 0.75 * 0.6 = 0.85.
    float c = ClampBetween(slotScale + (1 - ratio) * (targetScale - slotScale), slotScale, targetScale);
    adding->transform().setLocalScale({c, c, c});

    if (released) {
        FinishDrag(folded, drag);
        return;
    }
    if (drag < kReleaseRadius) {
        // Shows the result before release: near the target the active shape makes way, and further
        // out it comes back. The flag is true during the drag and false in FinishDrag.
        if (activeShapeView) StartRoutine("MoveShapeToLibrary", MoveShapeToLibrary(activeShapeView, true));
        if (!folded) {
            // Loops over a copy because sending a shape back removes it from shapesOnStack.
            auto onStack = shapesOnStack;
            for (auto& x : onStack) MoveStackedShapeToLibrary(x.get(), false);
        }
    } else if (activeShapeView) {
        StartRoutine("MoveShapeToFolding", MoveShapeToFolding(activeShapeView, true));
    }
    Tween::MoveUpdate(&adding->gameObject(), dragged, moveTime * 0.5f);
}

// Decides the drop: below kReleaseRadius it is accepted, so 6.9 lands and 7.0 goes back. Infinity
// fails the comparison and therefore always sends the shape back.
void MultiShapeLevelView::FinishDrag(bool folded, float drag) {
    lastDragDistance_ = -1;
    if (drag < kReleaseRadius) {
        Send(LevelMessage::StopScaffolding);
        CancelFlashing();
        StartRoutine("MoveShapeToLibrary", MoveShapeToLibrary(activeShapeView, false));
        if (folded) {
            StartRoutine("MoveShapeToStack", MoveShapeToStack(addingShapeView));
        } else {
            auto onStack = shapesOnStack;
            for (auto& x : onStack) MoveStackedShapeToLibrary(x.get(), false);
            StartRoutine("MoveShapeToFolding", MoveShapeToFolding(addingShapeView, false));
            StartRoutine("TransitionToFolding", TransitionToFolding());
        }
        return;
    }
    StartRoutine("MoveShapeToLibrary", MoveShapeToLibrary(addingShapeView, false));
    // After a rejected drop the earlier active shape returns to the folding place; without one the
    // level goes on with stacking.
    if (activeShapeView) {
        StartRoutine("MoveShapeToFolding", MoveShapeToFolding(activeShapeView, false));
        StartRoutine("TransitionToFolding", TransitionToFolding());
    } else {
        StartRoutine("TransitionToStacking", TransitionToStacking());
    }
}

bool MultiShapeLevelView::ShouldStartRotation() const { return picking::TurnShouldStart(world().input()); }

bool MultiShapeLevelView::ShouldStopRotation() const { return Pointer::Up(world().input()); }

void MultiShapeLevelView::StartStackRotation() {
    GameObject* stack = theStack.get();
    if (!stack) return;
    // BeginTurn is given the start angles that StackTurnFollow passes on in later frames, so
    // following is enabled only when it reports success.
    if (picking::BeginTurn(world().input(), rotationCenter, stack->transform(), startMouseAngle, startAngle))
        rotatingStack = true;
}

void MultiShapeLevelView::StackTurnStep() {
    const Input& in = world().input();
    if (Pointer::Up(in)) {
        rotatingStack = false;
    } else if (rotatingStack && picking::TurnApplies(in)) {
        StackTurnFollow();
    }
}

void MultiShapeLevelView::StackTurnFollow() {
    GameObject* stack = theStack.get();
    if (!stack) return;
    picking::FollowTurn(world().input(), rotationCenter, startMouseAngle, startAngle, stack->transform());
    // The preview copies the stack's rotation so that both show the building from the same side.
    if (GameObject* p = preview.get()) p->transform().setLocalRotation(stack->transform().localRotation());
}

}  // namespace nf
