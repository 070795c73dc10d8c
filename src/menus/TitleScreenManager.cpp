/*
 * Runs the title screen as a small state machine around currentOverlay, which is null on the bare
 * title. Opening a page dims the title and turns its buttons off; hiding one either opens the page
 * named by gotoScreen or, for an empty name, gives the title back. Update uses the same state to
 * choose what the back key does. The Goto... operations move on from an open info page, while the
 * Show... operations also dim and disable, so they work from the bare title too.
 */
#include "menus/TitleScreenManager.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/sprite/Button.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteCollection.h"
#include "menus/CreditsOverlay.h"
#include "menus/HowToOverlay1.h"
#include "menus/HowToOverlay2.h"
#include "menus/InfoOverlay.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "transitions/OverlayBackground.h"
#include "voice/BGMusic.h"
#include "voice/VoiceoverSequence.h"

namespace nf {

static const ComponentRegistration<TitleScreenManager> kTitleScreenManager(
    "TitleScreenManager", [](TypeBuilder<TitleScreenManager>& t) {
        using M = TitleScreenManager;
        t.Field("callToAction", &M::callToAction);
        t.Field("callToActionTime", &M::callToActionTime);
        t.Field("clickSound", &M::clickSound);
        t.Message("PlayGame", &M::PlayGame);
        t.Message("ShowInfo", &M::ShowInfo);
        t.Message("ShowCredits", &M::ShowCredits);
        t.Message("ShowHowTo1", &M::ShowHowTo1);
        t.Message("ShowHowTo2", &M::ShowHowTo2);
        t.Message("GotoCredits", &M::GotoCredits);
        t.Message("GotoHowToPlay", &M::GotoHowToPlay);
        t.Message("BackFromCredits", &M::BackFromCredits);
        t.Message("BackFromHowTo", &M::BackFromHowTo);
        t.Message("CloseCredits", &M::CloseCredits);
        t.Message("CloseHowTo", &M::CloseHowTo);
        t.Message("CloseInfo", &M::CloseInfo);
        t.Message("HideInfo", &M::HideInfo);
        t.Message("HideCredits", &M::HideCredits);
        t.Message("HideHowTo1", &M::HideHowTo1);
        t.Message("HideHowTo2", &M::HideHowTo2);
        t.Message("EnableButtons", &M::EnableButtons);
        t.Message("DisableButtons", &M::DisableButtons);
        t.Message("ClearData", &M::ClearData);
        t.Message("GotoMoreApps", &M::GotoMoreApps);
    });

namespace {
// Looks up the parents, so a button nested deep in a page is recognised too. Start leaves such
// buttons out of uiButtons; otherwise DisableButtons would switch off the buttons of the very page
// being opened.
bool InsideAnOverlay(const GameObject& g) {
    return g.GetComponentInParent<TitleOverlay>() || g.GetComponentInParent<OverlayBackground>();
}
}  // namespace

void TitleScreenManager::Start() {
    World& w = world();
    fader = Ref<Fader>(w.FindObjectOfType<Fader>());
    info = Ref<InfoOverlay>(w.FindObjectOfType<InfoOverlay>());
    credits = Ref<CreditsOverlay>(w.FindObjectOfType<CreditsOverlay>());
    howTo1 = Ref<HowToOverlay1>(w.FindObjectOfType<HowToOverlay1>());
    howTo2 = Ref<HowToOverlay2>(w.FindObjectOfType<HowToOverlay2>());
    overlayBackground = Ref<OverlayBackground>(w.FindObjectOfType<OverlayBackground>());
    if (!fader) log::Warning("TitleScreenManager: no Fader in the scene; scenes change without a fade");
    uiButtons.clear();
    for (Button* b : w.FindObjectsOfType<Button>())
        if (!InsideAnOverlay(b->gameObject())) uiButtons.emplace_back(b);
    // Back on the title from the menus, the title's own tune plays again.
    if (BGMusic* music = BGMusic::Find(w)) music->PlayTitle();
}

void TitleScreenManager::Update() {
    // Time counts only while no page is open, and EnableButtons and DisableButtons both set it
    // back to 0. With the default of 8, five seconds on the title, a look at a page and seven
    // seconds more do not yet play the prompt.
    if (!pauseCallToAction && !callToActionPlayed) {
        callToActionCounter += world().time().deltaTime;
        if (callToActionCounter > callToActionTime) {
            callToActionCounter = 0;
            callToActionPlayed = true;
            if (VoiceoverSequence* prompt = callToAction.get()) prompt->PlayVO();
        }
    }

    if (!world().input().GetKeyDown(Key::Escape)) return;
    if (const Fader* f = fader.get(); f && !f->ShouldAllowBackButton()) return;
    if (leaving_) return;
    TitleOverlay* current = currentOverlay.get();
    // The test for a non-null current matters: on the bare title it is null, and a scene without
    // an info page has a null info as well, so the two would compare equal and the key would close
    // nothing instead of leaving the game.
    if (current && current == info.get()) {
        CloseInfo();
    } else if (current && current == credits.get()) {
        BackFromCredits();
    } else if (current && current == howTo1.get()) {
        BackFromHowTo();
    } else if (current && current == howTo2.get()) {
        // Goes through HideOverlay and ShowScreen, which makes the first how-to page current. From
        // the second page the key thus leads to the first page, then to the info page, then to the
        // bare title, and only a fourth press quits.
        HideHowTo2("howTo1");  // a page back, never out of the game from an open page
    } else {
        log::Info("TitleScreenManager: back key on the title; leaving the game");
        world().Quit();
    }
}

void TitleScreenManager::Click() {
    if (!clickSound) return;
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clickSound);
}

