// Tweens: a node's position, rotation or scale, the colour of everything drawn at and below a node, an
// audio source's volume or a plain number, changed over time along an easing curve. Game code starts one
// with a factory and sets its options in the same statement:
//
//   Tween::ColorTo(face, Color::White(), 0).OnComplete("StartFlash");
//   Tween::ColorTo(face, color, 0.3333f).Easing("easeInOutQuad").Loop(LoopType::Loop);
//   Tween::Value(levelManager, 0, 1, 0.5f).Name("groundArrowFlash").Loop(LoopType::PingPong)
//       .Easing("easeInOutQuad").OnUpdate("UpdateGroundArrow");
//   Tween::MoveUpdate(view, fingerPoint, 0.165f);  // the approach variant, issued on every frame of a drag
//
// How tweens behave:
// - Time. A tween's value is worked out from the world's game time since the tween was created, never
//   accumulated step by step, so looping tweens do not drift and the time left over at the end of a cycle
//   carries into the next. Tweens advance in phase 5 of the frame; one created earlier in the frame acts
//   in that same phase, one created by a tween's own message during phase 5 from the next frame on (its
//   time still counts from its creation).
// - Start values are read when the tween begins, after its delay: "to" tweens go from wherever the node
//   (or each material, or the volume) is then. A looping tween starts every cycle from those values.
// - Duration 0 applies the end value at the next advance and completes there, so a 0-s tween is "at once"
//   for anything drawn. Negative or non-finite durations and delays count as 0 (with a warning).
// - Replacement. A new tween of the same kind on the same object drops the running (or still waiting)
//   one at once, without its completion call. Value tweens count as the same kind only when they report
//   to the same method on the same object, so two cross-fades can run side by side on one object.
// - Messages. onStart when the tween begins; onUpdate after every step that applied a value (value
//   tweens pass the value as a float, the others pass nothing); onComplete (with its optional argument)
//   after the final value and the last onUpdate. Looping tweens never complete. Handlers may start and
//   stop tweens freely, including on the same object and kind. Messages follow the world's rules: an
//   inactive object receives none, while its tweens keep running.
// - Lifetime. A tween holds its object weakly and ends silently, without completion, once the object is
//   destroyed (or marked for destruction).
// - Easing. Named as in Easing.h; a tween that names none uses kDefaultEase (easeInOutQuad). Curves
//   that overshoot (Back, Elastic, Spring) overshoot positions, rotations, scales and values; colours
//   stay within 0..1 and volumes do not go below 0.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/MessageArg.h"
#include "common/core/Transform.h"
#include "common/core/Types.h"
#include "common/core/World.h"
#include "common/tween/Easing.h"

namespace nf {

class GameObject;

// What a tween changes; one running tween per kind and object.
enum class TweenKind {
    Move,    // position, world or local, to a point or by an offset
    Rotate,  // rotation to a quaternion or Euler angles, or turned by an added angle
    Scale,   // local scale
    Color,   // material colours of every renderer at and below the node (also alpha-only tweens)
    Volume,  // the volume of the first VolumeControl component on the object
    Value,   // a plain number handed to a method each step
};

enum class LoopType {
    None,
    Loop,      // start again from the start value after every cycle
    PingPong,  // there and back again, each way lasting the duration
};
// "none", "loop", "pingpong", without regard to case.
std::optional<LoopType> LoopTypeFromName(std::string_view name);

struct TweenState;

// A handle for setting a new tween's options; the tween is already registered when the factory returns.
// A handle of a null object (or a tween that has ended) ignores every option.
class Tween {
  public:
    // Position. Space::World moves the world position, Space::Self the local position.
    static Tween MoveTo(GameObject* object, Vec3 position, float seconds, Space space = Space::World);
    // By an offset from where the node is when the tween begins: along the world axes (Space::World) or
    // along the node's own axes at that moment (Space::Self), as Transform::Translate does.
    static Tween MoveBy(GameObject* object, Vec3 offset, float seconds, Space space = Space::World);

