// A building puzzle: a preview picture of a small building, a library of up to four nets, a folding
// position where one net at a time is folded, and a stack on which the finished shapes are placed in
// building order and orientation. The component sits on the puzzle scene's root object; the level
// manager starts it with StartLevel and hears what happens through named messages.
//
// Its behaviour is split over several sources by concern:
//   MultiShapeLevelView.cpp           set-up, reset, the first pick and the moves between places
//   MultiShapeLevelViewInput.cpp      the per-frame loop: library slots, folding, drags, the stack turn
//   MultiShapeLevelViewStackInput.cpp taps, double taps and turns on the stack
//   MultiShapeLevelViewStacking.cpp   placing shapes and completion (the rules: StackingRules.h)
//   MultiShapeLevelViewReminders.cpp  15-second reminders and flashing hints
//
// Per-shape data lives in parallel lists: index i names one shape in shapeViews, stackedShapeViews,
// initialNets, libraryNets and libraryShapes (at most four, one per library slot). stackedShapeViews is
// in building order, bottom first, the needed shapes before the distractors.
//
// Scene content: a "Library" object with children "Slot1".."Slot4" (each a SlicedSprite whose rectangle
// starts at the node's origin, tested against the scene's 2D camera); children "Work Area" and
// "The Stack" of this object, the stacked views below "The Stack"; the shape views anywhere in the
// scene; an object tagged "LevelManager".
// Uses: common (core, geometry, physics, input, tween, sprite), progress, folding/Shape, views.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"
#include "common/geometry/Geometry.h"
#include "common/routine/Routine.h"

namespace nf {

class GameObject;
class ShapeView;
class SlicedSprite;
class StackedShapeView;

enum class LevelStates : std::int32_t {
    Initial = 0,     // every net at its initial place; a tap on one picks it
    Transition = 1,  // something is moving
    Folding = 2,     // a net (or none) at the folding position takes folding input
    Adding = 3,      // a net or shape is being dragged out of the library
    Stacking = 4,    // the stack takes taps and drags
    Editing = 5,     // never entered
    Complete = 6,    // the building is finished
};

class MultiShapeLevelView : public Component {
  public:
    using ShapeCompleteCallbackDel = std::function<void()>;
    using ShapeAboutToCompleteCallbackDel = std::function<void()>;

    // Scene settings.
    std::vector<Ref<ShapeView>> shapeViews;
    std::vector<Ref<StackedShapeView>> stackedShapeViews;
    std::vector<Ref<StackedShapeView>> ignoreStackedShapeViews;  // the distractors' stacked views
    std::vector<Ref<GameObject>> initialNets;                    // where each view is put at reset
    std::vector<Ref<GameObject>> libraryNets;    // each view's library place while it is a flat net
    std::vector<Ref<GameObject>> libraryShapes;  // each view's library place once folded
    std::vector<Ref<GameObject>> previewShapes;  // element 0 is the picture's base shape
    Ref<GameObject> preview;
    std::vector<int> libraryButtonIndices{1, 2, 3, 4};  // for slot k, the 1-based index of its shape
    float stackDoubleTapTime = 0.3f;
    float stackRotationSensitivity = 0.33f;  // degrees per pixel

    // What the view keeps from frame to frame, to read: only the view itself changes it.
    LevelStates GetState() const { return state; }
    ShapeView* ActiveShapeView() const { return activeShapeView.get(); }  // at the folding position
    ShapeView* AddingShapeView() const { return addingShapeView.get(); }  // the last one dragged out
    const std::vector<Ref<StackedShapeView>>& ShapesOnStack() const { return shapesOnStack; }  // bottom first
    GameObject* TheStack() const { return theStack.get(); }
    GameObject* WorkArea() const { return workArea.get(); }
    const std::vector<Ref<SlicedSprite>>& LibraryButtons() const { return libraryButtons; }  // slots 1 to 4
    int LibraryButtonIndex() const { return libraryButtonIndex; }  // shape under the present press, or -1
    StackedShapeView* JustTappedStackedShapeView() const { return stackJustTappedStackedShapeView.get(); }
    bool IsSingleShapeStack() const { return isSingleShapeStack; }
    bool IsRotatingStack() const { return rotatingStack; }
    bool DidSetup() const { return didSetup; }

    // --- set-up, library and moves
    void StartLevel(std::function<void()> interactionCallback, std::function<void()> completeCallback);
    Routine ResetLevel();
    void NetDoubleTap();
    ShapeView* GetShapeView(const StackedShapeView* stackedShapeView) const;
    StackedShapeView* GetStackedShapeView(const ShapeView* shapeView) const;
    Routine SelectInitialNet(int index);
    Routine MoveShapeToFolding(Ref<ShapeView> shapeView, bool onUpdate);
    Routine MoveShapeToLibrary(Ref<ShapeView> shapeView, bool onUpdate);
    void MoveStackedShapeToLibrary(StackedShapeView* stackedShapeView, bool onUpdate);
    Routine WaitForColliders(Ref<ShapeView> shapeView);
    Routine TransitionToFolding();
    Routine TransitionToStacking();
    void DoNotWarn();

