// Screen transitions: the fader every scene carries, and the sliding overlays. They may use the platform
// layer (tweens, 2D toolkit, scenes) and nothing of the game's other subsystems.
//
// The fader is a black box in front of the scene's content (and behind the overlays that must stay
// readable) whose alpha is tweened: it fades a scene in from black, fades it out to black with the music
// and loads the next scene, and dims the scene behind an overlay. Scene managers ask it whether the back
// key may act: not while a fade is showing.
//
// Scene set-up: an object with a Fader, on the 2D camera's layer, centred on the camera; a child "Box" with
// a SlicedSprite (a white sprite, anchored MiddleCenter, sorted above the content and below the overlays)
// and optionally a child "Loading" shown while the next scene loads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class Camera2D;
class GameObject;
class SlicedSprite;

class Fader : public Component {
  public:
    Ref<Camera2D> cam;  // null: the 2D camera that shows the fader's layer
    bool startBlack = false;
    bool fadeIn = true;
    float fadeTime = 1.0f;
    std::string gotoSceneID;
    float dimTime = 0.5f;  // set at start-up to fadeTime * 0.5
    float fullAlpha = 1.0f;
    float dimAlpha = 0.5f;
    Ref<GameObject> loading;
    Ref<SlicedSprite> blackBox;
    Color transparent{0, 0, 0, 0};
    Color opaque{0, 0, 0, 1};
    bool dimmed = false;

    void FadeIn();
    // Fades to black (and the music to silence), then loads the scene in place of this one. An empty
    // name fades to black and stays there.
    void FadeOut(std::string sceneID);
    void Dim();
    void UnDim();
    // False while a fade, or a dim that has not yet completed, is showing.
    bool ShouldAllowBackButton() const;

    // Tween callbacks.
    void UpdateFade(float fadeValue);
    void FadeInComplete();
    void FadeOutComplete();
    void DimComplete();
    void UnDimComplete();
    void FadeOutAudio();

    // The box's present alpha (0 when there is no box).
    float alpha() const;
    // The first fader of the loaded scenes, or null (for scene managers that are not handed one).
    static Fader* Find(World& world);

  protected:
    void Start() override;
    void Update() override;

  private:
    void TweenAlpha(float to, float seconds, const char* completion);
    void SetBoxActive(bool on);
    void FitBox();
    Camera2D* Camera() const;
    Vec2 fittedTo_{0, 0};
    // The music's volumes before the last fade out, given back if the next scene cannot be loaded.
    std::vector<std::pair<Ref<GameObject>, float>> musicVolumes_;
};

}  // namespace nf