    // Rotation, by the shortest turn from the start rotation to the target (world or local).
    static Tween RotateTo(GameObject* object, Quat rotation, float seconds, Space space = Space::World);
    // Euler angles in degrees (z, then x, then y) are turned into a rotation first, so the tween takes
    // the shortest way there: use RotateAdd for whole turns.
    static Tween RotateToEuler(GameObject* object, Vec3 degrees, float seconds, Space space = Space::World);
    // Turns by `degrees` about `axis`, starting from the rotation at the start: about the node's own
    // axis (Space::Self) or a world axis (Space::World). Any angle, 360 degrees included.
    static Tween RotateAdd(GameObject* object, Vec3 axis, float degrees, float seconds,
                           Space space = Space::Self);

    // Local scale.
    static Tween ScaleTo(GameObject* object, Vec3 scale, float seconds);

    // Every material of every renderer on the object and below it (inactive ones included), each from its
    // own colour at the start; materials that appear under the node while the tween runs join it from
    // their colour at that moment. AlphaTo changes the alpha only.
    static Tween ColorTo(GameObject* object, Color color, float seconds);
    static Tween AlphaTo(GameObject* object, float alpha, float seconds);

    // The volume of the first component on the object that is a VolumeControl (an audio source).
    static Tween VolumeTo(GameObject* object, float volume, float seconds);

    // A number from `from` to `to`, handed to the OnUpdate method each step.
    static Tween Value(GameObject* object, float from, float to, float seconds);

    // The approach variant, issued on every frame by the caller. It acts at once, in the frame it is
    // issued: the node covers the fraction 1 - exp(-dt / time) of the remaining way to the target, dt being
    // the frame's duration, so it follows a moving target smoothly, the more slowly the larger `time`,
    // whatever the frame rate. time <= 0 puts the node on the target. Issuing one drops a running tween of
    // the same kind on the object (the latest request wins).
    static void MoveUpdate(GameObject* object, Vec3 target, float time, Space space = Space::World);
    static void ScaleUpdate(GameObject* object, Vec3 target, float time);
    static void RotateUpdate(GameObject* object, Quat target, float time, Space space = Space::World);

    Tween& Delay(float seconds);
    // By name as in Easing.h ("easeInOutQuad", "easeinOutQuad" ...); unknown names warn and use the default.
    Tween& Easing(std::string_view name);
    Tween& Easing(Ease ease);
    Tween& Loop(LoopType type);
    // For TweenManager::StopByName.
    Tween& Name(std::string name);
    // Named messages; without a target they go to the tween's own object.
    Tween& OnStart(std::string_view message, GameObject* target = nullptr);
    Tween& OnUpdate(std::string_view message, GameObject* target = nullptr);
    Tween& OnComplete(std::string_view message, GameObject* target = nullptr, MessageArg arg = {});

    // True while the tween waits or runs.
    bool isRunning() const;

  private:
    explicit Tween(std::shared_ptr<TweenState> state) : state_(std::move(state)) {}
    static Tween Make(GameObject* object, TweenState&& state);
    std::shared_ptr<TweenState> state_;
};

// Runs every tween of one world; obtained with world.Service<TweenManager>().
class TweenManager : public WorldService {
  public:
    explicit TweenManager(World& world);
    ~TweenManager() override;

    void Advance(World& world) override;
    // Before audio, so that a volume change is heard in the same frame.
    int order() const override { return -10; }

    // Every tween on the object (not its children).
    void Stop(GameObject* object);
    void Stop(GameObject* object, TweenKind kind);
    // Every tween with that name, on any object.
    void StopByName(std::string_view name);
    void StopAll();

    bool IsTweening(GameObject* object) const;
    bool IsTweening(GameObject* object, TweenKind kind) const;
    // Tweens waiting or running.
    int count() const;

  private:
    friend class Tween;
    void Add(const std::shared_ptr<TweenState>& tween);
    // Drops every other live tween that the given one replaces.
    void ReplaceOthers(const TweenState& tween);
    void Sweep();

    std::vector<std::shared_ptr<TweenState>> tweens_;
    bool advancing_ = false;
};

}  // namespace nf
