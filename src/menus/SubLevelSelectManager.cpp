/*
 * Runs the screen where a level's puzzle is chosen. StartUp loads the level's carousel scene on
 * top of this one, connects its objects to the panel and starts the opening turn. Every later
 * change of puzzle writes GameData::subLevelIndex first and then runs AdjustUI, which passes it to
 * the header, the HUD and the carousel. The flag adjusting is the shared lock: it is held during a
 * turn, and turning, tapping another puzzle and playing are refused meanwhile.
 */
#include "menus/SubLevelSelectManager.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/Camera.h"
#include "common/sprite/Sprite.h"
#include "menus/Carousel.h"
#include "menus/CarouselFrame.h"
#include "menus/CarouselStations.h"
#include "menus/LevelSelectHUD.h"
#include "menus/PreviewCarousel.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "voice/BGMusic.h"
#include "voice/VoiceoverSequence.h"

namespace nf {

static const ComponentRegistration<SubLevelSelectManager> kSubLevelSelectManager(
    "SubLevelSelectManager", [](TypeBuilder<SubLevelSelectManager>& t) {
        t.Field("cheatButtons", &SubLevelSelectManager::cheatButtons);
        t.Field("fader", &SubLevelSelectManager::fader);
        t.Field("levelHeader", &SubLevelSelectManager::levelHeader);
        t.Field("hud", &SubLevelSelectManager::hud);
        t.Field("frame", &SubLevelSelectManager::frame);
        t.Field("swipeClip", &SubLevelSelectManager::swipeClip);
        t.Field("tapClip", &SubLevelSelectManager::tapClip);
        t.Field("voDefaultInstruction", &SubLevelSelectManager::voDefaultInstruction);
        t.Field("instructionVO", &SubLevelSelectManager::instructionVO);
        t.Field("voCompleteLoop", &SubLevelSelectManager::voCompleteLoop);
        t.Field("voIncompleteLoop", &SubLevelSelectManager::voIncompleteLoop);
        t.Field("voBackFromLevel", &SubLevelSelectManager::voBackFromLevel);
        t.Message("PlayLevel", &SubLevelSelectManager::PlayLevel);
        t.Message("GotoNextSubLevel", &SubLevelSelectManager::GotoNextSubLevel);
        t.Message("GotoPrevSubLevel", &SubLevelSelectManager::GotoPrevSubLevel);
        t.Message("AutoCompleteLevel", &SubLevelSelectManager::AutoCompleteLevel);
        t.Message("AutoCompleteAlmost", &SubLevelSelectManager::AutoCompleteAlmost);
        t.Message("GoBack", &SubLevelSelectManager::GoBack);
    });

namespace {
constexpr int kSubLevels = GameData::kSubLevelCount;
}

void SubLevelSelectManager::Start() {
    // Hidden until the start-up knows whether cheats are on.
    if (GameObject* c = cheatButtons.get()) c->SetActive(GameData::allowCheats);
    StartRoutine("StartUp", StartUp());
}

Fader* SubLevelSelectManager::TheFader() const { return fader ? fader.get() : Fader::Find(world()); }

// The steps depend on each other: the scene must be in before its objects can be found, and the
// HUD and the carousel must be connected before SetDefaultSubLevel uses them.
Routine SubLevelSelectManager::StartUp() {
    if (BGMusic* music = BGMusic::Find(world())) music->PlayLevelSelect();

    // Names count from 1 and levelIndex from 0: index 2 looks for the scene "Level 3 Select" and
    // the objects "Level 3 Carousel" and "Level 3 Preview".
    levelName = "Level " + std::to_string(GameData::levelIndex + 1);
    const std::string sceneName = levelName + " Select";
    CarouselStations::ReadAhead(world(), GameData::levelIndex + 1);
    // Additive, so this scene with its panel, and the routine waiting here, stay alive.
    AsyncOperation load = world().scenes().LoadSceneAsync(sceneName, LoadSceneMode::Additive);
    co_await load;
    if (!load.succeeded())
        log::Error("subLevelSelect: the carousel scene \"" + sceneName +
                   "\" is missing; the puzzles can still be chosen with the panel's play button");

    GameObject* carouselObject = world().Find(levelName + " Carousel");
    GameObject* previewObject = world().Find(levelName + " Preview");
    if (load.succeeded() && !carouselObject)
        log::Error(sceneName + ": no object \"" + levelName + " Carousel\"");
    if (load.succeeded() && !previewObject)
        log::Error(sceneName + ": no object \"" + levelName + " Preview\"");
    // A missing object leaves a null here, which the later code checks for, so the panel goes on
    // working without the ring.
    carousel = carouselObject ? carouselObject->GetComponent<Carousel>() : nullptr;
    if (LevelSelectHUD* h = hud.get())
        h->previewCarousel = previewObject ? previewObject->GetComponent<PreviewCarousel>() : nullptr;
    if (CarouselFrame* f = frame.get())
        if (GameObject* eye = world().Find("Carousel Camera"))
            f->carouselCamera = eye->GetComponent<Camera>();

    StartRoutine("SetDefaultSubLevel", SetDefaultSubLevel());

    const int l = GameData::levelIndex;
    if (l == 0 && !GameData::levels.empty() && !GameData::levels[0].playedLevelSelectInstructions) {
        // Marked before playing, so the first level's instructions are used up even if no voice is
        // set for them.
        GameData::levels[0].playedLevelSelectInstructions = true;
        if (VoiceoverSequence* vo = voDefaultInstruction.get()) vo->PlayVO();
    } else if (!instructionVO.empty()) {
        // Takes the voices in turn across visits. With three of them, index 2 plays the last and
        // stores 0; the remainder also brings an index left by a longer list back into range, 4
        // becoming 1.
        const int i = GameData::levelSelectVOIndex % int(instructionVO.size());
        if (VoiceoverSequence* vo = instructionVO[std::size_t(i)].get()) vo->PlayVO();
        GameData::levelSelectVOIndex = i + 1 >= int(instructionVO.size()) ? 0 : i + 1;
    }

    GameData::returningFromLevel = false;
    if (Fader* f = TheFader()) f->FadeIn();
    ready_ = true;
}

Routine SubLevelSelectManager::SetDefaultSubLevel() {
    adjusting = true;
    const int d = GameData::levels.empty() ? 0 : GameData::GetNextIncompleteSubLevel();
    // Starts one puzzle before the wanted one, so that the opening turn ends on it. For d = 3 that
    // is 2, and for d = 0 it wraps round to the last.
    GameData::subLevelIndex = d == 0 ? kSubLevels - 1 : d - 1;
    // Placed without animation; the second AdjustUI below makes the visible turn.
    StartRoutine("AdjustUI", AdjustUI(false, false));
    co_await Wait(0.25f);
    Play(swipeClip);
    GameData::subLevelIndex = d;
    StartRoutine("AdjustUI", AdjustUI(true, false));
}

// Takes the lock itself, so callers only need to test it. The level and sub-level are read once
// before any wait, so header, HUD and carousel all get the same pair.
Routine SubLevelSelectManager::AdjustUI(bool animated, bool /*spin*/) {
    adjusting = true;
    const int l = GameData::levelIndex, sl = GameData::subLevelIndex;
    if (GameObject* header = levelHeader.get()) {
        // The header's own behaviour (if it has one) hears the level; a bare picture is set here.
        SendMessage(header, "SetLevel", l);
        if (auto* picture = header->GetComponent<SpriteBase>())
            if (picture->spriteName() != "level-" + std::to_string(l + 1))
                picture->SetSprite("level-" + std::to_string(l + 1));
    }
    if (LevelSelectHUD* h = hud.get()) h->SetLevel(l, sl);
    if (Carousel* c = carousel.get()) {
        c->SetLevel(l);
        c->SetSubLevel(sl, animated);
    }
    // The lock lasts one second for an animated turn, the same time CarouselTap waits before it
    // plays. A placement without animation needs only a frame.
    if (animated)
        co_await Wait(1.0f);
    else
        co_await NextFrame();
    adjusting = false;
}

bool SubLevelSelectManager::CurrentLevelUnlocked() const { return IsLevelUnlocked(GameData::levelIndex); }

void SubLevelSelectManager::Turn(int by) {
    if (adjusting || !CurrentLevelUnlocked()) return;
    Play(swipeClip);
    // The remainder of a negative number is negative in C++, hence the added kSubLevels. With five
    // puzzles, going back from 0 gives -1, then 4; going on from 4 gives 5, then 0.
    GameData::subLevelIndex = ((GameData::subLevelIndex + by) % kSubLevels + kSubLevels) % kSubLevels;
    StartRoutine("AdjustUI", AdjustUI(true, false));
}

void SubLevelSelectManager::GotoNextSubLevel() { Turn(+1); }
void SubLevelSelectManager::GotoPrevSubLevel() { Turn(-1); }

// tapIndex is the distance from the puzzle in front: 0 plays it directly, any other value first
// turns the ring to the tapped one and then plays it.
Routine SubLevelSelectManager::CarouselTap(int tapIndex) {
    if (tapIndex == 0) {
        Play(tapClip);
        PlayLevel();
        co_return;
    }
    if (adjusting || !CurrentLevelUnlocked()) co_return;
    Play(tapClip);
    Play(swipeClip);
    int sl = GameData::subLevelIndex + tapIndex;
    // One subtraction is enough as long as tapIndex lies between 0 and kSubLevels. With five
    // puzzles, a tap 2 ahead of index 3 gives 5, which becomes 0.
    if (sl >= kSubLevels) sl -= kSubLevels;
    GameData::subLevelIndex = sl;
    StartRoutine("AdjustUI", AdjustUI(true, false));
    co_await Wait(1.0f);
    // The turn ends in the same frame; routines of other objects may resume before it lets go.
    if (adjusting) co_await NextFrame();
    // PlayLevel tests the lock again, so if another turn has begun in the meantime nothing is
    // opened.
    PlayLevel();
}

void SubLevelSelectManager::PlayLevel() {
    if (adjusting || !CurrentLevelUnlocked()) return;
    // Kept set on purpose after this point: no further turn or second play can start while the
    // screen fades. The level scene finds the choice in GameData.
    adjusting = true;
    Leave("level");
}

void SubLevelSelectManager::AutoCompleteLevel() {
    if (!GameData::allowCheats) return;
    GameData::AutoCompleteLevel(GameData::levelIndex);
    // Going back makes the level select start afresh, and its Start reads the unlocked levels
    // again.
    GoBack();
}

void SubLevelSelectManager::AutoCompleteAlmost() {
    if (!GameData::allowCheats) return;
    GameData::AutoCompleteAlmost(GameData::levelIndex);
    GoBack();
}

void SubLevelSelectManager::GoBack() { Leave("levelSelect"); }

void SubLevelSelectManager::Leave(const std::string& scene) {
    if (Fader* f = TheFader()) {
        f->FadeOut(scene);
    } else {
        log::Warning("subLevelSelect: no fader; opening " + scene + " at once");
        world().scenes().LoadScene(scene);
    }
}

void SubLevelSelectManager::Update() {
    if (!world().input().GetKeyDown(Key::Escape)) return;
    Fader* f = TheFader();
    // The back key is ignored while the fader forbids it.
    if (!f || f->ShouldAllowBackButton()) GoBack();
}

void SubLevelSelectManager::Play(const std::shared_ptr<AudioClip>& clip) {
    // Clips are optional: without one, or without an AudioSource on this object, the action goes
    // on in silence.
    if (!clip) return;
    if (AudioSource* source = GetComponent<AudioSource>()) source->PlayOneShot(clip);
}

}  // namespace nf
