/*
 * Solves whichever puzzle is loaded by touch alone, reading the view's state but never setting it.
 * A single net goes straight to the bot's FoldNet, while a building takes two passes: every needed
 * net is folded, then the finished shapes are stacked and turned. Each touch in the building is
 * followed by a wait for the view to show its effect, because the next touch counts on that state.
 * Library slots are found through the 2D camera, and nets and stacked shapes through the folding
 * camera. A wait that runs out ends the run with a message naming the step.
 */
#include "support/PuzzleSolver.h"

#include <algorithm>
#include <cmath>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Shape.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"

namespace nf {

// Tests before each frame, so a condition that already holds costs no game time; 6 seconds allow
// at most 360 frames. The condition is tested once more at the end and must therefore be free of
// side effects.
bool PuzzleSolver::WaitFor(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < int(seconds * 60) && !done(); ++i) bot_.Frame();
    return done();
}

// Button indices count from one, so shape 0 looks for the entry 1. A missing slot gives (-1, -1),
// which the bot holds at the window's corner and counts as outside; the caller's next wait then
// reports the failure.
Vec2 PuzzleSolver::SlotCentre(const MultiShapeLevelView& view, int shape) const {
    for (std::size_t k = 0; k < view.libraryButtonIndices.size() && k < view.LibraryButtons().size(); ++k) {
        if (view.libraryButtonIndices[k] != shape + 1 || !view.LibraryButtons()[k]) continue;
        const SlicedSprite& slot = *view.LibraryButtons()[k];
        const Vec2 corner(slot.transform().position());
        // The slot's position is used as its corner, so half its size leads to the middle.
        const Vec2 middle = corner + 0.5f * slot.dimensions();
        if (auto* camera = world_.FindObjectOfType<Camera2D>()) return camera->WorldToScreen(Vec3(middle, 0));
        return middle;
    }
    return {-1, -1};
}

// Keeps the resting place's x and z and solves the plane's equation for y. With normal (0, 0.8,
// 0.6), distance -2 and a target at z = 1, y is -(0.6 - 2) / 0.8 = 1.75.
Vec3 PuzzleSolver::StackAim(const MultiShapeLevelView& v, int i) const {
    // A finished shape follows the finger across the drag plane through the view, its library slot and
    // the stack; the finger aims at the point of that plane above where the shape would rest.
    const Vec3 target = v.FindStackedPosition(v.shapeViews[std::size_t(i)].get());
    const GameObject* stack = v.TheStack();
    const GameObject* slot = v.libraryShapes[std::size_t(i)].get();
    if (!stack || !slot) return target;
    const Vec3 a = v.transform().TransformPoint({0, -1, stack->transform().position().z});
    const Plane plane = Plane::FromPoints(a, slot->transform().position(), stack->transform().position());
    // On a nearly upright plane the division by normal.y would throw the aim far away, so the
    // resting place itself is used.
    if (std::fabs(plane.normal.y) < 1e-3f) return target;
    const float y =
        -(plane.normal.x * target.x + plane.normal.z * target.z + plane.distance) / plane.normal.y;
    return {target.x, y, target.z};
}

bool PuzzleSolver::SolveSingle(LevelView& view, std::string* failure) {
    // These 210 frames pass before the clock is read, so they don't count as playing time.
    Seconds(3.5f);
    firstTouchTime = world_.time().time;
    if (!view.shape) {
        if (failure) *failure = "the view has no net";
        return false;
    }
    return bot_.FoldNet(*view.shape, failure);
}

