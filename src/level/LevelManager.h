// Level flow and coaching: the level scene ("level") and what runs one puzzle in it. The level manager
// loads the chosen puzzle ("Level 3-2") and its level's help ("Help 3") on top of the level scene, starts
// the puzzle's view, the music and the opening coaching, and lifts the input gate; it answers the HUD,
// the overlays, the back key and every gameplay message with sounds, coaching lines and hints; it records
// a finished puzzle and moves on to the next one, the level select or the end screen.
// Also here: the coaching player (Scaffolding), the timer, the pause, completion and help overlays.
// Uses: common, progress, views, voice, transitions.
//
// The component's behaviour is split over three sources by concern:
//   LevelManager.cpp            start-up, pause, help, restart, leaving and the back key
//   LevelManagerReactions.cpp   the answers to gameplay messages, the ground arrow, the completion sound
//   LevelManagerCompletion.cpp  finished shapes, the finished puzzle and the choice of the next one
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "level/ScaffoldingLine.h"
#include "views/LevelManagerHooks.h"

namespace nf {

class Button;
class CompleteOverlay;
class Fader;
class GameObject;
class HelpOverlay;
class LevelTimer;
class LevelView;
class MultiShapeLevelView;
class PausedOverlay;
class Scaffolding;
class SpriteBase;
struct LevelData;

class LevelManager : public Component, public LevelManagerHooks {
  public:
    using voidDelLevelInteraction = std::function<void()>;
    using voidDelLevelComplete = std::function<void()>;

    // Scene settings.
    Ref<Button> pauseButton;
    Ref<Button> helpButton;
    std::vector<std::shared_ptr<AudioClip>> completeSounds;
    std::shared_ptr<AudioClip> dockClip, snapClip, wrongClip, foldedClip, unfoldedClip, shapeCompleteClip,
        buildingCompleteClip, allBuildingCompleteClip, dropClip;
    Ref<Scaffolding> scaffolding;
    Ref<GameObject> levelNumber;
    Ref<SpriteBase> groundArrow;
    Ref<GameObject> completeParticles;
    Ref<GameObject> helpHolder;

    // Kept by the level manager.
    bool flashing = false;
    Ref<LevelTimer> timer;
    Ref<Fader> fader;
    Ref<HelpOverlay> helpOverlay;
    Ref<PausedOverlay> pausedOverlay;
    Ref<CompleteOverlay> completeOverlay;
    Ref<LevelView> levelView;
    Ref<MultiShapeLevelView> multiShapeLevelView;
    std::string levelName;
    bool taughtFolding = false;
    bool taughtPanning = false;
    bool taughtBase = false;
    bool taughtMoreShapes = false;
    bool justPlayedDock = false;
    LevelData* levelData = nullptr;
    ScaffoldingLine combinedHelpLine = ScaffoldingLine::NONE;
    Ref<Component> currentOverlay;
    voidDelLevelInteraction LevelInteractionHandler;
    voidDelLevelComplete LevelCompleteHandler;

    // --- lifecycle (scene wiring: ShowHelp, PauseLevel, UnPauseLevel, RestartLevel, ExitLevel)
    Routine StartUp();
    Routine RestartLevel();
    Routine ScaffoldingVisuals();
    void ScaffoldingCancelled();
    void LevelInteraction();
    void LevelComplete();
    void ShowHelp();
    Routine HideHelp();
    void PauseLevel();
    Routine UnPauseLevel();
    void ExitLevel();
    // The opening line of a level (0-based), or NONE.
    static ScaffoldingLine CombinedHelpLineFor(int levelIndex);

    // --- gameplay messages
    void NetDoubleTap();
    void FoldFolded();
    void FoldUnfolded();
    void ShapeDropped();
    void PlaySnapSound();
    Routine PlayDockSound();
    void WrongAction();
    void NoFoldForAwhile();
    void NoFoldForLongTime();
    void TryToFoldBase();
    void MoreShapesToFold();
    void RotateTop();
    void SecondShapeSnapped();
    void RotateLast();
    void WrongShapeOnStack();
    void HowToRotate();
    void IncorrectlyStacked();
    void PlayBuildingCompleteSound();
    void PlayHelpVO(ScaffoldingLine line);
    void StopScaffolding();
    void StartFlashingGroundArrow();
    void CheckForArrow();
    void StopFlashGroundArrow();
    void UpdateGroundArrow(float alpha);
    void UpdateGroundArrowStop(float alpha);
    void AddIdleTimeToShape(float time);

    // --- completion (scene wiring: GotoNextLevel)
    Routine ShapeCompleted(bool base, bool secondShape, bool levelComplete) override;
    Routine ShowLevelComplete();
    void GotoNextLevel();
    // Where GotoNextLevel leads from the current sub-level, changing the indices as it goes.
    static std::string ChooseNextScene(bool wasComplete);

    // True once the child is on the way out (a fade to another scene has been asked for).
    bool leaving() const { return leaving_; }
    // True once the puzzle and help scenes are in and play has begun.
    bool ready() const { return ready_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    void HandleDeviceBackButton();
    void SetupGroundArrow();
    Routine PlayLevelStartVO();
    void Play(const std::shared_ptr<AudioClip>& clip);
    void Line(ScaffoldingLine line);
    void CancelFlashing();
    void SetHudButtons(bool on);
    void HideGroundArrow();
    // False (and logged) when there is no such scene; then nothing changes.
    bool LeaveFor(const std::string& scene);
    bool LevelFresh() const;
    bool ConnectPuzzle(GameObject* root);
    void QuietPuzzleCameras();
    // The puzzle's table keeps its nets and slots out from under the hosts who peek in while they speak.
    void KeepHostsCornerClear();
    bool IndicesInRange() const;

    bool leaving_ = false;
    bool ready_ = false;
};

}  // namespace nf
