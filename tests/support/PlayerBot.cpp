#include "support/PlayerBot.h"

#include <algorithm>
#include <cstdio>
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
    ++frames_;
    if (afterFrame_) afterFrame_();
}

void PlayerBot::Note(const char* event, Vec2 p) {
    if (!record_) return;
    char line[96];
    if (touch_)
        std::snprintf(line, sizeof line, "%ld touch_%s 0 %.9g %.9g", frames_, event, p.x, p.y);
    else
        std::snprintf(line, sizeof line, "%ld mouse_%s %.9g %.9g", frames_, event, p.x, p.y);
    record_->push_back(line);
}

Vec2 PlayerBot::OnScreen(Vec3 p) const {
    Camera* cam = Fold::FoldingCamera(world_);
    if (!cam) return {0, 0};
    Vec3 s = cam->WorldToScreenPoint(p);
    return {s.x, s.y};
}

Vec2 PlayerBot::InWindow(Vec2 p) {
    Vec2 size = world_.screenSize();
    Vec2 held = glm::clamp(p, Vec2(0, 0), size - Vec2(1, 1));
    if (held != p) {
        ++outside_;
        farthest_ = std::max(farthest_, glm::length(held - p));
    }
    return held;
}

void PlayerBot::Press(Vec2 p) {
    p = InWindow(p);
    Note("down", p);
    if (touch_) {
        input_.TouchDown(0, p);
    } else {
        input_.MouseMove(p);
        input_.MouseButton(0, true);
    }
}

void PlayerBot::MoveTo(Vec2 p) {
    p = InWindow(p);
    Note("move", p);
    if (touch_)
        input_.TouchMove(0, p);
    else
        input_.MouseMove(p);
}

void PlayerBot::Release(Vec2 p) {
    p = InWindow(p);
    Note("up", p);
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
    if (shift) {
        input_.KeyEvent(Key::LeftShift, true);
        if (record_) record_->push_back(std::to_string(frames_) + " key_down leftshift");
    }
    Press(from);
    Frame();
    for (int k = 1; k <= steps; ++k) {
        MoveTo(from + (to - from) * (float(k) / float(steps)));
        Frame();
    }
    Release(to);
    Frame();
    if (shift) {
        input_.KeyEvent(Key::LeftShift, false);
        if (record_) record_->push_back(std::to_string(frames_) + " key_up leftshift");
    }
}

// A drag that starts on a closed face moves the face it hangs on, and so on up: touching a closed face
// hanging (through closed faces) on `face` drags `face`.
static bool MovesFace(GameObject* touched, Fold& face) {
    for (Transform* t = touched ? &touched->transform() : nullptr; t; t = t->parent()) {
        if (&t->gameObject() == &face.gameObject()) return true;
        auto* f = t->gameObject().GetComponent<Fold>();
        if (!f || !f->isFolded()) return false;
    }
    return false;
}