bool PuzzleSolver::SolveBuilding(MultiShapeLevelView& v, std::string* failure) {
    auto fail = [&](const std::string& why) {
        if (failure) *failure = why;
        return false;
    };
    if (!WaitFor([&] { return v.GetState() == LevelStates::Initial && v.DidSetup(); }, 6))
        return fail("the puzzle never became ready");
    // Both passes use the indices 0 to needed - 1, so the ignored shapes have to stand last: five
    // shapes with two ignored leave 0, 1 and 2.
    const int needed = int(v.stackedShapeViews.size() - v.ignoreStackedShapeViews.size());
    // Fold every needed net: the bottom one is picked from the table, the others fetched from the library.
    for (int i = 0; i < needed; ++i) {
        ShapeView* view = v.shapeViews[std::size_t(i)].get();
        if (i == 0) {
            firstTouchTime = world_.time().time;
            bot_.Tap(bot_.OnScreen(view->netShape->transform().position()));
        } else {
            const Vec2 slot = SlotCentre(v, i);
            bot_.Drag(slot, bot_.OnScreen(view->originalPosition), 16);
        }
        // Both conditions matter: the state alone could belong to another shape's net.
        if (!WaitFor([&] { return v.ActiveShapeView() == view && v.GetState() == LevelStates::Folding; }, 2))
            return fail("shape " + std::to_string(i) + " never reached the folding position");
        Seconds(0.2f);
        std::string why;
        if (!bot_.FoldNet(*view->netShape, &why)) return fail("shape " + std::to_string(i) + ": " + why);
        // A complete net is not enough to go on: the view must also have let go of it before the
        // next one is fetched or stacking begins.
        if (!WaitFor([&] { return v.GetState() == LevelStates::Stacking && !v.ActiveShapeView(); }, 4))
            return fail("shape " + std::to_string(i) + " never left the folding position (state " +
                        std::to_string(int(v.GetState())) + ", view state " +
                        std::to_string(int(view->GetState())) + ", folded " +
                        std::to_string(view->IsFolded()) + ", net complete " +
                        std::to_string(view->netShape->isComplete()) + ")");
        Seconds(0.3f);
    }
    // Build the stack bottom first: whatever stands out of order is sent back, then each shape is fetched
    // and turned until it snaps.
    for (int i = 0; i < needed && v.GetState() != LevelStates::Complete; ++i) {
        StackedShapeView* s = v.stackedShapeViews[std::size_t(i)].get();
        if (v.IndexOnStack(s) != i) {
            // Something else stands in place i. With i = 1 and three shapes on the stack, the one
            // at index 1 is tapped twice and the wait lasts until at most one is left, so the
            // shapes already in order stay.
            if (int(v.ShapesOnStack().size()) > i) {
                const Vec2 at = bot_.OnScreen(v.ShapesOnStack()[std::size_t(i)]->transform().position());
                bot_.Tap(at);
                bot_.Tap(at);
                if (!WaitFor(
                        [&] {
                            return int(v.ShapesOnStack().size()) <= i &&
                                   v.GetState() == LevelStates::Stacking;
                        },
                        3))
                    return fail("the stack above shape " + std::to_string(i) + " never went back");
                Seconds(0.4f);
            }
            const Vec2 slot = SlotCentre(v, i);
            bot_.Drag(slot, bot_.OnScreen(StackAim(v, i)), 16);
            // Any state but Transition will do, since landing the last shape may already complete
            // the building.
            if (!WaitFor([&] { return v.IndexOnStack(s) == i && v.GetState() != LevelStates::Transition; },
                         3))
                return fail("shape " + std::to_string(i) + " never landed on the stack in order (at " +
                            std::to_string(v.IndexOnStack(s)) + " of " +
                            std::to_string(v.ShapesOnStack().size()) + ", slot " + std::to_string(slot.x) +
                            "," + std::to_string(slot.y) + ")");
            Seconds(0.4f);
        }
        // Drag across the shape to turn it; if a drag made it worse, the next goes the other way.
        float direction = -1;
        float before = AngleBetween(s->transform().localRotation(), s->GetCompleteRotation());
        for (int attempt = 0;
             attempt < 8 && !s->IsRotatedCorrectly() && v.GetState() != LevelStates::Complete; ++attempt) {
            // Turns the remaining angle into a finger path: at a sensitivity of 0.5, an angle of
            // 90 gives 180 pixels, while 10 gives 20, which is raised to 40.
            const float pixels = std::clamp(before / v.stackRotationSensitivity, 40.0f, 500.0f);
            const Vec2 at = bot_.OnScreen(s->transform().position());
            bot_.Drag(at, at + Vec2(direction * pixels, 0), 30);
            // The angle is measured only after half a second, so that movement following the
            // release doesn't spoil the comparison.
            Seconds(0.5f);
            const float after = AngleBetween(s->transform().localRotation(), s->GetCompleteRotation());
            // The margin of 1 keeps a tiny change from reversing the turn: 30 to 30.5 goes on the
            // same way, 30 to 45 turns back.
            if (after > before + 1) direction = -direction;
            before = after;
        }
        if (!s->IsRotatedCorrectly() && v.GetState() != LevelStates::Complete)
            return fail("shape " + std::to_string(i) + " would not turn into place");
    }
    if (!WaitFor([&] { return v.GetState() == LevelStates::Complete; }, 3))
        return fail("the building never completed");
    return true;
}

// Clears the time left by an earlier run, then looks for a building first, so a building wins if
// both kinds of view are loaded.
bool PuzzleSolver::Solve(std::string* failure) {
    firstTouchTime = -1;
    if (auto* building = world_.FindObjectOfType<MultiShapeLevelView>())
        return SolveBuilding(*building, failure);
    if (auto* single = world_.FindObjectOfType<LevelView>()) return SolveSingle(*single, failure);
    if (failure) *failure = "no puzzle view in the loaded scenes";
    return false;
}

}  // namespace nf
