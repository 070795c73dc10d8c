/*
 * Steps through a list of sprite names on a timer and writes the current one to the picture
 * component beside it. Update advances currentFrameIndex and ShowFrame displays it; Start shows
 * the authored index first, so a flip-book can begin on a later frame.
 */
#include "input/Static.h"

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Gui.h"
#include "common/sprite/Sprite.h"

namespace nf {

static const ComponentRegistration<Static> kStatic("Static", [](TypeBuilder<Static>& t) {
    t.Field("frames", &Static::frames);
    t.Field("frameTime", &Static::frameTime);
    t.Field("currentFrameIndex", &Static::currentFrameIndex);
});

void Static::Start() {
    if (frames.empty()) log::Warning("Static on " + gameObject().path() + ": no frames to show");
    ShowFrame();
}

void Static::ShowFrame() {
    if (frames.empty()) return;
    // The index is an authored field and may lie outside the list; falling back to 0 keeps the
    // lookup below in range.
    if (currentFrameIndex < 0 || currentFrameIndex >= int(frames.size())) currentFrameIndex = 0;
    const std::string& name = frames[std::size_t(currentFrameIndex)];
    if (auto* picture = GetComponent<GuiTexture>())
        picture->spriteName = name;
    else if (auto* sprite = GetComponent<SpriteBase>())
        sprite->SetSprite(name);
}

void Static::Update() {
    currentFrameTime += world().time().deltaTime;
    // The time must exceed frameTime: with 0.05 and updates of 0.02, the picture changes on the
    // third update, at 0.06.
    if (currentFrameTime <= frameTime) return;
    // One frame at most per update; the rest of the time is dropped.
    currentFrameTime = 0;
    if (frames.empty()) return;
    currentFrameIndex = (currentFrameIndex + 1) % int(frames.size());
    ShowFrame();
}

}  // namespace nf