    // --- per-frame input
    bool ShouldStartRotation() const;
    void StartStackRotation();
    bool ShouldStopRotation() const;
    void StopStackRotation() { rotatingStack = false; }

    // --- stacking rules and completion
    void ShapeAboutToCompleteCallback();
    void ShapeCompleteCallback();
    bool NeededShapesUnfolded() const;
    int GetNumCompleteShapes() const;
    bool ShouldIgnoreShapeView(const ShapeView* shapeView) const;
    bool WorkingOnCorrectShape() const;
    Routine MoveShapeToStack(Ref<ShapeView> shapeView);
    void AddShapeToStack(ShapeView* shapeView);
    bool IsStackedInOrder(const StackedShapeView* stackedShapeView) const;
    bool IsNextStackedShape(const StackedShapeView* stackedShapeView) const;
    Vec3 FindStackedPosition(const ShapeView* shapeView) const;
    void DropStackedShapeView(StackedShapeView* stackedShapeView);
    Routine MoveStackedShapeViewToComplete(Ref<StackedShapeView> stackedShapeView);
    Routine MoveStackedShapeViewToIncomplete(Ref<StackedShapeView> stackedShapeView);
    void RemoveShapeFromStack(StackedShapeView* stackedShapeView);
    bool StackIsComplete() const;
    void ShowComplete();
    Vec3 GetCompletePosition() const;
    // What stands at the complete position: the one shape's net in a single-shape puzzle, else the stack.
    GameObject* GetCompleteNode() const;
    void StopStackedShapeViewPulse(StackedShapeView* stackedShapeView);

    // --- reminders and flashing
    void StartReminder(const std::string& name);
    void StopAllReminders();
    void CancelFlashing();
    void FlashPreviewShapes(float delay);
    void FlashBaseShape(float delay);
    void FlashWrongStackedShapes(float delay);
    void FlashUnfoldedShapes();
    void FlashWrongRotationShapes();
    void StartFlashingTopShape();
    void RemindToBuildCorrectShape() {}
    Routine RemindAboutMoreShapes();
    Routine RemindWrongShape();
    Routine RemindRotate();
    Routine FlashPreview(float delay);
    Routine FlashBase(float delay);
    Routine FlashWrongStacked(float delay);

    int IndexOfShapeView(const ShapeView* shapeView) const;
    int IndexOfStackedShapeView(const StackedShapeView* stackedShapeView) const;
    int IndexOnStack(const StackedShapeView* stackedShapeView) const;

  protected:
    void Update() override;

  private:
    // Set up or kept by the view.
    std::vector<Ref<SlicedSprite>> libraryButtons;
    int libraryButtonIndex = -1;
    bool isSingleShapeStack = false;
    bool started = false;
    std::function<void()> _interactionCallback;
    std::function<void()> _completeCallback;
    Ref<ShapeView> activeShapeView;
    Ref<ShapeView> addingShapeView;
    Plane addingPlane;
    Ref<GameObject> workArea;
    Ref<GameObject> theStack;
    std::vector<Ref<StackedShapeView>> shapesOnStack;  // bottom first
    Vec2 rotationCenter{0, 0};
    bool rotatingStack = false;
    float startMouseAngle = 0;
    float startAngle = 0;
    float lastStackTapTime = 0;
    float timeSinceTap = 999;
    Ref<StackedShapeView> stackJustTappedStackedShapeView;
    Ref<StackedShapeView> stackRotatingStackedShapeView;
    Vec2 stackLastMousePosition{0, 0};
    Vec2 stackMouseDelta{0, 0};
    bool startFunctionCalled = false;
    bool shouldStartLevel = false;
    bool didSetup = false;
    Ref<GameObject> levelManager;
    float moveTime = 0.33f;
    LevelStates state = LevelStates::Initial;
    ShapeCompleteCallbackDel ShapeCompleteCallbackHandler;
    ShapeAboutToCompleteCallbackDel ShapeAboutToCompleteCallbackHandler;

    void SetupLevel();
    void SetupLibrary();
    void SetupPreview();
    void Send(std::string_view message);
    void StateStep();
    void LibrarySlotTest();
    void InitialStep();
    void FoldingStep();
    void AddingStep();
    void FinishDrag(bool folded, float dDrag);
    void StackingStep();
    void StackTurnStep();
    void StackTurnFollow();
    void TurnNodeAboutY(GameObject* node, float degrees);
    void StartShapeCompleted(bool base, bool secondShape, bool levelComplete);
    // Start a flash of the net below the node (an active Shape on it or below it), or stop it.
    void FlashNetBelow(GameObject* node);
    void StopNetFlashBelow(GameObject* node);
    bool IsDistractor(const StackedShapeView* stackedShapeView) const;
    int NeededShapeCount() const;
    Ref<StackedShapeView> TopOfStack() const;
    // The shapes on the stack, bottom first, by their index in stackedShapeViews (the stacking rules'
    // view of it, views/StackingRules.h).
    std::vector<int> StackByBuildingIndex() const;

    // The last drag distance of the present drag from the library, for a release whose ray misses.
    float lastDragDistance_ = -1;
};

}  // namespace nf
