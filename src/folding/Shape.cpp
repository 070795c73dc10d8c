// Sections, in order: set-up (Awake, setup, Visit); lying flat or closed and the inside materials
// (Unfold, fold, DisableInside, EnableInside, reset); switching on and off (enable, disable and the
// colliders); the child's touches (Step, Probe, ParseInput); the idle timer (IdleTimer); completion and
// the questions owners ask (checkForComplete, isPlacedCorrectly, AllFoldsIncomplete, AnyFoldsIncomplete);
// hints (FlashPossibleFold, StopFlashing, Flash, StartFlashing, StartFlash, StopFlash).
#include "folding/Shape.h"

#include <cmath>
#include <limits>

#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/tween/Tween.h"
#include "folding/Fold.h"
#include "folding/LevelMessages.h"
#include "folding/Picking.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<Shape> kShape("Shape", [](TypeBuilder<Shape>& t) {
    t.EnumField("shapeColor", &Shape::shapeColor, ShapeSettings::names());
    t.Field("startGrey", &Shape::startGrey);
    t.Field("startUnfolded", &Shape::startUnfolded);
    t.Field("greyColor", &Shape::greyColor);
    t.Message("StartFlash", &Shape::StartFlash);
    t.Message("StopFlash", &Shape::StopFlash);
    t.Message("FlashPossibleFold", &Shape::FlashPossibleFold);
});

namespace {
constexpr float kTapSeconds = 1.0f;
constexpr float kTapPixels = 10.0f;

void TintFirstTwo(Renderer& r, const Color& c) {
    if (!r.materials.empty() && r.materials[0]) r.materials[0]->color = c;
    if (r.materials.size() > 1 && r.materials[1]) r.materials[1]->color = c;
}
}  // namespace

void Shape::Awake() {
    setup();
    disable();
    levelManager = world().FindWithTag("LevelManager");
}

void Shape::setup() {
    if (setUpOnce_) {
        // A second set-up (a building re-arranging its nets) starts again from the authored, closed
        // pose, so every face keeps its hinge and stays foldable.
        for (auto& f : folds)
            if (Fold* fold = f.get()) fold->fold();
    }
    if (!baseFold) {
        Transform* base = transform().Find("Base");
        Renderer* r = base ? base->gameObject().GetComponent<Renderer>() : nullptr;
        if (!r) {
            log::Warning("Base not found on: " + gameObject().name());
        } else {
            baseFold = &base->gameObject();
            inAndOutBaseMaterials = r->materials;
            if (!r->materials.empty()) outBaseMaterials = {r->materials.front()};
        }
    }
    if (Transform* c = transform().Find("Collider")) {
        colliderShape = &c->gameObject();
        if (auto* r = c->gameObject().GetComponent<Renderer>()) world().Destroy(r);
        c->gameObject().SetActive(false);
        if (auto* mc = c->gameObject().GetComponent<MeshCollider>()) {
            mc->convex = true;
            mc->isTrigger = true;
        }
    }
    color = ShapeSettings::ColorOf(shapeColor);
    if (auto* r = GetComponent<Renderer>()) TintFirstTwo(*r, color);
    originalPosition = transform().position();
    std::vector<Ref<Fold>> previous;
    previous.swap(folds);
    Unfold();
    if (!startUnfolded) fold();
    for (auto& f : folds) StartRoutine("SaveInitialRotation", Fold::SaveInitialRotation(f));
    setUpOnce_ = true;
}

void Shape::Visit(Transform& node) {
    std::vector<Transform*> remembered;
    for (Transform* child : node.children()) {
        if (auto* r = child->gameObject().GetComponent<Renderer>()) TintFirstTwo(*r, color);
        remembered.push_back(child);
    }
    for (Transform* child : remembered) Visit(*child);
    GameObject& g = node.gameObject();
    if (g.name().find("Fold") == std::string::npos) return;
    Fold* f = g.GetComponent<Fold>();
    if (!f) f = g.AddComponent<Fold>();
    bool listed = false;
    for (auto& existing : folds) listed = listed || existing.get() == f;
    if (!listed) folds.emplace_back(f);
    f->setup();
    f->color = color;
}

void Shape::Unfold() {
    Visit(transform());
    EnableInside();
}

