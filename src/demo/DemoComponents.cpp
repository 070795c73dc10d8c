/*
 * Small components that show the engine's parts at work. A metronome routine sends a message on a
 * timer, and a receiver answers it with a turn and a colour; a press adds sound and particles. Two
 * more open scenes and an overlay, going through the Fader when the world has one and doing
 * without it otherwise. The registrations tie fields and messages to string names, which is how
 * SendMessage finds its method.
 */
#include "demo/DemoComponents.h"

#include "common/audio/AudioSource.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/particles/ParticleEmitter.h"
#include "common/tween/Tween.h"
#include "transitions/Fader.h"

namespace nf {

static const ComponentRegistration<DemoMetronome> kMetronome(
    "DemoMetronome", [](TypeBuilder<DemoMetronome>& t) {
        t.Field("interval", &DemoMetronome::interval);
        t.Field("beats", &DemoMetronome::beats);
        t.Field("quitWhenDone", &DemoMetronome::quitWhenDone);
        t.Field("target", &DemoMetronome::target);
    });

static const ComponentRegistration<DemoReceiver> kReceiver("DemoReceiver", [](TypeBuilder<DemoReceiver>& t) {
    t.Field("sound", &DemoReceiver::sound);
    t.Field("sparkles", &DemoReceiver::sparkles);
    // The metronome sends this very string; the compiler does not notice if the two differ.
    t.Message("Beat", &DemoReceiver::Beat);
    t.Message("Pressed", &DemoReceiver::Pressed);
});

static const ComponentRegistration<DemoSceneSwitch> kSwitch("DemoSceneSwitch",
                                                            [](TypeBuilder<DemoSceneSwitch>& t) {
                                                                t.Field("backScene",
                                                                        &DemoSceneSwitch::backScene);
                                                                t.Message("Open", &DemoSceneSwitch::Open);
                                                            });

static const ComponentRegistration<DemoOverlay> kOverlay("DemoOverlay", [](TypeBuilder<DemoOverlay>& t) {
    t.Field("overlay", &DemoOverlay::overlay);
    t.Message("Open", &DemoOverlay::Open);
    t.Message("Close", &DemoOverlay::Close);
});

void DemoOverlay::Open() {
    // A repeated Open is ignored, so each Dim is matched by one UnDim in Close.
    if (open) return;
    open = true;
    if (Fader* fader = Fader::Find(world())) fader->Dim();
    SendMessage(overlay.get(), "SlideIn");
}

void DemoOverlay::Close() {
    if (!open) return;
    open = false;
    if (Fader* fader = Fader::Find(world())) fader->UnDim();
    SendMessage(overlay.get(), "SlideOut");
}

void DemoOverlay::Update() {
    if (!open || !world().input().GetKeyDown(Key::Escape)) return;
    const Fader* fader = Fader::Find(world());
    // A fader can refuse the key; without one, Escape closes the overlay.
    if (!fader || fader->ShouldAllowBackButton()) Close();
}

void DemoSceneSwitch::Open(std::string scene) {
    if (Fader* fader = Fader::Find(world()))
        fader->FadeOut(scene);
    else
        world().scenes().LoadScene(scene);
}

void DemoSceneSwitch::Update() {
    // An empty backScene turns the Escape key off for this scene.
    if (backScene.empty() || !world().input().GetKeyDown(Key::Escape)) return;
    const Fader* fader = Fader::Find(world());
    if (!fader || fader->ShouldAllowBackButton()) Open(backScene);
}

void DemoMetronome::Start() { StartRoutine("Tick", Tick()); }

// Waits before it beats, so the first beat comes one interval after the start. If count has
// already reached beats, it goes straight to the closing message.
Routine DemoMetronome::Tick() {
    while (count < beats) {
        co_await Wait(interval);
        ++count;
        // Half the interval each way, so a rise and a fall fill one beat: with 1 s, 0.5 s up and
        // 0.5 s down.
        Tween::MoveBy(&gameObject(), {0, 0.5f, 0}, interval * 0.5f)
            .Easing("easeOutQuad")
            .Loop(LoopType::PingPong);
        SendMessage(target.get(), "Beat");
    }
    log::Info("Demo finished after " + std::to_string(count) + " beats");
    if (quitWhenDone) world().Quit();
}

void DemoReceiver::Beat() {
    ++beatsHeard;
    Tween::RotateAdd(&gameObject(), {0, 1, 0}, 90, 0.4f).Easing("easeOutBack");
    static const Color kColours[] = {
        {0.95f, 0.43f, 0, 1}, {0.35f, 0.77f, 0.78f, 1}, {1, 0.85f, 0, 1}, {0.51f, 0.75f, 0.23f, 1}};
    // The count went up first, so a beatsHeard of 5 picks index 1, the second colour, and a
    // multiple of 4 picks the first.
    Tween::ColorTo(&gameObject(), kColours[beatsHeard % 4], 0.3f);
}

// The sound and the sparkles are optional, each skipped when its component is absent. The press
// also counts as a beat, so it moves the colour on by one.
void DemoReceiver::Pressed() {
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(sound);
    if (ParticleEmitter* burst = sparkles.get()) burst->Emit(40);
    Beat();
}

}  // namespace nf
