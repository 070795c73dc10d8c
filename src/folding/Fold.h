// One hinged face of a net. The face node's local z axis is its hinge and its origin lies on the hinge,
// so turning the node about its own z swings the face between closed (folded) and flat (unfolded).
// While the child drags, the face turns under the finger, snaps to its ends, and when the drag ends
// with the face closed it tells the level manager ("FoldFolded") and its net.
// Uses: common (core, geometry, physics, render, tween), progress, folding/Picking.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/geometry/Geometry.h"
#include "common/render/Mesh.h"

namespace nf {

class Camera;
class GameObject;

class Fold : public Component {
  public:
    Ref<GameObject> marker;
    Quat foldedRotation{1, 0, 0, 0};
    Quat unfoldedRotation{1, 0, 0, 0};
    bool rotating = false;
    bool folding = false;
    Plane refPlane;
    Plane vertRefPlane;
    Plane flatPlane;
    float lastMouseDistance = 0;
    float lastMouseAngle = 0;
    Quat lastFoldingRotation{1, 0, 0, 0};
    std::function<void()> doneFoldingCallback;
    Ref<GameObject> levelManager;
    std::string foldMode = "angle";
    Color color = Color::White();
    bool flashing = false;
    Quat initialWorldRotation{1, 0, 0, 0};
    Vec3 initialWorldUp{0, 0, 0};
    Quat startFoldingRotation{1, 0, 0, 0};
    std::vector<std::shared_ptr<Material>> inAndOutMaterials;
    std::vector<std::shared_ptr<Material>> outMaterials;

    void setup();
    void DisableInside();
    void EnableInside();
    void reset();
    void fold();
    void startFolding(std::function<void()> callback);
    bool isFolded() const;
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    Routine animateFold(Quat endRotation, float seconds);
    void unfold();
    void Flash();
    void StartFlash();
    void StopFlash();
    // Captures the face's up direction and world rotation 3 s after it starts; the net runs it on its own
    // component, so it holds the face weakly.
    static Routine SaveInitialRotation(Ref<Fold> fold);
    float getMouseAngle();
    float getMouseDistance();

    // The angle written in a face name ("Fold-90" → 90); false when the name carries none.
    static bool ParseFaceAngle(const std::string& name, int& angle);
    // The camera of the object tagged "FoldingCamera", or null (picking::FoldingCamera).
    static Camera* FoldingCamera(World& world);
    // Whether some face of some net is following a finger now (picking::AnyFoldBeingDragged).
    static bool AnyBeingDragged(World& world);

  protected:
    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

  private:
    bool PointerRay(Ray& ray) const;
    void TurnAboutZ(float degrees);
};

}  // namespace nf
