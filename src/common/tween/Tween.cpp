/*
 * Changes transforms, material colours, volumes or plain numbers over game time. A factory fills a
 * TweenState and Make registers it with the world's TweenManager; the returned handle shares that
 * state, so later options reach the registered tween. Advance calls Step on each live tween, which
 * reads start values through Begin once the delay is over, writes the eased value through Apply
 * and sends the messages. Stopping or replacing only sets the ended flag, and Sweep removes the
 * entries outside an Advance pass. The approach methods bypass the list and write the transform
 * directly.
 */
#include "common/tween/Tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/VolumeControl.h"
#include "common/geometry/Geometry.h"
#include "common/render/MeshRenderer.h"

namespace nf {

// Finer than TweenKind: MoveTo and MoveBy share the kind Move, and ColorTo and AlphaTo share
// Color, so each replaces the other on the same object.
enum class TweenOp { MoveTo, MoveBy, RotateTo, RotateAdd, ScaleTo, ColorTo, AlphaTo, VolumeTo, Value };

struct TweenCall {
    bool set = false;
    MessageId message;
    Ref<GameObject> target;
    MessageArg arg;
};

// Shared by the manager's list and the handles. Once ended is true nothing sets it back, so a
// handle kept after the end finds its options ignored.
struct TweenState {
    TweenState(TweenOp op_, TweenKind kind_, float seconds, Space space_ = Space::World)
        : op(op_), kind(kind_), space(space_), duration(seconds) {}

    TweenOp op;
    TweenKind kind;
    Space space;
    Ref<GameObject> object;
    TweenManager* manager = nullptr;
    // Run time is worked out from this on every step; it stays double so that short steps are not
    // lost late in a long session.
    double createdAt = 0;
    float duration = 0;
    float delay = 0;
    Ease ease = kDefaultEase;
    LoopType loop = LoopType::None;
    std::string name;
    TweenCall onStart, onUpdate, onComplete;
    bool begun = false;
    bool ended = false;

    // What the tween goes to (or by), as given.
    Vec3 vecTo{0, 0, 0};
    Quat quatTo = kIdentityRotation;
    Vec3 axis{0, 1, 0};
    float degrees = 0;
    Color colorTo;
    // A value tween gets floatFrom from its factory, a volume tween only in Begin.
    float floatFrom = 0, floatTo = 0;

