#include "level/LevelHeader.h"

#include <string>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/sprite/Sprite.h"

namespace nf {

static const ComponentRegistration<LevelHeader> kLevelHeader("LevelHeader", [](TypeBuilder<LevelHeader>& t) {
    t.Message("SetLevel", &LevelHeader::SetLevel);
});

void LevelHeader::Awake() { sprite = GetComponent<Sprite>(); }

void LevelHeader::showLevel(int levelIndex) {
    Sprite* s = sprite.get();
    if (!s) {
        log::Warning("LevelHeader " + gameObject().path() + ": no sprite to show level " +
                     std::to_string(levelIndex + 1));
        return;
    }
    // An unknown name is logged by the sprite, which keeps what it showed.
    s->SetSprite("level-" + std::to_string(levelIndex + 1));
}

}  // namespace nf
