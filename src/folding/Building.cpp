/*
 * Leads a bench of several nets through two stages: fold them all, then drag the finished shapes
 * home. Start collects the nets below this node and hooks their completion to checkforComplete,
 * which works out both stage flags. Update reads the fold flag to decide whether a press may pick
 * up a shape, moves that shape along a plane, and checks again on release. When both flags hold,
 * the building switches itself and its nets off and calls completeCallback.
 */
#include "folding/Building.h"

#include <algorithm>
#include <limits>

#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/input/Input.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "folding/Shape.h"

namespace nf {

static const ComponentRegistration<Building> kBuilding("Building", nullptr);

void Building::Start() {
    setup();
    enable();
}

bool Building::Holds(const Shape* shape) const { return shape && shape->transform().IsChildOf(&transform()); }

void Building::setup() {
    // Emptied first, so running the set-up again does not list a net twice.
    shapes.clear();
    for (Shape* s : gameObject().GetComponentsInChildren<Shape>()) shapes.emplace_back(s);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Shape* s = shapes[i].get();
        s->setup();
        // Nets outlive the building or move to another one: a net completing then calls nothing that is
        // gone, and a building hears only from nets still below it.
        s->completeCallback = [self = Ref<Building>(this), net = Ref<Shape>(s)] {
            if (Building* b = self.get(); b && b->Holds(net.get())) b->checkforComplete();
        };
    }
    // A lone net stays where the scene put it; the layout below is for two or more.
    if (shapes.size() < 2) return;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Shape* s = shapes[i].get();
        s->transform().setLocalPosition(i == 0 ? Vec3(0, 0, 0) : Vec3(3, 0, 3));
        // Read back after the move, because foldingPosition is a world position while the line
        // above sets a local one.
        s->foldingPosition = s->transform().position();
    }
    // The first net is folded where it stands and cannot be dragged (its drag plane has no normal), so its
    // home is the bench origin, wherever the scene author put it; otherwise the building could never
    // complete.
    shapes[0]->originalPosition = shapes[0]->foldingPosition;
}

void Building::enable() {
    setEnabled(true);
    for (auto& s : shapes)
        if (Shape* shape = s.get(); Holds(shape)) shape->enable();
}

void Building::disable() {
    setEnabled(false);
    for (auto& s : shapes)
        if (Shape* shape = s.get(); Holds(shape)) shape->disable();
}

bool Building::isComplete() const {
    for (auto& s : shapes)
        if (Shape* shape = s.get(); Holds(shape) && !shape->isPlacedCorrectly()) return false;
    // Placement is read live above, but the fold result is the one stored by the last
    // checkforComplete.
    return _foldsComplete;
}

void Building::checkforComplete() {
    // Both flags start true and a net can only clear them, so nets that were moved away do not
    // hold the building back.
    _foldsComplete = true;
    _placeComplete = true;
    for (auto& s : shapes) {
        Shape* shape = s.get();
        if (!Holds(shape)) continue;
        if (!shape->isComplete()) _foldsComplete = false;
        if (!shape->isPlacedCorrectly()) _placeComplete = false;
    }
    if (_foldsComplete && _placeComplete) {
        // Switched off before the callback runs, so a callback that enables the building again has
        // the last word.
        disable();
        if (completeCallback) completeCallback();
    }
}

void Building::Update() {
    const Input& in = world().input();
    Camera* cam = Camera::main(world());
    Vec2 pointer = Pointer::Position(in);
    if (Shape* dragged = draggingShape.get(); dragged && cam && !shapes.empty() && shapes[0]) {
        // The drag plane runs through the place where the shape was folded, its home and the first
        // net's home, so a pointer ray gives one point on the way between them.
        Plane plane = Plane::FromPoints(dragged->foldingPosition, dragged->originalPosition,
                                        shapes[0]->originalPosition);
        Ray ray = cam->ScreenPointToRay(pointer);
        float enter = 0;
        if (plane.Raycast(ray, enter)) {
            Vec3 p = ray.GetPoint(enter);
            p.y = std::max(p.y, dragged->foldingPosition.y);
            // Within one unit the shape jumps exactly home: 0.8 away snaps, 1.2 away stays under
            // the pointer.
            if (glm::distance(p, dragged->originalPosition) < 1.0f) p = dragged->originalPosition;
            dragged->transform().setPosition(p);
        }
    }
    // This comes after the drag step, so a shape picked up now starts to move in the next frame.
    if (_foldsComplete && Pointer::Down(in) && cam) {
        RaycastHit hit;
        if (Physics::Raycast(world(), cam->ScreenPointToRay(pointer), hit,
                             std::numeric_limits<float>::infinity())) {
            for (auto& s : shapes)
                if (Shape* shape = s.get();
                    Holds(shape) && hit.transform && hit.transform->IsChildOf(&shape->transform()))
                    draggingShape = shape;
        }
    }
    if (Pointer::Up(in)) {
        draggingShape.reset();
        // Runs on each release, even when nothing was dragged, which also refreshes the fold flag
        // that the next press depends on.
        checkforComplete();
    }
}

}  // namespace nf
