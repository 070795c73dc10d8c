/*
 * Swaps a GuiTexture's sprite as the pointer comes and goes, and on a click plays a sound and
 * sends a message. Update hit-tests the touches or, when there are none, the mouse; both paths
 * work through setHighlight, Leave and Click. mouseInside_ holds the mouse's last state so that
 * entering and leaving each act once, while touchInside records that a touch began on the picture.
 */
#include "input/UIButton.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/sprite/Gui.h"

namespace nf {

static const ComponentRegistration<UIButton> kUIButton("UIButton", [](TypeBuilder<UIButton>& t) {
    t.Field("clickSound", &UIButton::clickSound);
    t.Field("normalTexture", &UIButton::normalTexture);
    t.Field("overTexture", &UIButton::overTexture);
    t.Field("actionTarget", &UIButton::actionTarget);
    t.Field("actionMessage", &UIButton::actionMessage);
    t.Field("actionParameter", &UIButton::actionParameter);
    t.Message("Enable", &UIButton::Enable);
    t.Message("Disable", &UIButton::Disable);
    t.Message("setHighlight", &UIButton::setHighlight);
});

GuiTexture* UIButton::Picture() const { return GetComponent<GuiTexture>(); }

void UIButton::Start() {
    GuiTexture* picture = Picture();
    if (!picture) {
        log::Warning("UIButton on " + gameObject().path() + ": no GuiTexture to show or touch");
        return;
    }
    // setHighlight overwrites spriteName, so the picture shown now is kept as the one to go back
    // to.
    if (normalTexture.empty()) normalTexture = picture->spriteName;
}

void UIButton::setHighlight(bool highlight) {
    GuiTexture* picture = Picture();
    if (!picture) return;
    const std::string& name = highlight ? overTexture : normalTexture;
    // An empty name leaves the picture alone, so a button without an overTexture does not change
    // when highlighted.
    if (!name.empty()) picture->spriteName = name;
}

void UIButton::Leave() {
    setHighlight(false);
    touchInside = false;
}

void UIButton::Click() {
    // Click is public and can be called from outside Update, so a disabled button has to refuse
    // here as well.
    if (!enabled()) return;
    if (clickSound) {
        if (auto* source = GetComponent<AudioSource>())
            source->PlayOneShot(clickSound);
        else
            log::Warning("UIButton on " + gameObject().path() + ": a click sound but no AudioSource");
    }
    if (actionMessage.empty()) return;
    GameObject* target = actionTarget.get() ? actionTarget.get() : &gameObject();
    SendMessage(target, actionMessage, MessageArg(actionParameter));
}

void UIButton::Update() {
    const GuiTexture* picture = Picture();
    if (!picture) return;
    const Input& in = world().input();
    if (in.touchCount() == 0) {
        const bool inside = picture->HitTest(in.mousePosition);
        if (inside && !mouseInside_) setHighlight(true);
        if (!inside && mouseInside_) Leave();
        mouseInside_ = inside;
        // The mouse clicks on the press, whereas a touch clicks on its release.
        if (inside && in.GetMouseButtonDown(0)) Click();
        return;
    }
    for (int i = 0; i < in.touchCount(); ++i) {
        const Touch& t = in.GetTouch(i);
        if (!picture->HitTest(t.position)) {
            Leave();
        } else if (t.phase == TouchPhase::Began) {
            touchInside = true;
            setHighlight(true);
        } else if (t.phase == TouchPhase::Ended) {
            // A finger that slid off the picture has lost touchInside through Leave, and sliding
            // back does not restore it, so its release does not click.
            if (touchInside) Click();
            Leave();
        }
    }
}

void UIButton::Enable() { setEnabled(true); }

void UIButton::Disable() {
    setEnabled(false);
    Leave();
    // Forgetting the mouse lets a button that is enabled again under a resting mouse light up,
    // because Update then sees the mouse as entering.
    mouseInside_ = false;
}

}  // namespace nf
