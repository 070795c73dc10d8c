/*
 * Resolves the coaching interface on each call; a null object yields null.
 */
#include "views/LevelManagerHooks.h"

#include "common/core/GameObject.h"

namespace nf {

LevelManagerHooks* FindLevelManagerHooks(GameObject* levelManager) {
    return levelManager ? levelManager->GetComponent<LevelManagerHooks>() : nullptr;
}

}  // namespace nf
