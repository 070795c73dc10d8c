// The scene "title", the game's front page. Play leads to the intro movie on the first play of a run and
// to the level select after that. Four overlays open over the title (the info page with its links to the
// credits and to how to play, the credits, two how-to-play pages); while one is open the title is dimmed
// and its own buttons are off. Rivet calls the child to play once if the child waits. The back key steps
// back through the overlays and, on the bare title, leaves the game.
//
// The scene's buttons call the operations below by name (Button "message", with the next screen's name as
// "parameter" for the Hide... operations). Buttons inside an overlay or its backdrop stay on while the
// title's own buttons are off.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Component.h"
#include "common/core/Lifetime.h"

namespace nf {

class Button;
class CreditsOverlay;
class Fader;
class HowToOverlay1;
class HowToOverlay2;
class InfoOverlay;
class OverlayBackground;
class TitleOverlay;
class VoiceoverSequence;

class TitleScreenManager : public Component {
  public:
    Ref<VoiceoverSequence> callToAction;
    float callToActionTime = 8;
    float callToActionCounter = 0;
    bool pauseCallToAction = false;
    bool callToActionPlayed = false;
    std::vector<Ref<Button>> uiButtons;
    Ref<Fader> fader;
    Ref<InfoOverlay> info;
    Ref<CreditsOverlay> credits;
    Ref<HowToOverlay1> howTo1;
    Ref<HowToOverlay2> howTo2;
    Ref<OverlayBackground> overlayBackground;
    Ref<TitleOverlay> currentOverlay;
    std::shared_ptr<AudioClip> clickSound;  // every button of the screen, on this object's audio source

    void PlayGame();
    void ShowInfo();
    void ShowCredits();
    void ShowHowTo1();
    void ShowHowTo2();
    void GotoCredits();
    void GotoHowToPlay();
    void BackFromCredits();
    void BackFromHowTo();
    void CloseCredits();
    void CloseHowTo();
    void CloseInfo();
    void HideInfo(std::string gotoScreen);
    void HideCredits(std::string gotoScreen);
    void HideHowTo1(std::string gotoScreen);
    void HideHowTo2(std::string gotoScreen);
    void SwitchOrHide(const std::string& gotoScreen);
    void ShowScreen(const std::string& screen);
    void EnableButtons();
    void DisableButtons();
    void ClearData();
    void GotoMoreApps() {}

  protected:
    void Start() override;
    void Update() override;

  private:
    void Click();
    void Dim();
    void ShowOverlay(TitleOverlay* overlay);
    void HideOverlay(TitleOverlay* overlay, const std::string& gotoScreen);
    void FadeTo(const std::string& scene);
    bool leaving_ = false;
};

}  // namespace nf