void Shape::fold() {
    for (auto& f : folds)
        if (Fold* fold = f.get()) fold->fold();
    DisableInside();
}

void Shape::DisableInside() {
    if (GameObject* b = baseFold.get())
        if (auto* r = b->GetComponent<Renderer>(); r && !outBaseMaterials.empty())
            r->materials = outBaseMaterials;
    for (auto& f : folds)
        if (Fold* fold = f.get()) fold->DisableInside();
}

void Shape::EnableInside() {
    if (GameObject* b = baseFold.get())
        if (auto* r = b->GetComponent<Renderer>(); r && !inAndOutBaseMaterials.empty())
            r->materials = inAndOutBaseMaterials;
    for (auto& f : folds)
        if (Fold* fold = f.get()) fold->EnableInside();
}

void Shape::reset() {
    beenAwhile = false;
    waitingForFold = true;
    elapsedTime = 0;
    _complete = false;
    for (auto& f : folds) {
        Fold* fold = f.get();
        if (!fold) continue;
        fold->reset();
        if (startGrey) fold->color = greyColor;
    }
    Tween::ColorTo(&gameObject(), startGrey ? greyColor : color, 0.0f);
    EnableInside();
}

void Shape::enableColliders() {
    for (MeshCollider* c : gameObject().GetComponentsInChildren<MeshCollider>()) c->setEnabled(true);
}

void Shape::disableColliders() {
    for (MeshCollider* c : gameObject().GetComponentsInChildren<MeshCollider>()) c->setEnabled(false);
}

void Shape::enable() {
    setEnabled(true);
    enableColliders();
    if (GameObject* c = colliderShape.get()) {
        c->SetActive(false);
        if (auto* mc = c->GetComponent<MeshCollider>()) mc->setEnabled(false);
    }
    for (auto& f : folds)
        if (Fold* fold = f.get()) fold->enable();
}

void Shape::disable() {
    setEnabled(false);
    disableColliders();
    if (GameObject* c = colliderShape.get(); c && _complete) {
        c->SetActive(true);
        if (auto* mc = c->GetComponent<MeshCollider>()) mc->setEnabled(true);
    }
    for (auto& f : folds)
        if (Fold* fold = f.get()) fold->disable();
}

void Shape::Step(bool countIdle) {
    if (GameData::paused || !acceptInput) return;
    ParseInput();
    if (countIdle) IdleTimer();
}

void Shape::Probe(picking::PointerProbe& probe, int k) {
    RaycastHit hit;
    if (!probe.Hit(k, hit)) return;
    tapHit = true;
    Fold* f = hit.gameObject ? hit.gameObject->GetComponent<Fold>() : nullptr;
    bool ours = false;
    for (auto& mine : folds) ours = ours || (f && mine.get() == f);
    if (ours) {
        possibleFold = f;
        foundPossibleFold = true;
    } else if (GameObject* manager = levelManager.get()) {
        // Said for every probe ray of every frame of a press on the base: named once, not looked up each
        // time.
        static const MessageId kTryToFoldBase(LevelMessage::TryToFoldBase);
        world().SendMessage(manager, kTryToFoldBase);
    }
}

void Shape::ReachFor(picking::PointerProbe& probe) {
    GameObject* near = probe.Nearest(picking::FingerRadius(world()));
    Fold* f = near ? near->GetComponent<Fold>() : nullptr;
    for (auto& mine : folds)
        if (f && mine.get() == f) {
            // Not a tap on the net: two quick presses on the table beside it do not send it away.
            possibleFold = f;
            foundPossibleFold = true;
            return;
        }
}

