#include "views/ShapeView.h"

#include <string>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/physics/Collider.h"
#include "common/tween/Tween.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/Celebration.h"

namespace nf {

static const ComponentRegistration<ShapeView> kShapeView("ShapeView", [](TypeBuilder<ShapeView>& t) {
    t.Field("complete", &ShapeView::complete);
    t.Field("net", &ShapeView::net);
    t.Field("shouldLog", &ShapeView::shouldLog);
    t.Message("Complete", &ShapeView::Complete);
    t.Message("Flash", &ShapeView::Flash);
    t.Message("StopFlash", &ShapeView::StopFlash);
});

namespace {
constexpr float kGlideSeconds = 1.0f;
constexpr const char* kGlideEase = "easeInOutQuad";

const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void ShapeView::Awake() {
    originalPosition = transform().position();
    originalRotation = transform().rotation();
    originalScale = transform().localScale();
}

void ShapeView::setup() {
    if (didSetup) return;
    center = picking::TurnCenter(world());
    didSetup = true;

    if (GameObject* c = complete.get()) {
        c->SetActive(false);
        auto colliders = c->GetComponentsInChildren<MeshCollider>(true);
        for (MeshCollider* mc : colliders) world().Destroy(mc);
        if (shouldLog)
            log::Info(gameObject().name() + " :: DestroyCompleteColliders " +
                      std::to_string(colliders.size()));
    } else {
        log::Error("ShapeView " + gameObject().path() + ": no complete node set");
    }

    GameObject* n = net.get();
    if (!n) {
        log::Error("ShapeView " + gameObject().path() + ": no net node set");
        return;
    }
    netShape = n->GetComponentInChildren<Shape>(true);
    netStartPosition = n->transform().localPosition();
    netStartRotation = n->transform().localRotation();
    netStartScale = n->transform().localScale();
    Shape* s = netShape.get();
    if (!s) {
        log::Error("ShapeView " + gameObject().path() + ": no Shape on or below " + n->path());
        return;
    }
    Ref<ShapeView> self(this);
    s->completeCallback = [self] {
        if (ShapeView* v = self.get()) v->ShowComplete();
    };
    s->Unfold();
    s->enable();
    SetNetAcceptsInput(false);
}

void ShapeView::SetState(ShapeViewState newState) {
    if (newState == state) return;
    if (newState < ShapeViewState::Initial || newState > ShapeViewState::Stacking) {
        log::Error("ShapeView " + gameObject().path() + ": no state " + std::to_string(int(newState)));
        return;
    }
    state = newState;
    GameObject* n = net.get();
    switch (newState) {
        case ShapeViewState::Stacking:
            if (n && n->activeSelf()) n->SetActive(false);
            RestoreColliders();
            break;
        case ShapeViewState::Transition:
        case ShapeViewState::Library:
            if (n && !n->activeSelf()) n->SetActive(true);
            RemoveColliders();
            break;
        case ShapeViewState::Initial:
        case ShapeViewState::Folding:
            if (n && !n->activeSelf()) n->SetActive(true);
            RestoreColliders();
            break;
    }
}

// Out of reach means switched off, not thrown away: switching them back on keeps each collider as the
// net set it up (the finished shape's convex trigger included).
void ShapeView::RemoveColliders() {
    if (shouldLog) {
        log::Info(
            gameObject().name() + " :: RemoveColliders! -------> " + TrueFalse(!collidersAreRemoved) + " " +
            std::to_string(
                collidersAreRemoved ? 0 : gameObject().GetComponentsInChildren<MeshCollider>(true).size()));
    }
    if (collidersAreRemoved) return;
    gameObjectsThatHadMeshCollider.clear();
    removed_.clear();
    for (MeshCollider* c : gameObject().GetComponentsInChildren<MeshCollider>(true)) {
        gameObjectsThatHadMeshCollider.emplace_back(&c->gameObject());
        removed_.push_back({Ref<MeshCollider>(c), c->enabled()});
        c->setEnabled(false);
    }
    collidersAreRemoved = true;
}

void ShapeView::RestoreColliders() {
    if (shouldLog) {
        log::Info(gameObject().name() + " :: <------- RestoreColliders! " + TrueFalse(collidersAreRemoved) +
                  " " + std::to_string(collidersAreRemoved ? removed_.size() : 0));
    }
    if (!collidersAreRemoved) return;
    for (RemovedCollider& r : removed_)
        if (MeshCollider* c = r.collider.get()) c->setEnabled(r.wasEnabled);
    removed_.clear();
    collidersAreRemoved = false;
}

void ShapeView::SetNetAcceptsInput(bool on) {
    netAcceptsInput_ = on;
    // The net's own gate stays shut: the view steps the net itself.
    if (Shape* s = netShape.get()) s->acceptInput = false;
}

void ShapeView::StepNet(bool release) {
    std::uint64_t frame = world().time().frameCount;
    Shape* s = netShape.get();
    if (GameData::paused || !s || !s->gameObject().activeInHierarchy()) return;
    // This view's own per-frame step and the level view's input step may come in either order, as the
    // scene places them: the net reads input once a frame, as soon as the view lets it, and counts idle
    // time once a frame.
    bool idleCounted = idleFrame_ == frame;
    // A switched-off net (finished) reads no touches, but still sees the release of the press that
    // finished it.
    if (netAcceptsInput_ && (release || s->enabled())) {
        if (inputFrame_ == frame) return;
        inputFrame_ = frame;
        idleFrame_ = frame;
        s->acceptInput = true;
        s->Step(!idleCounted);
        s->acceptInput = false;
    } else if (state == ShapeViewState::Folding && !idleCounted) {
        // The net counts idle time only while it reads input; under a view it keeps counting between
        // touches, so the hesitation hints come whether or not the child is touching it.
        idleFrame_ = frame;
        s->IdleTimer();
    }
}

void ShapeView::Update() {
    if (GameData::paused || state != ShapeViewState::Folding) return;
    StepNet(false);
}

void ShapeView::ResetShape(bool startGrey) {
    // A hop of the last try ends first, so the reset below is the pose that stands.
    Celebration::StopBounce(&gameObject());
    Celebration::StopBounce(net.get());
    RestoreColliders();
    setup();
    // A restart during the completion glide must not finish it later.
    TweenManager& tweens = world().Service<TweenManager>();
    tweens.Stop(&gameObject());
    _isFolded = false;
    if (GameObject* c = complete.get()) c->SetActive(false);
    transform().setLocalRotation(kIdentityRotation);
    if (GameObject* n = net.get()) {
        tweens.Stop(n);
        n->transform().setLocalPosition(netStartPosition);
        n->transform().setLocalRotation(netStartRotation);
        n->transform().setLocalScale(netStartScale);
        // A net hidden on the stack is shown before it is switched on: switched on while hidden, its
        // faces would keep the colliders its completion switched off, and a puzzle replayed from the
        // completion panel could not be touched.
        if (!n->activeSelf()) n->SetActive(true);
    }
    SetNetAcceptsInput(false);
    if (Shape* s = netShape.get()) {
        s->startGrey = startGrey;
        s->reset();
        s->enable();
        s->acceptInput = false;
    }
    dragging = false;
    allowDragging = true;
    SetState(ShapeViewState::Initial);
}

void ShapeView::ShowComplete() {
    if (_aboutToCompleteCallback) _aboutToCompleteCallback();
    StopViewDrag();
    allowDragging = false;
    if (Shape* s = netShape.get()) s->disable();
    GameObject* n = net.get();
    GameObject* c = complete.get();
    if (n && c) {
        const Transform& target = c->transform();
        Tween::MoveTo(n, target.localPosition(), kGlideSeconds, Space::Self).Easing(kGlideEase);
        Tween::RotateToEuler(n, target.localEulerAngles(), kGlideSeconds, Space::Self).Easing(kGlideEase);
        Tween::ScaleTo(n, target.localScale(), kGlideSeconds).Easing(kGlideEase);
    }
    Vec3 p = transform().localPosition();
    Tween::MoveTo(&gameObject(), {p.x, p.y, 0}, kGlideSeconds, Space::Self)
        .Easing(kGlideEase)
        .OnComplete("Complete");
    _isFolded = true;
    // The shape hops as it closes, on top of its glide.
    Celebration::Of(world()).CelebrateShape(&gameObject());
}

void ShapeView::Complete() {
    if (_completeCallback) _completeCallback();
}

void ShapeView::ParseInput() {
    if (GameData::paused) return;
    if (state != ShapeViewState::Folding) {
        SetNetAcceptsInput(false);
        startWhileUnpaused = false;
        return;
    }
    const Input& in = world().input();
    if (Pointer::Down(in)) startWhileUnpaused = true;
    if (picking::TurnShouldStart(in)) {
        StartViewDrag();
    } else if (startWhileUnpaused && !dragging && Pointer::Held(in) && !netAcceptsInput_) {
        // The net reads a finger that lands on or beside something, or on bare table within a finger's
        // reach of one of its faces (which the net then picks, as a net on its own does).
        picking::PointerProbe probe(world(), Pointer::Position(in));
        if (probe.AnyCollider() ||
            picking::IsAtOrBelow(probe.Nearest(picking::FingerRadius(world())), net.get()))
            SetNetAcceptsInput(true);
    }
    if (Pointer::Up(in)) {
        StepNet(true);
        SetNetAcceptsInput(false);
        StopViewDrag();
        startWhileUnpaused = false;
    }
    if (dragging && picking::TurnApplies(in)) TurnStep();
    StepNet(false);
}

void ShapeView::StartViewDrag() {
    if (!allowDragging) return;
    if (picking::BeginTurn(world().input(), center, transform(), startMouseAngle, startAngle))
        dragging = true;
}

void ShapeView::StopViewDrag() { dragging = false; }

void ShapeView::TurnStep() {
    picking::FollowTurn(world().input(), center, startMouseAngle, startAngle, transform());
}

void ShapeView::Flash() {
    if (Shape* s = netShape.get()) StartRoutine("Flash", s->Flash());
}

void ShapeView::StopFlash() {
    if (Shape* s = netShape.get()) s->StopFlash();
}

void ShapeView::Ignore() {
    if (Shape* s = netShape.get()) s->shouldIgnore = true;
}

}  // namespace nf
