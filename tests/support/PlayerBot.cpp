#include "support/PlayerBot.h"

#include <limits>

#include "common/geometry/Geometry.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "folding/Fold.h"
#include "folding/Shape.h"

namespace nf {

void PlayerBot::Frame() {
    input_.BuildFrame(world_.input());
    world_.Frame(1.0f / 60.0f);
}

Vec2 PlayerBot::OnScreen(Vec3 p) const {
    Camera* cam = Fold::FoldingCamera(world_);
    if (!cam) return {0, 0};
    Vec3 s = cam->WorldToScreenPoint(p);
    return {s.x, s.y};
}

void PlayerBot::Press(Vec2 p) {
    if (touch_) {
        input_.TouchDown(0, p);
    } else {
        input_.MouseMove(p);
        input_.MouseButton(0, true);
    }
}

void PlayerBot::MoveTo(Vec2 p) {
    if (touch_)
        input_.TouchMove(0, p);
    else
        input_.MouseMove(p);
}

void PlayerBot::Release(Vec2 p) {
    if (touch_) {
        input_.TouchUp(0, p);
    } else {
        input_.MouseMove(p);
        input_.MouseButton(0, false);
    }
}

void PlayerBot::Tap(Vec2 pixel) {
    Press(pixel);
    Frame();
    Release(pixel);
    Frame();
}

void PlayerBot::Drag(Vec2 from, Vec2 to, int steps, bool shift) {
    if (shift) input_.KeyEvent(Key::LeftShift, true);
    Press(from);
    Frame();
    for (int k = 1; k <= steps; ++k) {
        MoveTo(from + (to - from) * (float(k) / float(steps)));
        Frame();
    }
    Release(to);
    Frame();
    if (shift) input_.KeyEvent(Key::LeftShift, false);
}

bool PlayerBot::PickPoint(Fold& face, Vec2& pixel) const {
    Camera* cam = Fold::FoldingCamera(world_);
    auto* renderer = face.GetComponent<MeshRenderer>();
    if (!cam || !renderer || !renderer->mesh()) return false;
    const Mesh& mesh = *renderer->mesh();
    Vec3 centre = 0.5f * (mesh.boundsMin + mesh.boundsMax);
    // The middle of the face first, then points part way towards its corners, until a ray meets it.
    std::vector<Vec3> candidates{centre};
    for (const Vec3& corner : mesh.positions) candidates.push_back(centre + 0.6f * (corner - centre));
    LayerMask mask = LayerBit(cam->gameObject().layer());
    for (const Vec3& local : candidates) {
        Vec2 p = OnScreen(face.transform().TransformPoint(local));
        RaycastHit hit;
        if (Physics::Raycast(world_, cam->ScreenPointToRay(p), hit, std::numeric_limits<float>::infinity(),
                             mask) &&
            hit.gameObject == &face.gameObject()) {
            pixel = p;
            return true;
        }
    }
    return false;
}

bool PlayerBot::FoldFace(Fold& face, std::string* failure) {
    auto fail = [&](const std::string& why) {
        if (failure) *failure = face.gameObject().path() + ": " + why;
        return false;
    };
    if (face.isFolded()) return true;
    Vec2 start;
    if (!PickPoint(face, start)) return fail("no point of the face can be touched");

    Transform& t = face.transform();
    const Vec3 pivot = t.position();
    const Quat flatRotation = t.rotation();
    auto* renderer = face.GetComponent<MeshRenderer>();
    Vec3 centre = 0.5f * (renderer->mesh()->boundsMin + renderer->mesh()->boundsMax);
    float reach = std::max(0.3f, glm::length(Vec2(centre.x, centre.y)));

    Press(start);
    Frame();
    // A little nudge past the tap distance starts the drag.
    MoveTo(start + Vec2(0, 14));
    Frame();
    if (!face.folding) {
        Release(start);
        Frame();
        return fail("the drag did not start");
    }
    const bool byDistance = face.foldMode != "angle";
    float height = face.lastMouseDistance;
    const Vec3 up = t.TransformDirection(face.initialWorldUp);
    Vec2 last = start;
    for (int frame = 0; frame < 240 && !face.isFolded(); ++frame) {
        if (byDistance) {
            // Raise the finger above the hinge, a quarter unit a frame (5 degrees of turn).
            height += 0.25f;
            last = OnScreen(pivot + (glm::length(up) > 0.5f ? up : Vec3(0, 1, 0)) * height);
        } else {
            // Walk the finger round the hinge, on the plane the face swings in.
            float degrees = 4.0f * float(frame + 1);
            Quat along = flatRotation * AngleAxis(-degrees, {0, 0, 1});
            last = OnScreen(pivot + along * Vec3(reach, 0, 0));
        }
        MoveTo(last);
        Frame();
    }
    bool closed = face.isFolded();
    Release(last);
    Frame();
    if (!closed) return fail("the face did not close");
    return true;
}

bool PlayerBot::FoldNet(Shape& net, std::string* failure) {
    // Faces nearer the base first (the reverse of the net's own order), as a child would: a lid folded
    // early would hide the faces under it. Faces still hidden are tried again once others have moved.
    for (int round = 0; round < 8 && !net.isComplete(); ++round) {
        bool progress = false;
        std::string lastFailure;
        for (auto it = net.folds.rbegin(); it != net.folds.rend(); ++it) {
            Fold* face = it->get();
            if (!face || face->isFolded()) continue;
            if (FoldFace(*face, &lastFailure)) progress = true;
        }
        if (!progress) {
            if (failure) *failure = lastFailure;
            return net.isComplete();
        }
    }
    if (!net.isComplete() && failure && failure->empty())
        *failure = net.gameObject().name() + " did not complete";
    return net.isComplete();
}

}  // namespace nf