// Without a Fader the scene is loaded directly. If that load fails the player stays here, so the
// lock set by PlayGame is lifted and the buttons come back for another try.
void TitleScreenManager::FadeTo(const std::string& scene) {
    if (Fader* f = fader.get()) {
        f->FadeOut(scene);
    } else if (!world().scenes().LoadScene(scene)) {
        log::Error("TitleScreenManager: there is no scene \"" + scene + "\" to open");
        leaving_ = false;
        EnableButtons();
    }
}

void TitleScreenManager::PlayGame() {
    // One play per visit: a second tap during the fade must not skip the intro it has just asked for.
    if (leaving_) return;
    // Set, like the disabled buttons below, before FadeTo is called: its failure path undoes both,
    // and setting them afterwards would leave the title locked. Update also ignores the back key
    // while this is true.
    leaving_ = true;
    Click();
    DisableButtons();
    if (!GameData::seenIntro) {
        GameData::seenIntro = true;
        FadeTo("introVideo");
    } else {
        FadeTo("levelSelect");
    }
}

void TitleScreenManager::Dim() {
    if (Fader* f = fader.get()) f->Dim();
}

// Does not hide a page that is already open; HideOverlay does that before it comes here through
// ShowScreen.
void TitleScreenManager::ShowOverlay(TitleOverlay* overlay) {
    Dim();
    DisableButtons();
    if (overlay) {
        SendMessage(&overlay->gameObject(), "ResetScroll");
        overlay->Show();
    }
    currentOverlay = Ref<TitleOverlay>(overlay);
}

void TitleScreenManager::ShowInfo() {
    Click();
    ShowOverlay(info.get());
    if (OverlayBackground* bg = overlayBackground.get()) bg->Show();
    // The how-to pages' pictures are read only once someone may ask for them: from the info page, on a
    // worker, so they are there by the time its how-to button is pressed.
    for (Component* page : {static_cast<Component*>(howTo1.get()), static_cast<Component*>(howTo2.get())})
        if (page)
            for (SpriteBase* s : page->gameObject().GetComponentsInChildren<SpriteBase>(true))
                if (s->collection())
                    if (const SpriteSheet* sheet = s->collection()->sheet(); sheet && sheet->texture)
                        sheet->texture->ReadPixelsAhead();
}

void TitleScreenManager::ShowCredits() {
    Click();
    ShowOverlay(credits.get());
}

void TitleScreenManager::ShowHowTo1() {
    Click();
    ShowOverlay(howTo1.get());
}

void TitleScreenManager::ShowHowTo2() {
    Click();
    ShowOverlay(howTo2.get());
}