bool PlayerBot::PickPoint(Fold& face, Vec2& pixel) const {
    Camera* cam = Fold::FoldingCamera(world_);
    if (!cam) return false;
    // Points on the face itself first, then on the closed faces hanging on it.
    std::vector<Vec3> candidates;
    std::vector<MeshRenderer*> parts{face.GetComponent<MeshRenderer>()};
    for (MeshRenderer* r : face.gameObject().GetComponentsInChildren<MeshRenderer>())
        if (r != parts.front() && MovesFace(&r->gameObject(), face)) parts.push_back(r);
    for (MeshRenderer* r : parts) {
        if (!r || !r->mesh()) continue;
        const Mesh& mesh = *r->mesh();
        Vec3 centre = 0.5f * (mesh.boundsMin + mesh.boundsMax);
        // The middle of the face, points part way towards its corners, then a grid over the whole face
        // nearest the middle first: a child touches whatever part of a face can be seen.
        std::vector<Vec3> local{centre};
        for (const Vec3& corner : mesh.positions) local.push_back(centre + 0.6f * (corner - centre));
        std::vector<Vec3> grid;
        for (int i = 1; i < 10; ++i)
            for (int j = 1; j < 10; ++j)
                grid.push_back({mesh.boundsMin.x + (mesh.boundsMax.x - mesh.boundsMin.x) * float(i) / 10.0f,
                                mesh.boundsMin.y + (mesh.boundsMax.y - mesh.boundsMin.y) * float(j) / 10.0f,
                                centre.z});
        std::stable_sort(grid.begin(), grid.end(), [&](const Vec3& a, const Vec3& b) {
            return glm::length(a - centre) < glm::length(b - centre);
        });
        local.insert(local.end(), grid.begin(), grid.end());
        for (const Vec3& l : local) candidates.push_back(r->transform().TransformPoint(l));
    }
    LayerMask mask = LayerBit(cam->gameObject().layer());
    const Vec2 size = world_.screenSize();
    for (const Vec3& point : candidates) {
        Vec2 p = OnScreen(point);
        // A finger can only start where the window is.
        if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) continue;
        RaycastHit hit;
        if (Physics::Raycast(world_, cam->ScreenPointToRay(p), hit, std::numeric_limits<float>::infinity(),
                             mask) &&
            MovesFace(hit.gameObject, face)) {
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
    // How far the face's middle lies from its hinge, in world units (nets are built larger than their files).
    float reach = std::max(0.3f, glm::length(t.TransformPoint({centre.x, centre.y, 0}) - pivot));

    path_ = 0;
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
    Vec2 last = start + Vec2(0, 14);
    Vec2 previous = start;
    auto InWindowCopy = [this](Vec2 p) {
        return glm::clamp(p, Vec2(0, 0), world_.screenSize() - Vec2(1, 1));
    };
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
            // The first steps round the hinge start from where the finger went down, not from the middle.
            if (frame < 8) last = start + (last - start) * (float(frame + 1) / 8.0f);
        }
        path_ += glm::length(InWindowCopy(last) - InWindowCopy(previous));
        previous = last;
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
    // As a child would: a face is folded once every face hanging on it is closed (so a strip folds up
    // from its far end and never stands up as a tower whose end is out of reach), and of those faces the
    // one farthest from the eye goes first (so no lid closes over a face that still lies behind it).
    Camera* cam = Fold::FoldingCamera(world_);
    auto ready = [&](Fold* face) {
        for (auto& other : net.folds)
            if (other && other.get() != face && !other->isFolded() &&
                other->transform().IsChildOf(&face->transform()))
                return false;
        return true;
    };
    auto depth = [&](Fold* face) {
        auto* r = face->GetComponent<MeshRenderer>();
        Vec3 centre = r && r->mesh() ? 0.5f * (r->mesh()->boundsMin + r->mesh()->boundsMax) : Vec3(0);
        return cam ? cam->WorldToScreenPoint(face->transform().TransformPoint(centre)).z : 0.0f;
    };
    std::string lastFailure;
    for (std::size_t attempt = 0; attempt < 2 * net.folds.size() + 2 && !net.isComplete(); ++attempt) {
        std::vector<Fold*> candidates;
        for (auto& ref : net.folds)
            if (Fold* face = ref.get(); face && !face->isFolded() && ready(face)) candidates.push_back(face);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](Fold* a, Fold* b) { return depth(a) > depth(b); });
        bool progress = false;
        for (Fold* face : candidates) {
            Vec2 unused;
            if (!PickPoint(*face, unused)) {
                lastFailure = face->gameObject().path() + ": no point of the face can be touched";
                continue;
            }
            if (!FoldFace(*face, &lastFailure)) break;
            progress = true;
            break;
        }
        if (!progress) break;
    }
    if (!net.isComplete() && failure)
        *failure = lastFailure.empty() ? net.gameObject().name() + " did not complete" : lastFailure;
    return net.isComplete();
}

}  // namespace nf