    // Read when the tween begins.
    Vec3 vecFrom{0, 0, 0};
    Quat quatFrom = kIdentityRotation;
    // The weak pointer keeps a tween from prolonging a material's life; from is the colour the
    // material had when this tween first met it.
    struct MaterialStart {
        std::weak_ptr<Material> material;
        Color from;
    };
    // Kept across cycles, so a looping colour tween returns to the first colours and not to the
    // blended ones.
    std::vector<MaterialStart> materials;
    // Tells whether the component behind the raw volume pointer still exists; check it before each
    // use of volume.
    Ref<Component> volumeOwner;
    VolumeControl* volume = nullptr;
};

namespace {

// The same slack the timed routines use, so that a tween of 0.25 s and a 0.25-s wait end in one frame.
constexpr double kTimeSlack = 1e-6;

GameObject* Alive(const TweenState& t) {
    GameObject* g = t.object.get();
    return g && !g->isDestroyPending() ? g : nullptr;
}

bool Live(const TweenState& t) { return !t.ended && Alive(t); }

// An e outside 0..1 extrapolates: from 0 to 10, e = 1.1 gives 11.
float Mix(float a, float b, float e) { return a * (1 - e) + b * e; }  // exact at both ends
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Shortest-way spherical interpolation that, unlike the clamped one, follows overshooting curves.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
    float d = glm::dot(a, b);
    // A quaternion and its negative are the same rotation; flipping one takes the shorter arc.
    if (d < 0) {
        b = -b;
        d = -d;
    }
    // Almost equal rotations make sin(theta) nearly 0, and the division below would lose its
    // precision, so a normalized straight blend stands in.
    if (d > 0.9995f) return glm::normalize(a * (1 - t) + b * t);
    float theta = std::acos(std::min(d, 1.0f));
    return glm::normalize((a * std::sin((1 - t) * theta) + b * std::sin(t * theta)) / std::sin(theta));
}

// The remaining way shrinks by exp(-dt / time), and these factors multiply, so two half frames
// cover as much as one whole frame. With dt = 0.0165 and time = 0.165 the result is about 0.095.
// The negated tests also catch NaN: a NaN time gives 1, a NaN dt gives 0.
float ApproachFactor(float dt, float time) {
    if (!(time > 0)) return 1;
    if (!(dt > 0)) return 0;
    return 1 - std::exp(-dt / time);
}

// Decides whether one tween replaces the other. A value tween without an OnUpdate message matches
// nothing, since nothing tells which number it drives.
bool SameSlot(const TweenState& a, const TweenState& b) {
    if (a.kind != b.kind || a.object.get() != b.object.get()) return false;
    if (a.kind != TweenKind::Value) return true;
    return a.onUpdate.set && b.onUpdate.set && a.onUpdate.message == b.onUpdate.message &&
           a.onUpdate.target.get() == b.onUpdate.target.get();
}

float ValidSeconds(float seconds, const char* what, const GameObject& object) {
    if (std::isfinite(seconds) && seconds >= 0) return seconds;
    log::Warning("Tween on " + object.path() + ": " + what + " " + std::to_string(seconds) +
                 " is not valid; using 0");
    return 0;
}

void Send(World& world, const TweenCall& call, const MessageArg& arg) {
    if (!call.set) return;
    if (GameObject* target = call.target.get()) world.SendMessage(target, call.message, arg);
}

struct Progress {
    float s;  // 0..1 along the curve
    bool finished;
};

Progress ProgressAt(const TweenState& t, double run) {
    // Zero duration finishes whatever the loop type, which also keeps the divisions below away
    // from zero.
    if (t.duration <= 0) return {1, true};
    const double d = t.duration;
    switch (t.loop) {
        case LoopType::None:
            if (run + kTimeSlack >= d) return {1, true};
            return {float(run / d), false};
        case LoopType::Loop: {
            // With d = 0.5 and run = 1.2, two whole cycles are taken off, leaving c = 0.2 and s =
            // 0.4. A run just short of a cycle's end already counts as the next cycle because of
            // the slack; c would then be slightly negative, hence the max.
            double c = std::max(0.0, run - std::floor((run + kTimeSlack) / d) * d);
            return {float(c / d), false};
        }
        case LoopType::PingPong: {
            // One period is there and back, 2 * d. With d = 0.5 and run = 0.8, c / d is 1.6, so s
            // = 0.4 on the way back.
            double c = std::max(0.0, run - std::floor((run + kTimeSlack) / (2 * d)) * 2 * d);
            return {float(c <= d ? c / d : 2 - c / d), false};
        }
    }
    return {1, true};
}

// Must run just once per tween: MoveBy replaces the offset in vecTo by the absolute target, and a
// second run would take that target for an offset.
void Begin(TweenState& t, GameObject& object) {
    Transform& tr = object.transform();
    switch (t.op) {
        case TweenOp::MoveTo:
            t.vecFrom = t.space == Space::World ? tr.position() : tr.localPosition();
            break;
        case TweenOp::MoveBy:
            // Worked as a world move from here on.
            t.vecFrom = tr.position();
            t.vecTo = t.vecFrom + (t.space == Space::Self ? tr.TransformDirection(t.vecTo) : t.vecTo);
            break;
        case TweenOp::RotateTo:
        case TweenOp::RotateAdd:
            // Apply writes back in the same space, so the start has to be read in the one the
            // tween names.
            t.quatFrom = t.space == Space::World ? tr.rotation() : tr.localRotation();
            break;
        case TweenOp::ScaleTo:
            t.vecFrom = tr.localScale();
            break;
        case TweenOp::VolumeTo:
            if (auto* v = object.GetComponent<VolumeControl>()) {
                t.volume = v;
                // The cast finds the Component part of the same object, which the Ref can watch.
                // Without a VolumeControl both members stay empty, and the tween runs to its end
                // without touching a volume.
                t.volumeOwner = dynamic_cast<Component*>(v);
                t.floatFrom = v->volume();
            }
            break;
        case TweenOp::ColorTo:
        case TweenOp::AlphaTo:  // materials are gathered on every step
        case TweenOp::Value:
            break;
    }
}

// Gathers first and writes afterwards, so a newly found material is recorded with its colour
// before this step blends it.
void ApplyColor(TweenState& t, GameObject& object, float e) {
    for (Renderer* r : object.GetComponentsInChildren<Renderer>(true)) {
        for (const std::shared_ptr<Material>& m : r->materials) {
            if (!m) continue;
            // Compares ownership without locking, so expired entries are handled too. A material
            // shared by several renderers gets one entry.
            bool known = std::any_of(t.materials.begin(), t.materials.end(), [&](const auto& s) {
                return !s.material.owner_before(m) && !m.owner_before(s.material);
            });
            if (!known) t.materials.push_back({m, m->color});
        }
    }
    // Materials that left the node's renderers meanwhile still reach the end colour.
    for (const auto& s : t.materials) {
        std::shared_ptr<Material> m = s.material.lock();
        if (!m) continue;
        if (t.op == TweenOp::AlphaTo) {
            m->color.a = Clamp01(Mix(s.from.a, t.floatTo, e));
        } else {
            m->color = {Clamp01(Mix(s.from.r, t.colorTo.r, e)), Clamp01(Mix(s.from.g, t.colorTo.g, e)),
                        Clamp01(Mix(s.from.b, t.colorTo.b, e)), Clamp01(Mix(s.from.a, t.colorTo.a, e))};
        }
    }
}

// e may lie outside 0..1 for overshooting curves; finished lets a rotation land on its exact
// target.
void Apply(TweenState& t, GameObject& object, float e, bool finished) {
    Transform& tr = object.transform();
    switch (t.op) {
        case TweenOp::MoveTo:
        case TweenOp::MoveBy: {
            Vec3 p = glm::mix(t.vecFrom, t.vecTo, e);
            if (t.op == TweenOp::MoveBy || t.space == Space::World)
                tr.setPosition(p);
            else
                tr.setLocalPosition(p);
            break;
        }
        case TweenOp::RotateTo:
        case TweenOp::RotateAdd: {
            Quat q;
            if (t.op == TweenOp::RotateTo) {
                q = finished ? t.quatTo : SlerpUnclamped(t.quatFrom, t.quatTo, e);
            } else {
                // Scaling the angle instead of interpolating between two rotations keeps whole
                // turns: 360 degrees at e = 0.5 is a turn of 180. Multiplying on the right turns
                // about the node's own axes, on the left about the fixed ones.
                Quat turn = AngleAxis(t.degrees * e, t.axis);
                q = t.space == Space::Self ? t.quatFrom * turn : turn * t.quatFrom;
            }
            if (t.space == Space::World)
                tr.setRotation(q);
            else
                tr.setLocalRotation(q);
            break;
        }
        case TweenOp::ScaleTo:
            tr.setLocalScale(glm::mix(t.vecFrom, t.vecTo, e));
            break;
        case TweenOp::ColorTo:
        case TweenOp::AlphaTo:
            ApplyColor(t, object, e);
            break;
        case TweenOp::VolumeTo:
            if (t.volumeOwner) t.volume->setVolume(std::max(0.0f, Mix(t.floatFrom, t.floatTo, e)));
            break;
        case TweenOp::Value:
            break;  // handed over by OnUpdate
    }
}

// One step of one tween. Each message can run a handler that stops this tween or destroys its
// object, so both are checked again after onStart and onUpdate before anything more is done.
void Step(World& world, TweenState& t, double now) {
    GameObject* object = Alive(t);
    if (!object) {
        t.ended = true;
        return;
    }
    double run = now - t.createdAt - t.delay;
    // Still waiting for its delay. The slack lets a tween begin a hair early, and the next line
    // lifts that tiny negative time to 0.
    if (run + kTimeSlack < 0) return;
    run = std::max(run, 0.0);
    if (!t.begun) {
        t.begun = true;
        // Start values are read before onStart goes out, so a handler that moves the node does not
        // change where the tween starts from.
        Begin(t, *object);
        Send(world, t.onStart, {});
        object = Alive(t);
        if (t.ended || !object) {
            t.ended = true;
            return;
        }
    }
    const Progress p = ProgressAt(t, run);
    const float e = p.finished ? 1.0f : Evaluate(t.ease, p.s);
    Apply(t, *object, e, p.finished);
    if (t.onUpdate.set)
        Send(world, t.onUpdate,
             t.op == TweenOp::Value ? MessageArg(Mix(t.floatFrom, t.floatTo, e)) : MessageArg{});
    // Its own update call may have stopped it or destroyed its object.
    if (t.ended || !Alive(t)) {
        t.ended = true;
        return;
    }
    if (p.finished) {
        // Set before the message, so the handler already finds this tween not running and can
        // start a follow-up of the same kind.
        t.ended = true;
        Send(world, t.onComplete, t.onComplete.arg);
    }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The size test has to come first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<LoopType> LoopTypeFromName(std::string_view name) {
    if (SameIgnoringCase(name, "none")) return LoopType::None;
    if (SameIgnoringCase(name, "loop")) return LoopType::Loop;
    if (SameIgnoringCase(name, "pingpong")) return LoopType::PingPong;
    return std::nullopt;
}

// --- factories

Tween Tween::Make(GameObject* object, TweenState&& state) {
    // The handle without state makes isRunning false, so a chain of options on it does nothing.
    if (!object || object->isDestroyPending()) return Tween(nullptr);
    auto t = std::make_shared<TweenState>(std::move(state));
    t->object = object;
    t->manager = &object->world().Service<TweenManager>();
    t->createdAt = object->world().time().time;
    t->duration = ValidSeconds(t->duration, "duration", *object);
    // A value tween is told apart by the method it feeds, so it replaces others once OnUpdate names one.
    if (t->kind != TweenKind::Value) t->manager->ReplaceOthers(*t);
    t->manager->Add(t);
    return Tween(std::move(t));
}

Tween Tween::MoveTo(GameObject* object, Vec3 position, float seconds, Space space) {
    TweenState s(TweenOp::MoveTo, TweenKind::Move, seconds, space);
    s.vecTo = position;
    return Make(object, std::move(s));
}

Tween Tween::MoveBy(GameObject* object, Vec3 offset, float seconds, Space space) {
    TweenState s(TweenOp::MoveBy, TweenKind::Move, seconds, space);
    // Holds the offset only until Begin turns it into a target position.
    s.vecTo = offset;
    return Make(object, std::move(s));
}

Tween Tween::RotateTo(GameObject* object, Quat rotation, float seconds, Space space) {
    TweenState s(TweenOp::RotateTo, TweenKind::Rotate, seconds, space);
    // The dot product and acos in SlerpUnclamped need unit quaternions.
    s.quatTo = glm::normalize(rotation);
    return Make(object, std::move(s));
}

Tween Tween::RotateToEuler(GameObject* object, Vec3 degrees, float seconds, Space space) {
    return RotateTo(object, EulerToQuat(degrees), seconds, space);
}

Tween Tween::RotateAdd(GameObject* object, Vec3 axis, float degrees, float seconds, Space space) {
    TweenState s(TweenOp::RotateAdd, TweenKind::Rotate, seconds, space);
    s.axis = axis;
    s.degrees = degrees;
    return Make(object, std::move(s));
}

Tween Tween::ScaleTo(GameObject* object, Vec3 scale, float seconds) {
    TweenState s(TweenOp::ScaleTo, TweenKind::Scale, seconds);
    s.vecTo = scale;
    return Make(object, std::move(s));
}

Tween Tween::ColorTo(GameObject* object, Color color, float seconds) {
    TweenState s(TweenOp::ColorTo, TweenKind::Color, seconds);
    s.colorTo = color;
    return Make(object, std::move(s));
}

Tween Tween::AlphaTo(GameObject* object, float alpha, float seconds) {
    TweenState s(TweenOp::AlphaTo, TweenKind::Color, seconds);
    s.floatTo = alpha;
    return Make(object, std::move(s));
}

Tween Tween::VolumeTo(GameObject* object, float volume, float seconds) {
    TweenState s(TweenOp::VolumeTo, TweenKind::Volume, seconds);
    s.floatTo = volume;
    return Make(object, std::move(s));
}

Tween Tween::Value(GameObject* object, float from, float to, float seconds) {
    // Both ends are known now, so Begin has nothing to read. Without OnUpdate the number goes
    // nowhere, though onComplete is still sent.
    TweenState s(TweenOp::Value, TweenKind::Value, seconds);
    s.floatFrom = from;
    s.floatTo = to;
    return Make(object, std::move(s));
}

// --- the approach variant

void Tween::MoveUpdate(GameObject* object, Vec3 target, float time, Space space) {
    if (!object || object->isDestroyPending()) return;
    // A listed tween of this kind would otherwise write its own position again at the next
    // Advance.
    object->world().Service<TweenManager>().Stop(object, TweenKind::Move);
    const float k = ApproachFactor(object->world().time().deltaTime, time);
    Transform& tr = object->transform();
    if (space == Space::World)
        tr.setPosition(glm::mix(tr.position(), target, k));
    else
        tr.setLocalPosition(glm::mix(tr.localPosition(), target, k));
}

void Tween::ScaleUpdate(GameObject* object, Vec3 target, float time) {
    if (!object || object->isDestroyPending()) return;
    object->world().Service<TweenManager>().Stop(object, TweenKind::Scale);
    const float k = ApproachFactor(object->world().time().deltaTime, time);
    Transform& tr = object->transform();
    tr.setLocalScale(glm::mix(tr.localScale(), target, k));
}

void Tween::RotateUpdate(GameObject* object, Quat target, float time, Space space) {
    if (!object || object->isDestroyPending()) return;
    object->world().Service<TweenManager>().Stop(object, TweenKind::Rotate);
    const float k = ApproachFactor(object->world().time().deltaTime, time);
    Transform& tr = object->transform();
    target = glm::normalize(target);
    // A factor of 1 writes the target itself, free of interpolation rounding.
    if (space == Space::World)
        tr.setRotation(k >= 1 ? target : Slerp(tr.rotation(), target, k));
    else
        tr.setLocalRotation(k >= 1 ? target : Slerp(tr.localRotation(), target, k));
}

// --- options

Tween& Tween::Delay(float seconds) {
    // Counted from creation, not from this call: a delay of 0.2 and a duration of 0.5 end 0.7 s
    // after the tween was made.
    if (isRunning()) state_->delay = ValidSeconds(seconds, "delay", *state_->object);
    return *this;
}

// The name is looked up even when the handle is dead, so a misspelt one is still reported.
Tween& Tween::Easing(std::string_view name) { return Easing(EaseByName(name)); }

Tween& Tween::Easing(Ease ease) {
    if (isRunning()) state_->ease = ease;
    return *this;
}

Tween& Tween::Loop(LoopType type) {
    if (isRunning()) state_->loop = type;
    return *this;
}

Tween& Tween::Name(std::string name) {
    if (isRunning()) state_->name = std::move(name);
    return *this;
}

namespace {
// An empty message switches the call off again. Without a target the message goes to the tween's
// own object.
void SetCall(TweenCall& call, const TweenState& t, std::string_view message, GameObject* target) {
    call.set = !message.empty();
    call.message = MessageId(message);
    call.target = target ? target : t.object.get();
}
}  // namespace

Tween& Tween::OnStart(std::string_view message, GameObject* target) {
    if (isRunning()) SetCall(state_->onStart, *state_, message, target);
    return *this;
}

Tween& Tween::OnUpdate(std::string_view message, GameObject* target) {
    if (!isRunning()) return *this;
    SetCall(state_->onUpdate, *state_, message, target);
    // Only now does a value tween have a method to be compared by, so the replacement that Make
    // skipped happens here.
    if (state_->kind == TweenKind::Value) state_->manager->ReplaceOthers(*state_);
    return *this;
}

Tween& Tween::OnComplete(std::string_view message, GameObject* target, MessageArg arg) {
    if (!isRunning()) return *this;
    SetCall(state_->onComplete, *state_, message, target);
    state_->onComplete.arg = std::move(arg);
    return *this;
}

bool Tween::isRunning() const { return state_ && Live(*state_); }

// --- the manager

TweenManager::TweenManager(World&) {}
TweenManager::~TweenManager() = default;

void TweenManager::Add(const std::shared_ptr<TweenState>& tween) { tweens_.push_back(tween); }

// Marks matching tweens as ended without sending their completion. The address test keeps the
// tween from ending itself, as it is already listed when OnUpdate calls this.
void TweenManager::ReplaceOthers(const TweenState& tween) {
    for (auto& other : tweens_)
        if (other.get() != &tween && !other->ended && SameSlot(*other, tween)) other->ended = true;
    Sweep();
}

void TweenManager::Advance(World& world) {
    // While this is set Sweep removes nothing, so the indexes below stay valid whatever the
    // handlers stop.
    advancing_ = true;
    const double now = world.time().time;
    // Tweens started by handlers during this pass wait for the next one; the list may grow meanwhile.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, not a reference: a handler that starts a tween can make the vector reallocate.
        std::shared_ptr<TweenState> t = tweens_[i];
        // A handler of an earlier tween in this pass may have ended this one.
        if (!t->ended) Step(world, *t, now);
    }
    advancing_ = false;
    Sweep();
}

void TweenManager::Sweep() {
    if (advancing_) return;
    std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& t) { return t->ended; });
}