// Meant for a press on the info page, where the title is already dimmed and its buttons are off,
// so neither is done again. The backdrop stays up as well. Making the credits current is what lets
// the back key return to the info page rather than quit.
void TitleScreenManager::GotoCredits() {
    Click();
    if (InfoOverlay* i = info.get()) i->Hide();
    if (CreditsOverlay* c = credits.get()) {
        SendMessage(&c->gameObject(), "ResetScroll");
        c->Show();
    }
    currentOverlay = Ref<TitleOverlay>(credits.get());
}

void TitleScreenManager::GotoHowToPlay() {
    Click();
    if (InfoOverlay* i = info.get()) i->Hide();
    if (HowToOverlay1* h = howTo1.get()) {
        SendMessage(&h->gameObject(), "ResetScroll");
        h->Show();
    }
    currentOverlay = Ref<TitleOverlay>(howTo1.get());
}

// The name passed on decides where the player lands: "info" reopens the info page, while the empty
// name used by the Close... operations ends on the bare title.
void TitleScreenManager::BackFromCredits() { HideCredits("info"); }
void TitleScreenManager::BackFromHowTo() { HideHowTo1("info"); }
void TitleScreenManager::CloseCredits() { HideCredits(""); }
void TitleScreenManager::CloseHowTo() { HideHowTo1(""); }
void TitleScreenManager::CloseInfo() { HideInfo(""); }

void TitleScreenManager::HideOverlay(TitleOverlay* overlay, const std::string& gotoScreen) {
    Click();
    if (overlay) overlay->Hide();
    // Must come before SwitchOrHide, which may open another page and make it current; a reset
    // afterwards would wipe that out and the back key would quit from an open page.
    currentOverlay.reset();
    SwitchOrHide(gotoScreen);
}

void TitleScreenManager::HideInfo(std::string gotoScreen) { HideOverlay(info.get(), gotoScreen); }
void TitleScreenManager::HideCredits(std::string gotoScreen) { HideOverlay(credits.get(), gotoScreen); }
void TitleScreenManager::HideHowTo1(std::string gotoScreen) { HideOverlay(howTo1.get(), gotoScreen); }
void TitleScreenManager::HideHowTo2(std::string gotoScreen) { HideOverlay(howTo2.get(), gotoScreen); }

// When another page follows, the backdrop, the dimming and the disabled buttons are left in place,
// so the title does not light up between two pages. Only an empty name undoes all three.
void TitleScreenManager::SwitchOrHide(const std::string& gotoScreen) {
    if (!gotoScreen.empty()) {
        ShowScreen(gotoScreen);
        return;
    }
    if (OverlayBackground* bg = overlayBackground.get()) bg->Hide();
    if (Fader* f = fader.get()) f->UnDim();
    EnableButtons();
}

void TitleScreenManager::ShowScreen(const std::string& screen) {
    // The Show... operations click too; one click per tap is enough.
    std::shared_ptr<AudioClip> sound = std::move(clickSound);
    if (screen == "info")
        ShowInfo();
    else if (screen == "credits")
        ShowCredits();
    else if (screen == "howTo1")
        ShowHowTo1();
    else if (screen == "howTo2")
        ShowHowTo2();
    else
        log::Warning("TitleScreenManager: no screen \"" + screen + "\" to show");
    // While the sound is moved out, clickSound is null and Click returns at once. Every branch has
    // to reach this line; an early return above it would leave the screen without its click for
    // good.
    clickSound = std::move(sound);
}

void TitleScreenManager::EnableButtons() {
    for (auto& b : uiButtons)
        if (Button* button = b.get()) button->Enable();
    // The wait for the prompt starts again from zero once the title is usable. If the prompt has
    // already played, callToActionPlayed keeps it from playing again.
    callToActionCounter = 0;
    pauseCallToAction = false;
}

void TitleScreenManager::DisableButtons() {
    for (auto& b : uiButtons)
        if (Button* button = b.get()) button->Disable();
    callToActionCounter = 0;
    pauseCallToAction = true;
    // Stops the voice sequence on this same object, found by type; the callToAction reference is
    // not consulted.
    if (auto* own = GetComponent<VoiceoverSequence>()) own->StopVO();
}

// When the clearing succeeds, seenIntro is false again, so the next PlayGame opens "introVideo"
// instead of "levelSelect". When it fails, the flag keeps its value.
void TitleScreenManager::ClearData() {
    Click();
    GameData::ClearLevelData();
}

}  // namespace nf
