/*
 * Runs one test puzzle scene in place of a full level manager. Start looks for the puzzle view and
 * hands it a callback that counts finished puzzles. While the child plays, named messages arrive
 * at Heard, which logs them and picks a sound, and finished shapes arrive through the
 * ShapeCompleted hook. Both paths can lead to CelebrateBuilding: a message asks for it, or a shape
 * that finishes the puzzle does. The sounds go out through an AudioSource on the same object.
 */
#include "demo/PuzzleStandIn.h"

#include "common/audio/AudioSource.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "folding/LevelMessages.h"
#include "progress/GameData.h"
#include "views/Celebration.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"

namespace nf {

static const ComponentRegistration<PuzzleStandIn> kStandIn(
    "PuzzleStandIn", [](TypeBuilder<PuzzleStandIn>& t) {
        t.Field("foldedSound", &PuzzleStandIn::foldedSound);
        t.Field("unfoldedSound", &PuzzleStandIn::unfoldedSound);
        t.Field("dockSound", &PuzzleStandIn::dockSound);
        t.Field("snapSound", &PuzzleStandIn::snapSound);
        t.Field("dropSound", &PuzzleStandIn::dropSound);
        t.Field("wrongSound", &PuzzleStandIn::wrongSound);
        t.Field("shapeCompleteSound", &PuzzleStandIn::shapeCompleteSound);
        t.Field("buildingCompleteSound", &PuzzleStandIn::buildingCompleteSound);
        t.Field("backScene", &PuzzleStandIn::backScene);
        // One handler is made for each listed name. The name is copied into a string that the
        // handler owns, because the handler is called long after this loop variable is gone. The
        // message argument is dropped.
        for (std::string_view name : kLevelManagerMessages) {
            std::string n(name);
            t.Message(n, std::function<void(PuzzleStandIn&, const MessageArg&)>(
                             [n](PuzzleStandIn& p, const MessageArg&) { p.Heard(n); }));
        }
    });

void PuzzleStandIn::Start() {
    // Faces ignore the finger while this flag is set (Fold::Update returns early), so it is
    // cleared before the view starts.
    GameData::paused = false;
    // The multi-shape view is looked for first, so a scene that holds both kinds starts just that
    // one.
    if (auto* building = world().FindObjectOfType<MultiShapeLevelView>()) {
        building->StartLevel(nullptr, [this] { Completed(); });
    } else if (auto* single = world().FindObjectOfType<LevelView>()) {
        single->StartLevel(nullptr, [this] { Completed(); });
    } else {
        log::Error("PuzzleStandIn: no puzzle view in the scene");
    }
}

void PuzzleStandIn::Update() {
    const Input& in = world().input();
    if (in.GetKeyDown(Key::R)) world().scenes().LoadScene(gameObject().scene()->name());
    // An empty backScene turns the Escape key off.
    if (in.GetKeyDown(Key::Escape) && !backScene.empty()) world().scenes().LoadScene(backScene);
}

void PuzzleStandIn::Play(const std::shared_ptr<AudioClip>& clip) {
    // Without an AudioSource on this object the clip is skipped silently.
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clip);
}

void PuzzleStandIn::Heard(const std::string& message) {
    // The nets repeat this one for every probe ray of a press on the base: keep it out of the log.
    if (message != LevelMessage::TryToFoldBase) log::Info("Level manager heard " + message);
    // A name without a branch here, such as RotateTop, is logged and gets no answer. Three
    // different mistakes share the wrong sound.
    if (message == LevelMessage::FoldFolded)
        Play(foldedSound);
    else if (message == LevelMessage::FoldUnfolded)
        Play(unfoldedSound);
    else if (message == LevelMessage::PlayDockSound)
        Play(dockSound);
    else if (message == LevelMessage::PlaySnapSound)
        Play(snapSound);
    else if (message == LevelMessage::ShapeDropped)
        Play(dropSound);
    else if (message == LevelMessage::WrongAction || message == LevelMessage::IncorrectlyStacked ||
             message == LevelMessage::WrongShapeOnStack)
        Play(wrongSound);
    else if (message == LevelMessage::PlayBuildingCompleteSound)
        CelebrateBuilding();
    else if (message == LevelMessage::NetDoubleTap) {
        // As the level manager does: a double tap on the net being folded sends it back to the library.
        if (auto* building = world().FindObjectOfType<MultiShapeLevelView>()) building->NetDoubleTap();
    }
}

Routine PuzzleStandIn::ShapeCompleted(bool base, bool secondShape, bool levelComplete) {
    log::Info(std::string("Shape completed: base ") + (base ? "yes" : "no") + ", second " +
              (secondShape ? "yes" : "no") + ", puzzle done " + (levelComplete ? "yes" : "no"));
    // As the level does: the shape that finishes the puzzle gets the puzzle's party, not its own sound.
    if (levelComplete)
        CelebrateBuilding();
    else
        Play(shapeCompleteSound);
    // Nothing above waits, so this statement is what makes the function a coroutine, as its
    // Routine result needs.
    co_return;
}

void PuzzleStandIn::CelebrateBuilding() {
    GameObject* finished = nullptr;
    if (auto* single = world().FindObjectOfType<LevelView>()) finished = single->GetCompleteNode();
    // Asked second, so in a scene with both views the multi-shape answer replaces the single
    // net's, even when it is null.
    if (auto* building = world().FindObjectOfType<MultiShapeLevelView>())
        finished = building->GetCompleteNode();
    // With no finished node there is nothing to make hop, but the jingle below still plays.
    if (finished) Celebration::Of(world()).CelebrateBuilding(finished);
    Celebration::PlayJingle(GetComponent<AudioSource>(), buildingCompleteSound);
}

void PuzzleStandIn::Completed() {
    ++completions;
    log::Info("Puzzle complete");
    // The jingle came with the finish: a building asks for it ("PlayBuildingCompleteSound"), a single
    // net's last shape brings it (ShapeCompleted).
}

}  // namespace nf
