// The level select ("levelSelect"): eight level buttons in two rows of four, locked levels grey with a
// padlock. A tap on an open level leads to its sub-level select; the back key leads to "title". A reset
// button (clearing all progress, then back to "title") shows once the whole game is finished, or, in
// the debug mode, after four hidden spots are tapped in order.
// Uses: common, progress, transitions (Fader), voice (music), menus.
#pragma once

#include <memory>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

struct AudioClip;
class Camera2D;
class Fader;
class GameObject;
class LevelSelectButton;

class LevelSelectManager : public Component {
  public:
    Ref<Camera2D> cam;  // null: the 2D camera of the first button's layer
    Ref<Fader> fader;   // null: the scene's fader
    std::vector<Ref<LevelSelectButton>> levelSelectButtons;
    Ref<GameObject> resetArea;
    Ref<GameObject> resetButton;
    std::shared_ptr<AudioClip> clickClip;  // each press that leaves the screen
    int resetCount = 0;
    bool goingToLevel = false;

    void GotoLevel(int levelIndex);
    void GotoLevel1() { GotoLevel(0); }
    void GotoLevel2() { GotoLevel(1); }
    void GotoLevel3() { GotoLevel(2); }
    void GotoLevel4() { GotoLevel(3); }
    void GotoLevel5() { GotoLevel(4); }
    void GotoLevel6() { GotoLevel(5); }
    void GotoLevel7() { GotoLevel(6); }
    void GotoLevel8() { GotoLevel(7); }
    void GoBack();
    void ResetGame();
    void ShowResetButton1();
    void ShowResetButton2();
    void ShowResetButton3();
    void ShowResetButton4();

  protected:
    void Start() override;
    void Update() override;

  private:
    void HandleDeviceBackButton();
    void DisableButtons();
    void ShowResetButton();
    void PlaceButtons();
    void Click();
    Fader* TheFader() const;
    void Leave(const std::string& scene);
};

}  // namespace nf