void Shape::ParseInput() {
    const Input& in = world().input();
    float now = float(world().time().time);
    Vec2 pointer = Pointer::Position(in);
    if (Pointer::Down(in)) {
        // A face found by an earlier press (a tap that never dragged) is not this press's face.
        possibleFold.reset();
        foundPossibleFold = false;
        tapStartTime = now;
        tapStartPosition = pointer;
    }
    bool held = Pointer::Held(in);
    // One finger turns one face: while a face of any net follows it, the other nets on the table (a
    // building lays several out at once) neither look for a face under it nor start one.
    if (held && !foundPossibleFold) {
        picking::PointerProbe probe(world(), pointer);
        if (probe.AnyFoldBeingDragged()) return;
        // Every net on the table asks the same eleven rays each frame; they are cast once for all.
        for (int k = 0; k < picking::kProbeCount && !foundPossibleFold; ++k) Probe(probe, k);
        // On bare table a finger still reaches the face nearest to it, when nothing else is nearer.
        if (!foundPossibleFold && !probe.AnyCollider()) ReachFor(probe);
    } else if (Pointer::Up(in)) {
        if (tapHit && now - tapStartTime < kTapSeconds) {
            if (glm::distance(pointer, tapStartPosition) < kTapPixels) {
                if (possibleDoubleTap && now - possibleDoubleTapStartTime < kTapSeconds) {
                    SendMessage(levelManager.get(), LevelMessage::NetDoubleTap);
                    possibleFold.reset();
                } else {
                    possibleDoubleTap = true;
                    possibleDoubleTapStartTime = now;
                }
            } else {
                possibleDoubleTap = false;
            }
        } else {
            possibleDoubleTap = false;
        }
        tapHit = false;
        foundPossibleFold = false;
    } else if (held || (in.touchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Moved)) {
        if (glm::distance(pointer, tapStartPosition) > kTapPixels) {
            // The face may be moved to another net or outlive this one; the check then finds no net.
            if (Fold* f = possibleFold.get())
                f->startFolding([self = Ref<Shape>(this)] {
                    if (Shape* net = self.get()) net->checkForComplete();
                });
            possibleFold.reset();
        }
    }
}

void Shape::IdleTimer() {
    if (AnyFoldsIncomplete()) elapsedTime += world().time().deltaTime;
    if (!waitingForFold) return;
    if (elapsedTime > 15) {
        SendMessage(levelManager.get(), LevelMessage::NoFoldForLongTime);
        elapsedTime = -5;
        waitingForFold = false;
        beenAwhile = false;
    } else if (elapsedTime > 5 && !beenAwhile) {
        SendMessage(levelManager.get(), LevelMessage::NoFoldForAwhile);
        beenAwhile = true;
        FlashPossibleFold();
    }
}

void Shape::checkForComplete() {
    elapsedTime = 0;
    beenAwhile = false;
    waitingForFold = true;
    _complete = true;
    for (auto& f : folds)
        if (Fold* fold = f.get(); fold && !fold->isFolded()) _complete = false;
    if (!_complete) return;
    disable();
    if (startGrey) {
        for (auto& f : folds)
            if (Fold* fold = f.get()) fold->color = color;
        Tween::ColorTo(&gameObject(), color, 0.5f);
    }
    DisableInside();
    if (completeCallback) completeCallback();
}

bool Shape::isPlacedCorrectly() const {
    return glm::distance(transform().position(), originalPosition) < 0.00001f;
}

bool Shape::AllFoldsIncomplete() const {
    for (auto& f : folds)
        if (Fold* fold = f.get(); fold && fold->isFolded()) return false;
    return true;
}

bool Shape::AnyFoldsIncomplete() const {
    for (auto& f : folds)
        if (Fold* fold = f.get(); fold && !fold->isFolded()) return true;
    return false;
}

void Shape::FlashPossibleFold() {
    for (auto& f : folds)
        if (Fold* fold = f.get(); fold && !fold->isFolded()) {
            fold->Flash();
            return;
        }
}

void Shape::StopFlashing() {
    for (auto& f : folds)
        if (Fold* fold = f.get()) fold->StopFlash();
}

Routine Shape::Flash() {
    Ref<Shape> self(this);
    flashing = true;
    Tween::ColorTo(&gameObject(), ShapeSettings::FlashColor(restingColor()), 0.0f).OnComplete("StartFlash");
    co_await Wait(2.0f);
    if (Shape* s = self.get()) s->StopFlash();
}

void Shape::StartFlashing() {
    flashing = true;
    Tween::ColorTo(&gameObject(), ShapeSettings::FlashColor(restingColor()), 0.0f).OnComplete("StartFlash");
}

void Shape::StartFlash() {
    flashing = true;
    Tween::ColorTo(&gameObject(), restingColor(), 0.3333f).Easing("easeInOutQuad").Loop(LoopType::Loop);
}

void Shape::StopFlash() {
    Tween::ColorTo(&gameObject(), restingColor(), 0.0f);
    flashing = false;
}

}  // namespace nf
