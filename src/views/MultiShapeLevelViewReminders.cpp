// Help for a child who hesitates or goes wrong: reminders that wait 15 seconds and then ask the level
// manager for a coaching line and flash the shapes concerned, and flash requests with a delay. At most one
// reminder waits at a time.
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "folding/LevelMessages.h"
#include "folding/Shape.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/ViewLists.h"

namespace nf {

using views::At;

namespace {
constexpr float kReminderSeconds = 15.0f;
// These are also the routine names under which StartReminder starts the waits. A new reminder
// needs an entry here as well as a branch there, or StopAllReminders will not end it.
constexpr const char* kReminders[] = {"RemindAboutMoreShapes", "RemindToBuildCorrectShape",
                                      "RemindWrongShape", "RemindRotate"};
}  // namespace

// Stopping comes first, which keeps the waiting reminders down to one. An unknown name therefore
// also ends the current reminder before it logs the error.
void MultiShapeLevelView::StartReminder(const std::string& name) {
    StopAllReminders();
    if (name == "RemindAboutMoreShapes") {
        StartRoutine(name, RemindAboutMoreShapes());
    } else if (name == "RemindWrongShape") {
        StartRoutine(name, RemindWrongShape());
    } else if (name == "RemindRotate") {
        StartRoutine(name, RemindRotate());
    } else if (name == "RemindToBuildCorrectShape") {
        // Does nothing and does not wait: starting it only ends the reminder that was waiting.
        RemindToBuildCorrectShape();
    } else {
        log::Error("MultiShapeLevelView: no reminder named " + name);
    }
}

void MultiShapeLevelView::StopAllReminders() {
    for (const char* name : kReminders) StopRoutine(name);
}

// Flashes the first net found under the node. Null nodes and nodes without a net are skipped, so
// callers can pass list entries unchecked.
void MultiShapeLevelView::FlashNetBelow(GameObject* node) {
    if (!node) return;
    if (Shape* net = node->GetComponentInChildren<Shape>()) StartRoutine("Flash", net->Flash());
}

void MultiShapeLevelView::StopNetFlashBelow(GameObject* node) {
    if (!node) return;
    if (Shape* net = node->GetComponentInChildren<Shape>()) net->StopFlash();
}

// The delayed requests are stopped before the nets, so none of them can wake up later and start a
// flash that was just cancelled.
void MultiShapeLevelView::CancelFlashing() {
    StopRoutine("FlashPreview");
    StopRoutine("FlashBase");
    StopRoutine("FlashWrongStacked");
    for (auto& node : previewShapes) StopNetFlashBelow(node.get());
    for (auto& v : shapeViews)
        if (ShapeView* view = v.get()) view->StopFlash();
    for (auto& s : stackedShapeViews)
        if (StackedShapeView* sv = s.get()) StopNetFlashBelow(&sv->gameObject());
}

// The state is checked when the flash is asked for, not after the delay. That is enough because
// ShowComplete cancels the waiting requests before it sets the state to Complete.
void MultiShapeLevelView::FlashPreviewShapes(float delay) {
    if (state != LevelStates::Complete) StartRoutine("FlashPreview", FlashPreview(delay));
}

void MultiShapeLevelView::FlashBaseShape(float delay) {
    if (state != LevelStates::Complete) StartRoutine("FlashBase", FlashBase(delay));
}

void MultiShapeLevelView::FlashWrongStackedShapes(float delay) {
    if (state != LevelStates::Complete) StartRoutine("FlashWrongStacked", FlashWrongStacked(delay));
}

void MultiShapeLevelView::FlashUnfoldedShapes() {
    for (auto& v : shapeViews)
        if (ShapeView* view = v.get(); view && !view->IsFolded()) view->Flash();
}

// Shapes out of order are left out, since turning them cannot snap them: StackingStep tries
// SnapRotation only on shapes in order.
void MultiShapeLevelView::FlashWrongRotationShapes() {
    for (auto& s : stackedShapeViews)
        if (StackedShapeView* sv = s.get(); sv && IsStackedInOrder(sv) && !sv->IsRotatedCorrectly())
            FlashNetBelow(&sv->gameObject());
}

void MultiShapeLevelView::StartFlashingTopShape() {
    // Only asked for with a shape on the stack; an empty stack has nothing to point at.
    StackedShapeView* top = TopOfStack().get();
    if (!top) return;
    if (Shape* net = top->gameObject().GetComponentInChildren<Shape>()) net->StartFlashing();
}

// The wait is the only point where this can be stopped. After it, the message and the flash of the
// unfolded shapes go out together, and the preview follows a second later.
Routine MultiShapeLevelView::RemindAboutMoreShapes() {
    co_await Wait(kReminderSeconds);
    Send(LevelMessage::MoreShapesToFold);
    FlashUnfoldedShapes();
    FlashPreviewShapes(1.0f);
}

Routine MultiShapeLevelView::RemindWrongShape() {
    co_await Wait(kReminderSeconds);
    // The stack may have been emptied during the wait, and then there is no wrong shape to point
    // at.
    if (shapesOnStack.empty()) co_return;
    Send(LevelMessage::WrongShapeOnStack);
    FlashWrongStackedShapes(0);
}

Routine MultiShapeLevelView::RemindRotate() {
    co_await Wait(kReminderSeconds);
    Send(LevelMessage::HowToRotate);
    FlashWrongRotationShapes();
}

Routine MultiShapeLevelView::FlashPreview(float delay) {
    co_await Wait(delay);
    // The list is read after the delay, so the flash covers the preview as it is then.
    for (auto& node : previewShapes) FlashNetBelow(node.get());
}

Routine MultiShapeLevelView::FlashBase(float delay) {
    co_await Wait(delay);
    FlashNetBelow(At(previewShapes, 0));
}

// Flashes distractors at any height, but another misplaced shape only when it is on top.
Routine MultiShapeLevelView::FlashWrongStacked(float delay) {
    co_await Wait(delay);
    int count = int(shapesOnStack.size());
    for (auto& s : stackedShapeViews) {
        StackedShapeView* x = s.get();
        int k = IndexOnStack(x);
        if (k < 0) continue;
        // With three shapes on the stack, a needed but misplaced shape at k = 2 flashes, while one
        // at k = 1 does not, because 1 is below count - 1.
        if (IsDistractor(x) || (!IsStackedInOrder(x) && k >= count - 1)) FlashNetBelow(&x->gameObject());
    }
}

}  // namespace nf
