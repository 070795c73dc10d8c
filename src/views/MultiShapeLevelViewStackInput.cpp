// Input while stacking: presses on library slots start drags, a double tap on a stacked shape sends it
// and everything above it back to the library, a sideways drag turns a shape until it snaps into its
// building orientation (or turns the whole stack when it is the bottom shape), and two fingers turn the
// stack. Every frame first checks whether the building is finished.
#include "common/core/GameObject.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/physics/Collider.h"
#include "folding/LevelMessages.h"
#include "folding/Picking.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"
#include "views/StackingRules.h"
#include "views/ViewLists.h"

namespace nf {

using views::At;

void MultiShapeLevelView::TurnNodeAboutY(GameObject* node, float degrees) {
    if (!node) return;
    Transform& t = node->transform();
    // Multiplying on the right turns the node about its own Y axis, so a tilted shape spins around
    // its tilted axis.
    t.setLocalRotation(t.localRotation() * AngleAxis(degrees, {0, 1, 0}));
}

void MultiShapeLevelView::StackingStep() {
    // Checked every frame because the routine that settles a dropped shape only returns the state
    // to Stacking and leaves the completion test to this step.
    if (StackIsComplete()) {
        ShowComplete();
        return;
    }
    const Input& in = world().input();
    if (libraryButtonIndex >= 0) {
        if (Pointer::Down(in)) {
            // A press on a slot breaks up a double tap that was under way on the stack.
            stackJustTappedStackedShapeView.reset();
            ShapeView* v = At(shapeViews, libraryButtonIndex);
            if (v && v->GetState() == ShapeViewState::Library) {
                state = LevelStates::Adding;
                addingShapeView = v;
                lastDragDistance_ = -1;
            }
        }
        return;
    }
    float now = float(world().time().time);
    timeSinceTap = now - lastStackTapTime;
    StackedShapeView* bottom = shapesOnStack.empty() ? nullptr : shapesOnStack.front().get();
    // Only the tap is forgotten here. A turn already begun lives on in
    // stackRotatingStackedShapeView until release, a snap or a two-finger turn.
    if (timeSinceTap > stackDoubleTapTime) stackJustTappedStackedShapeView.reset();
    if (ShouldStartRotation()) {
        stackJustTappedStackedShapeView.reset();
        stackRotatingStackedShapeView.reset();
        StartStackRotation();
        return;
    }
    // With several fingers down the single-pointer gestures are skipped altogether.
    if (in.touchCount() > 1) return;
    Vec2 pointer = Pointer::Position(in);

    if (Pointer::Down(in)) {
        StackedShapeView* candidate = nullptr;
        RaycastHit hit;
        if (picking::RaycastPointer(world(), hit))
            for (auto& r : stackedShapeViews)
                if (StackedShapeView* s = r.get();
                    s && picking::IsAtOrBelow(hit.gameObject, &s->gameObject()))
                    candidate = s;
        if (candidate) {
            // timeSinceTap was computed before lastStackTapTime is renewed below, so it still
            // measures the gap to the previous tap.
            if (candidate == stackJustTappedStackedShapeView.get() && timeSinceTap < stackDoubleTapTime) {
                stackJustTappedStackedShapeView.reset();
                // Everything from k upwards goes back: a double tap on k = 1 in a stack of four
                // returns three shapes and leaves the bottom one.
                int k = IndexOnStack(candidate);
                if (k >= 0) {
                    // Each send-back leaves the stack at once, so element k is always the next one up.
                    while (std::size_t(k) < shapesOnStack.size()) {
                        std::size_t before = shapesOnStack.size();
                        StopAllReminders();
                        MoveStackedShapeToLibrary(shapesOnStack[std::size_t(k)].get(), false);
                        if (shapesOnStack.size() >= before) break;  // a stacked view without a shape view
                    }
                }
            }
            lastStackTapTime = now;
        }
        stackJustTappedStackedShapeView = candidate;
    } else if (Pointer::Held(in)) {
        stackMouseDelta = pointer - stackLastMousePosition;
        if (StackedShapeView* t = stackJustTappedStackedShapeView.get()) {
            // A shape in its right place and orientation is locked against turning, except the
            // bottom one, whose drag turns the whole stack.
            if (IsStackedInOrder(t) && t->IsRotatedCorrectly()) {
                if (t == bottom) stackRotatingStackedShapeView = t;
            } else {
                stackRotatingStackedShapeView = t;
            }
        }
        if (StackedShapeView* u = stackRotatingStackedShapeView.get()) {
            // A drag to the right gives a negative angle: 10 units at a sensitivity of 0.5 make -5
            // degrees.
            float a = -(stackMouseDelta.x * stackRotationSensitivity);
            if (u == bottom) {
                TurnNodeAboutY(theStack.get(), a);
                if (GameObject* p = preview.get(); p && theStack)
                    p->transform().setLocalRotation(theStack->transform().localRotation());
            } else {
                TurnNodeAboutY(&u->gameObject(), a);
                // The child is already turning a shape, so the reminder to do so is dropped even
                // before anything snaps.
                StopRoutine("RemindRotate");
                // SnapRotation stands last because it can change the rotation; it must run only
                // for a needed shape that is in order.
                if (!ShouldIgnoreShapeView(GetShapeView(u)) && IsStackedInOrder(u) && u->SnapRotation()) {
                    Send(LevelMessage::StopScaffolding);
                    CancelFlashing();
                    // This snap may have been the last thing missing. A finished building gets its
                    // ending from ShowComplete in place of the snap sound.
                    if (StackIsComplete()) {
                        ShowComplete();
                    } else {
                        Send(LevelMessage::PlaySnapSound);
                        if (stacking::IsSecondShapeSnap(NeededShapeCount(), IndexOfStackedShapeView(u),
                                                        IsStackedInOrder(u), int(shapesOnStack.size())))
                            Send(LevelMessage::SecondShapeSnapped);
                    }
                    StopAllReminders();
                    // The finger is still down, and without this the next frame would turn the
                    // shape out of its snapped orientation.
                    stackRotatingStackedShapeView.reset();
                }
            }
        }
    } else if (Pointer::Up(in)) {
        stackRotatingStackedShapeView.reset();
    }
    // Stored after use, so the delta spans one frame. The frame of the press stores it too, which
    // keeps the first held frame from jumping.
    stackLastMousePosition = pointer;
}

}  // namespace nf