// Ends waiting tweens as well as running ones, and sends no completion. Called from a handler, it
// leaves the entries in the list until Advance has finished.
void TweenManager::Stop(GameObject* object) {
    if (!object) return;
    for (auto& t : tweens_)
        if (t->object.get() == object) t->ended = true;
    Sweep();
}

void TweenManager::Stop(GameObject* object, TweenKind kind) {
    if (!object) return;
    for (auto& t : tweens_)
        if (t->object.get() == object && t->kind == kind) t->ended = true;
    Sweep();
}

void TweenManager::StopByName(std::string_view name) {
    if (name.empty()) return;  // unnamed tweens are not a group
    for (auto& t : tweens_)
        if (t->name == name) t->ended = true;
    Sweep();
}

void TweenManager::StopAll() {
    // During a pass this also reaches tweens that handlers have just added, since it walks the
    // whole list.
    for (auto& t : tweens_) t->ended = true;
    Sweep();
}

// Live leaves out entries that have ended but are not yet swept, so a handler gets the right
// answer in the middle of a pass.
bool TweenManager::IsTweening(GameObject* object) const {
    return object && std::any_of(tweens_.begin(), tweens_.end(),
                                 [&](auto& t) { return Live(*t) && t->object.get() == object; });
}

bool TweenManager::IsTweening(GameObject* object, TweenKind kind) const {
    return object && std::any_of(tweens_.begin(), tweens_.end(), [&](auto& t) {
               return Live(*t) && t->object.get() == object && t->kind == kind;
           });
}

// Can be smaller than the list, which may still hold ended tweens or ones whose object is gone.
int TweenManager::count() const {
    return int(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return Live(*t); }));
}

}  // namespace nf
