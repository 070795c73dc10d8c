/*
 * Covers the view with a black box and changes its alpha over time, to reveal a scene, hide it
 * before the next one loads, or darken it part way. Start finds the box among the children, sizes
 * it to the camera and picks the opening state. Each fade switches the box on and starts a tween,
 * which reports back by message name: UpdateFade paints the new alpha, and a completion message
 * settles the state. A fade out with a scene name ends in loading that scene, or in fading back in
 * if the load fails.
 */
#include "transitions/Fader.h"

#include <functional>
#include <vector>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "common/tween/Tween.h"

namespace nf {

// The tweens find their callbacks by these message names, so a name changed here must also change
// in TweenAlpha and its callers.
static const ComponentRegistration<Fader> kFader("Fader", [](TypeBuilder<Fader>& t) {
    t.Field("cam", &Fader::cam);
    t.Field("startBlack", &Fader::startBlack);
    t.Field("fadeIn", &Fader::fadeIn);
    t.Field("fadeTime", &Fader::fadeTime);
    t.Field("fullAlpha", &Fader::fullAlpha);
    t.Field("dimAlpha", &Fader::dimAlpha);
    t.Message("FadeIn", &Fader::FadeIn);
    t.Message("FadeOut", &Fader::FadeOut);
    t.Message("Dim", &Fader::Dim);
    t.Message("UnDim", &Fader::UnDim);
    t.Message("UpdateFade", &Fader::UpdateFade);
    t.Message("FadeInComplete", &Fader::FadeInComplete);
    t.Message("FadeOutComplete", &Fader::FadeOutComplete);
    t.Message("DimComplete", &Fader::DimComplete);
    t.Message("UnDimComplete", &Fader::UnDimComplete);
});

namespace {

GameObject* ChildNamed(GameObject& parent, std::string_view name) {
    for (Transform* child : parent.transform().children())
        if (child->gameObject().name() == name) return &child->gameObject();
    return nullptr;
}

// Visits a parent before its children; an inactive or dying object cuts off its whole branch.
void ForEachActiveObject(GameObject& object, const std::function<void(GameObject&)>& visit) {
    if (!object.activeInHierarchy() || object.isDestroyPending()) return;
    visit(object);
    for (Transform* child : object.transform().children()) ForEachActiveObject(child->gameObject(), visit);
}

}  // namespace

Fader* Fader::Find(World& world) { return world.FindObjectOfType<Fader>(); }

// Tries the assigned camera, then the one for this object's layer, then whichever the world finds.
// The result can be null, so callers test it.
Camera2D* Fader::Camera() const {
    if (Camera2D* c = cam.get()) return c;
    if (Camera2D* c = Camera2D::ForLayer(world(), gameObject().layer())) return c;
    return world().FindObjectOfType<Camera2D>();
}

void Fader::Start() {
    loading = Ref<GameObject>(ChildNamed(gameObject(), "Loading"));
    dimTime = fadeTime * 0.5f;
    GameObject* box = ChildNamed(gameObject(), "Box");
    blackBox = Ref<SlicedSprite>(box ? box->GetComponent<SlicedSprite>() : nullptr);
    if (!blackBox)
        log::Error("Fader on " + gameObject().path() +
                   ": no child \"Box\" with a SlicedSprite; nothing fades");
    FitBox();
    if (SlicedSprite* b = blackBox.get()) b->setColor(opaque);

    // fadeIn wins over startBlack. With fadeIn off and startBlack on, neither branch runs and the
    // box stays as painted above.
    if (fadeIn) {
        FadeIn();
    } else if (!startBlack) {
        if (GameObject* l = loading.get()) l->SetActive(false);
        if (SlicedSprite* b = blackBox.get()) b->setColor(transparent);
        SetBoxActive(false);
    }
}

void Fader::Update() {
    // A window that changes size (or a phone turned round) must still be covered edge to edge.
    if (Camera2D* c = Camera(); c && c->ScaledResolution() != fittedTo_) FitBox();
}

void Fader::FitBox() {
    SlicedSprite* b = blackBox.get();
    Camera2D* c = Camera();
    // Leaving before fittedTo_ is recorded lets Update try again on a later frame.
    if (!b || !c) return;
    fittedTo_ = c->ScaledResolution();
    // The extra tenth overlaps the edges: a 1000 by 500 resolution gives a box of 1100 by 550.
    b->setDimensions(fittedTo_ * 1.1f);
}

void Fader::SetBoxActive(bool on) {
    if (SlicedSprite* b = blackBox.get()) b->gameObject().SetActive(on);
}

float Fader::alpha() const {
    const SlicedSprite* b = blackBox.get();
    return b ? b->color().a : 0.0f;
}

void Fader::TweenAlpha(float to, float seconds, const char* completion) {
    // From wherever the box is now, so a fade that interrupts another turns round smoothly.
    Tween::Value(&gameObject(), alpha(), to, seconds)
        .Easing("easeInOutQuad")
        .OnUpdate("UpdateFade")
        .OnComplete(completion);
}

void Fader::FadeIn() {
    dimmed = false;
    if (GameObject* l = loading.get()) l->SetActive(false);
    SetBoxActive(true);
    TweenAlpha(0, fadeTime, "FadeInComplete");
}

void Fader::FadeInComplete() { SetBoxActive(false); }

void Fader::FadeOut(std::string sceneID) {
    gotoSceneID = std::move(sceneID);
    // The next scene's pictures and sounds are read while this one fades, not in the frame that shows it.
    if (!gotoSceneID.empty()) world().scenes().LoadAssetsAhead(gotoSceneID);
    dimmed = false;
    SetBoxActive(true);
    TweenAlpha(fullAlpha, fadeTime, "FadeOutComplete");
    FadeOutAudio();
}

void Fader::FadeOutComplete() {
    // With no scene name the fade just ends, leaving the box on at fullAlpha.
    if (gotoSceneID.empty()) return;
    if (GameObject* l = loading.get()) l->SetActive(true);
    if (world().scenes().LoadScene(gotoSceneID)) return;
    // A scene that is not there must not leave the child in front of a black screen.
    log::Error("Fader on " + gameObject().path() + ": there is no scene \"" + gotoSceneID +
               "\" to load; staying on this screen");
    gotoSceneID.clear();
    FadeIn();
    for (auto& [music, volume] : musicVolumes_)
        if (GameObject* o = music.get()) Tween::VolumeTo(o, volume, fadeTime).Easing("easeInOutQuad");
}

void Fader::FadeOutAudio() {
    musicVolumes_.clear();
    for (GameObject* root : world().AllRoots())
        ForEachActiveObject(*root, [this](GameObject& o) {
            AudioSource* source = o.name() == "BGMusic" ? o.GetComponent<AudioSource>() : nullptr;
            if (!source) return;
            // The volume is noted before its tween starts, so a failed load can bring the music
            // back to it.
            musicVolumes_.emplace_back(Ref<GameObject>(&o), source->volume());
            Tween::VolumeTo(&o, 0, fadeTime).Easing("easeInOutQuad");
        });
}

void Fader::Dim() {
    SetBoxActive(true);
    TweenAlpha(dimAlpha, dimTime, "DimComplete");
}

// Set only once the tween ends, so the back button stays blocked while the screen darkens.
void Fader::DimComplete() { dimmed = true; }

void Fader::UnDim() {
    SetBoxActive(true);
    TweenAlpha(0, dimTime, "UnDimComplete");
}

// dimmed holds until here, so the back button keeps working while the screen brightens.
void Fader::UnDimComplete() {
    dimmed = false;
    SetBoxActive(false);
}

void Fader::UpdateFade(float fadeValue) {
    if (SlicedSprite* b = blackBox.get()) b->setColor({0, 0, 0, fadeValue});
}

// Back is refused while the box is on, unless a dim has finished; a missing box counts as off.
bool Fader::ShouldAllowBackButton() const {
    const SlicedSprite* b = blackBox.get();
    const bool boxOff = !b || !b->gameObject().activeSelf();
    return boxOff || dimmed;
}

}  // namespace nf
