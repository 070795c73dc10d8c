/*
 * Turns pointer input into a press, a change of look and a message. Update follows one press from
 * pointer down to release, testing the pointer against HitRect through the camera of the object's
 * layer. ShowLook changes the sprite and moves the children together, so both stay in step with
 * the pressed state. Enabling or disabling the button drops a press under way.
 */
#include "common/sprite/Button.h"

#include <limits>

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/TextMesh.h"

namespace nf {

Renderer* Button::renderer() const { return GetComponent<Renderer>(); }

// A sprite's bounds come before a text's, and the bare mesh bounds are the last resort. The empty
// rectangle contains no point, because its upper edges are outside, so a button with nothing to
// show cannot be hit.
Rect2 Button::HitRect() const {
    if (auto* s = GetComponent<SpriteBase>()) return s->bounds();
    if (auto* t = GetComponent<TextMesh>()) return t->bounds();
    const Renderer* r = renderer();
    const Mesh* m = r ? r->mesh() : nullptr;
    if (!m || m->positions.empty()) return {};
    return {Vec2(m->boundsMin), Vec2(m->boundsMax)};
}

bool Button::ContainsScreenPoint(Vec2 pixel) const {
    Vec2 local;
    return ScreenToLocalPoint(gameObject(), pixel, local) && HitRect().Contains(local);
}

// The children move only when the sunk state changes, so repeated calls do not add up: with
// pressOffset (0, -4) a child at y 10 goes to 6 and later back to 10. pressOffset must therefore
// stay the same while the button is sunk. An empty look leaves the sprite alone but still lets the
// children rise.
void Button::ShowLook(const std::string& look) {
    const bool sink = !look.empty() && look == pressedSprite;
    if (sink != sunk_ && pressOffset != Vec2(0, 0)) {
        const Vec3 by(sink ? pressOffset : -pressOffset, 0);
        for (Transform* child : transform().children()) child->setLocalPosition(child->localPosition() + by);
        sunk_ = sink;
    }
    if (look.empty()) return;
    if (auto* s = GetComponent<SpriteBase>(); s && s->spriteName() != look) s->SetSprite(look);
}

void Button::Awake() {
    if (normalSprite.empty())
        if (auto* s = GetComponent<SpriteBase>()) normalSprite = s->spriteName();
}

void Button::OnEnable() {
    pressed_ = inside_ = false;
    ShowLook(normalSprite);
}

void Button::OnDisable() {
    pressed_ = inside_ = false;
    // Switching the object off is not disabling the button: only a switched-off button looks disabled.
    ShowLook(enabled() ? normalSprite : (disabledSprite.empty() ? normalSprite : disabledSprite));
}

void Button::Update() {
    const Input& in = world().input();
    // A new press is judged by where it starts: one that begins elsewhere and slides onto the
    // button leaves pressed_ false and does nothing.
    if (Pointer::Down(in)) {
        pressed_ = inside_ = ContainsScreenPoint(Pointer::Position(in));
        if (pressed_) ShowLook(pressedSprite);
        return;
    }
    if (!pressed_) return;
    bool over = ContainsScreenPoint(Pointer::Position(in));
    // Testing Held as well ends a press whose Up was not seen here, such as one falling in the
    // same frame as the Down, which returns early above.
    if (Pointer::Up(in) || !Pointer::Held(in)) {
        // A touch the system took away (a call, a gesture of the device) is not a release.
        bool canceled = !in.touches.empty() && in.touches[0].phase == TouchPhase::Canceled;
        // The state and look are reset before Fire, so whatever the message sets off finds the
        // button already released.
        pressed_ = inside_ = false;
        ShowLook(normalSprite);
        if (over && !canceled) Fire();
        return;
    }
    // Sliding off shows the button let go; sliding back on presses it again.
    if (over != inside_) ShowLook(over ? pressedSprite : normalSprite);
    inside_ = over;
}

void Button::Fire() {
    if (message.empty()) return;
    GameObject* to = target ? target.get() : &gameObject();
    world().SendMessage(to, message, parameter);
}

static const ComponentRegistration<Button> kButton("Button", [](TypeBuilder<Button>& t) {
    t.Field("normalSprite", &Button::normalSprite);
    t.Field("pressedSprite", &Button::pressedSprite);
    t.Field("disabledSprite", &Button::disabledSprite);
    t.Field("pressOffset", &Button::pressOffset);
    t.Field("target", &Button::target);
    t.Field("message", &Button::message);
    // Any plain JSON value: true/false, a whole number, a number, a text.
    t.Custom("parameter", [](Component& c, const nlohmann::json& j, FieldReader&) {
        auto& b = static_cast<Button&>(c);
        // The whole-number test must come before the general one, which accepts whole numbers too:
        // 3 is stored as an int, 3.5 through ReadNumber. Null clears the parameter.
        if (j.is_null())
            b.parameter = {};
        else if (j.is_boolean())
            b.parameter = j.get<bool>();
        else if (j.is_number_integer())
            b.parameter =
                int(ReadInteger(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        else if (j.is_number())
            b.parameter = ReadNumber(j);
        else if (j.is_string())
            b.parameter = j.get<std::string>();
        else
            FieldReader::Fail("expected true/false, a number or a text, got " + Brief(j));
    });
    t.Message("Enable", &Button::Enable);
    t.Message("Disable", &Button::Disable);
});

}  // namespace nf
