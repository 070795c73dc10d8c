// A button made of a sprite: pressed by the pointer going down on it, it fires when the pointer is released
// still on it, by sending a named message (with an optional argument) to a target object. While disabled
// it shows its disabled look and ignores the pointer.
//
// The hit area is the rectangle of the renderer on the button's own object (a sprite, sliced sprite or
// text), tested through the camera that shows the object's layer.
#pragma once

#include <string>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/MessageArg.h"
#include "common/sprite/Anchor.h"

namespace nf {

class GameObject;
class Renderer;

class Button : public Component {
  public:
    // The looks, as sprite names of the button's sprite; empty: keep whatever it shows. The normal look
    // defaults to the sprite shown at start.
    std::string normalSprite, pressedSprite, disabledSprite;
    Ref<GameObject> target;  // null: the button's own object
    std::string message;     // empty: the button fires nothing
    MessageArg parameter;    // sent with the message when set
    // While the button looks pressed its children (an icon on it) sink by this much, in its node's
    // units, so the icon goes down with the button face.
    Vec2 pressOffset{0, 0};

    void Enable() { setEnabled(true); }
    void Disable() { setEnabled(false); }
    bool pressed() const { return pressed_; }
    // What a release on the button does: sends the message.
    void Fire();
    // The button's hit rectangle in its node's units (empty without a renderer).
    Rect2 HitRect() const;
    bool ContainsScreenPoint(Vec2 pixel) const;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void ShowLook(const std::string& look);
    Renderer* renderer() const;
    bool pressed_ = false;  // the pointer went down on the button and has not been released
    bool inside_ = false;   // ... and is over it now
    bool sunk_ = false;     // the children are moved by pressOffset
};

}  // namespace nf
