// What the level views ask of the level manager beyond named messages: its coaching routine for each
// finished shape. The level manager component (on the object tagged "LevelManager") implements this
// interface; the views find it there with GetComponent<LevelManagerHooks>() and run the routine as one of
// their own timed routines, named "ShapeCompleted", so it ends with the puzzle that asked for it.
#pragma once

#include "common/routine/Routine.h"
#include "folding/LevelMessages.h"

namespace nf {

class GameObject;

class LevelManagerHooks {
  public:
    virtual ~LevelManagerHooks() = default;
    // base: the finished shape is the bottom of the building; secondShape: it is the second one finished
    // (the third in the eighth level); levelComplete: finishing it finishes the puzzle. The routine runs
    // on the view's component, so it must hold the level manager weakly across its waits.
    virtual Routine ShapeCompleted(bool base, bool secondShape, bool levelComplete) = 0;
};

// Every named message the nets and views send to the level manager object, without argument.
inline constexpr const auto& kLevelManagerMessages = LevelMessage::kFromPuzzle;

// The hooks on the level manager object, or null (no level manager yet, or one without hooks).
LevelManagerHooks* FindLevelManagerHooks(GameObject* levelManager);

}  // namespace nf
