/*
 * Plays the story as one routine whose scenes wait for set seconds counted from its start, so a
 * late step does not push the later ones back. Camera moves, slides and drops are handed to tweens
 * that run on while the routine waits for its next moment. Objects, clips and lines that are not
 * set are skipped without changing the timetable.
 */
#include "menus/IntroStory.h"

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/particles/ParticleEmitter.h"
#include "common/tween/Tween.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "transitions/Fader.h"
#include "voice/VoiceoverSequence.h"

namespace nf {

static const ComponentRegistration<IntroStory> kIntroStory("IntroStory", [](TypeBuilder<IntroStory>& t) {
    using S = IntroStory;
    t.Field("storyCamera", &S::storyCamera);
    t.Field("rivet", &S::rivet);
    t.Field("sprocket", &S::sprocket);
    t.Field("net", &S::net);
    t.Field("houseBase", &S::houseBase);
    t.Field("houseRoof", &S::houseRoof);
    t.Field("sparkles", &S::sparkles);
    t.Field("arriveLine", &S::arriveLine);
    t.Field("foldLine", &S::foldLine);
    t.Field("cheerLine", &S::cheerLine);
    t.Field("foldSound", &S::foldSound);
    t.Field("dropSound", &S::dropSound);
    t.Field("snapSound", &S::snapSound);
    t.Field("completeSound", &S::completeSound);
    t.Field("length", &S::length);
});

void IntroStory::Start() { StartRoutine("Play", Play()); }

void IntroStory::Sound(const std::shared_ptr<AudioClip>& clip) {
    if (!clip) return;
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(clip);
}

// Position and angle share one length and one easing, so the camera arrives and stops turning at
// the same moment.
void IntroStory::CameraTo(Vec3 position, Vec3 eulerDegrees, float seconds) {
    GameObject* cam = storyCamera.get();
    if (!cam) return;
    Tween::MoveTo(cam, position, seconds).Easing("easeInOutQuad");
    Tween::RotateToEuler(cam, eulerDegrees, seconds).Easing("easeInOutQuad");
}

// The piece must stand at its final place when this is called, because that place is read as the
// landing point; a second call in mid-air would land it too high. It is lifted before it is
// switched on, so it does not flash up at rest.
void IntroStory::Drop(GameObject* piece, float height, float seconds) {
    if (!piece) return;
    const Vec3 rest = piece->transform().position();
    piece->transform().setPosition(rest + Vec3(0, height, 0));
    piece->SetActive(true);
    Tween::MoveTo(piece, rest, seconds).Easing("easeOutBounce");
}

Routine IntroStory::Play() {
    const double started = world().time().time;
    // Waits until a moment of the story, not for a length of time. If the routine began at 10 and
    // the clock shows 14.5, at(6.0) waits 1.5 s; if the clock already shows 17, the wait is 0.
    auto at = [&](double second) {
        return Wait(float(std::max(0.0, started + second - world().time().time)));
    };

    // The hosts walk in from the sides while the town comes out of the dark.
    if (GameObject* house = houseBase.get()) house->SetActive(false);
    // Base and roof stay hidden until Drop switches them on.
    if (GameObject* roof = houseRoof.get()) roof->SetActive(false);
    Vec3 rivetRest{0, 0, 0}, sprocketRest{0, 0, 0};
    if (GameObject* r = rivet.get()) {
        // Kept in local space, because the slide back in is a tween in Space::Self.
        rivetRest = r->transform().localPosition();
        r->transform().setLocalPosition(rivetRest - Vec3(700, 0, 0));
    }
    if (GameObject* s = sprocket.get()) {
        sprocketRest = s->transform().localPosition();
        s->transform().setLocalPosition(sprocketRest + Vec3(700, 0, 0));
    }
    co_await at(1.5);
    if (GameObject* r = rivet.get()) Tween::MoveTo(r, rivetRest, 1.4f, Space::Self).Easing("easeOutBack");
    co_await at(2.0);
    if (GameObject* s = sprocket.get())
        Tween::MoveTo(s, sprocketRest, 1.4f, Space::Self).Easing("easeOutBack");
    // The later slide ends at 3.4 s (2.0 + 1.4), so both hosts have arrived when the line is
    // spoken.
    co_await at(3.8);
    if (VoiceoverSequence* line = arriveLine.get()) line->PlayVO();

    // Over to a flat net, which folds up into a cube.
    co_await at(6.0);
    CameraTo({0.2f, 4.2f, -5.2f}, {42, 0, 0}, 2.0f);
    co_await at(8.3);
    if (Shape* shape = net.get())
        for (const Ref<Fold>& f : shape->folds) {
            Fold* fold = f.get();
            if (!fold) continue;
            // The faces start 0.6 s apart, and empty entries take no time. From 8.3 s on, seven
            // faces would end at about 12.5 s, still ahead of the next scene at 13.0; more would
            // delay it.
            fold->StartRoutine("animateFold", fold->animateFold(fold->foldedRotation, 0.45f));
            Sound(foldSound);
            co_await Wait(0.6f);
        }
    if (VoiceoverSequence* line = foldLine.get()) line->PlayVO();

    // Across to the empty plot, where a house is stacked from a cube and a roof.
    co_await at(13.0);
    CameraTo({4.6f, 4.6f, -5.6f}, {38, 0, 0}, 2.0f);
    co_await at(15.2);
    Drop(houseBase.get(), 4.0f, 0.9f);
    co_await at(15.8);
    // Sounds 0.6 s into the 0.9 s drop, while the piece is still bouncing.
    Sound(dropSound);
    co_await at(16.8);
    Drop(houseRoof.get(), 4.0f, 0.9f);
    co_await at(17.4);
    Sound(snapSound);
    co_await at(17.9);
    Sound(completeSound);
    if (ParticleEmitter* burst = sparkles.get()) burst->Emit(90);
    if (VoiceoverSequence* line = cheerLine.get()) line->PlayVO();

    // The whole town once more, then to black.
    co_await at(19.5);
    CameraTo({1.8f, 7.0f, -10.0f}, {36, 0, 0}, 2.5f);
    // With a length of 23 the fade begins at 21.4 s, while the last camera move, which ends at
    // 22.0 s, is still under way.
    co_await at(length - 1.6);
    if (Fader* fader = Fader::Find(world())) fader->FadeOut("");
    co_await at(length);
    log::Info("IntroStory: the end");
}

}  // namespace nf
