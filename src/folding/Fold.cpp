/*
 * Turns one face of a net about its hinge, by finger or by animation. The set-up records the
 * closed and flat rotations, and the rest works between those two. startFolding fixes the
 * reference planes, chooses between measuring an angle or a height, and takes a first reading;
 * Update then turns the face by the change since the last reading until the pointer is released. A
 * face released closed tells the level manager first and then its net's callback. Flashing is a
 * separate chain of colour tweens linked by message names.
 */
#include "folding/Fold.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/input/Input.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/tween/Tween.h"
#include "folding/LevelMessages.h"
#include "folding/Picking.h"
#include "folding/ShapeSettings.h"
#include "progress/GameData.h"

namespace nf {

static const ComponentRegistration<Fold> kFold("Fold", [](TypeBuilder<Fold>& t) {
    t.Field("foldMode", &Fold::foldMode);
    t.Field("marker", &Fold::marker);
    // Flash names this message as the follow-up of its first tween, so the two names must match.
    t.Message("StartFlash", &Fold::StartFlash);
    t.Message("StopFlash", &Fold::StopFlash);
    t.Message("Flash", &Fold::Flash);
});

// Reads the digits between the first dash and the next one, or the end: "Fold-45-2" gives 45,
// while "Fold--90" has an empty piece and fails. At most four digits are accepted, which keeps
// atoi in range. On failure angle is left as it was.
bool Fold::ParseFaceAngle(const std::string& name, int& angle) {
    auto dash = name.find('-');
    if (dash == std::string::npos) return false;
    auto end = name.find('-', dash + 1);
    std::string piece = name.substr(dash + 1, end == std::string::npos ? std::string::npos : end - dash - 1);
    if (piece.empty() || piece.size() > 4) return false;
    for (char c : piece)
        if (c < '0' || c > '9') return false;
    angle = std::atoi(piece.c_str());
    return true;
}

Camera* Fold::FoldingCamera(World& world) { return picking::FoldingCamera(world); }

bool Fold::AnyBeingDragged(World& world) { return picking::AnyFoldBeingDragged(world); }

void Fold::Awake() { picking::detail::RegisterFold(*this); }

void Fold::OnDestroy() { picking::detail::UnregisterFold(*this); }

void Fold::Start() {
    lastMouseAngle = 0;
    levelManager = world().FindWithTag("LevelManager");
    // Replaces whatever marker the scene data had set with the object found by name.
    marker = world().Find("Marker");
}

void Fold::TurnAboutZ(float degrees) {
    transform().setLocalRotation(RotateAboutLocalZ(transform().localRotation(), degrees));
}

// Must run while the face stands closed, since the present rotation is taken as the closed one.
// Turning it by the angle in its name gives the flat one, and the face is left flat. A name
// without an angle leaves both rotations equal, so the face counts as folded from the start.
void Fold::setup() {
    foldedRotation = transform().localRotation();
    int angle = 0;
    if (!ParseFaceAngle(gameObject().name(), angle))
        log::Error("Face name carries no fold angle (expected Fold-<degrees>): " + gameObject().path());
    TurnAboutZ(float(angle));
    unfoldedRotation = transform().localRotation();
    // Saved only while the list is empty, so a later set-up does not overwrite the full list with
    // the shortened one from DisableInside. The first material alone serves as the outside.
    if (auto* r = GetComponent<Renderer>(); r && inAndOutMaterials.empty()) {
        inAndOutMaterials = r->materials;
        if (!r->materials.empty()) outMaterials = {r->materials.front()};
    }
}

void Fold::DisableInside() {
    if (auto* r = GetComponent<Renderer>(); r && !outMaterials.empty()) r->materials = outMaterials;
}

void Fold::EnableInside() {
    if (auto* r = GetComponent<Renderer>(); r && !inAndOutMaterials.empty()) r->materials = inAndOutMaterials;
}

void Fold::reset() { transform().setLocalRotation(unfoldedRotation); }

void Fold::fold() { transform().setLocalRotation(foldedRotation); }

bool Fold::isFolded() const { return RotationsEqual(transform().localRotation(), foldedRotation); }

bool Fold::PointerRay(Ray& ray) const {
    LayerMask mask = 0;
    return picking::PointerRay(world(), ray, mask);
}

void Fold::startFolding(std::function<void()> callback) {
    StopFlash();
    doneFoldingCallback = callback;
    if (isFolded()) {
        // A closed face moves the face it hangs on; a face on the base cannot be dragged once closed.
        if (Transform* p = transform().parent())
            if (auto* parentFold = p->gameObject().GetComponent<Fold>())
                parentFold->startFolding(std::move(callback));
        return;
    }
    Transform& t = transform();
    Vec3 pivot = t.position();
    // Until the face has captured its up direction (3 s after the net's set-up) it uses the world's, which
    // is what it would capture on a net at rest; otherwise an edge-on face could not be dragged at first.
    Vec3 upLocal =
        glm::length(initialWorldUp) > 0.5f ? initialWorldUp : t.InverseTransformDirection({0, 1, 0});
    Vec3 up = t.TransformDirection(upLocal);
    // Spanned by the face's local x and y axes, so it is the plane in which the face swings. The
    // next plane stands upright through the hinge, and flatPlane passes through the hinge with up
    // as its normal, to measure height from.
    refPlane = Plane::FromPoints(t.TransformPoint({0, 0, 0}), t.TransformPoint({0, 1, 0}),
                                 t.TransformPoint({1, 0, 0}));
    vertRefPlane =
        Plane::FromPoints(pivot, t.TransformPoint({0, 0, -1}) + up, t.TransformPoint({0, 0, 1}) + up);
    flatPlane = Plane::FromNormalAndPoint(up, pivot);

    Camera* cam = FoldingCamera(world());
    float alpha = cam ? AngleBetweenVectors(cam->transform().forward(), refPlane.normal) : 0.0f;
    // At 90 degrees the camera looks along the swing plane. An alpha of 80 is 10 away and selects
    // distance; 60 is 30 away and selects angle. Without a camera alpha is 0, which also selects
    // angle.
    if (std::fabs(alpha - 90.0f) > 15.0f) {
        foldMode = "angle";
        lastMouseAngle = getMouseAngle();
    } else {
        // The swing plane is seen nearly edge-on: measure how far the finger rises above the flat net.
        foldMode = "distance";
        refPlane = vertRefPlane;
        // The first reading needs the planes above, and Update turns by the difference from it, so
        // a stale value would make the face jump.
        lastMouseDistance = getMouseDistance();
    }
    startFoldingRotation = t.localRotation();
    lastFoldingRotation = t.localRotation();
    folding = true;
}

float Fold::getMouseAngle() {
    Transform& t = transform();
    // If the ray misses the plane, the hinge itself stands in as the hit point.
    Vec3 hit = t.position();
    Ray ray;
    if (PointerRay(ray)) {
        float enter = 0;
        if (refPlane.Raycast(ray, enter)) hit = ray.GetPoint(enter);
        if (GameObject* m = marker.get(); m && vertRefPlane.Raycast(ray, enter))
            m->transform().setPosition(ray.GetPoint(enter));
    }
    Quat present = t.localRotation();
    // The face is laid flat for a moment so that the angle is measured in a frame that does not
    // turn with it. A pointer at local (1, 1) reads 45 degrees and at (0, 1) reads 90, so Update
    // turns the face by 45. The present rotation is put back straight after.
    t.setLocalRotation(unfoldedRotation);
    Vec3 local = t.InverseTransformPoint(hit);
    t.setLocalRotation(present);
    return std::atan2(local.y, local.x) * kRadToDeg;
}

float Fold::getMouseDistance() {
    Transform& t = transform();
    Vec3 hit = t.position();
    Ray ray;
    if (PointerRay(ray)) {
        float enter = 0;
        GameObject* m = marker.get();
        if (m && vertRefPlane.Raycast(ray, enter)) m->transform().setPosition(ray.GetPoint(enter));
        if (refPlane.Raycast(ray, enter)) hit = ray.GetPoint(enter);
        // The marker ends on the point that is measured, whatever the upright plane gave before.
        if (m) m->transform().setPosition(hit);
    }
    return flatPlane.GetDistanceToPoint(hit);
}

void Fold::Update() {
    if (GameData::paused || !folding) return;
    Transform& t = transform();
    // Goes on from the unsnapped rotation of the last frame, not from the one shown.
    t.setLocalRotation(lastFoldingRotation);
    if (foldMode == "angle") {
        float a = getMouseAngle();
        TurnAboutZ(a - lastMouseAngle);
        lastMouseAngle = a;
    } else {
        float d = getMouseDistance();
        // Rising from 0.2 to 0.5 turns the face by -6 degrees, towards closed, as set-up turned it
        // the positive way to lay it flat. The clamp limits one frame to 20 degrees.
        TurnAboutZ(std::clamp(lastMouseDistance - d, -1.0f, 1.0f) * 20.0f);
        lastMouseDistance = d;
    }
    // Stored before the limits and the snap below, so they change what is shown but not the
    // running value. A face held closed at 10 degrees comes free once the finger has brought it
    // back past 15.
    lastFoldingRotation = t.localRotation();

    float whole = AngleBetween(unfoldedRotation, foldedRotation);
    float toFolded = AngleBetween(t.localRotation(), foldedRotation);
    float toFlat = AngleBetween(unfoldedRotation, t.localRotation());
    // Between the ends the two angles add up to the whole swing. With a swing of 90, a face 10
    // past closed gives 10 + 100 = 110, so it is set to the nearer end, closed. The extra 0.1
    // absorbs rounding.
    if (toFolded + toFlat > whole + 0.1f)
        t.setLocalRotation(toFlat > toFolded ? foldedRotation : unfoldedRotation);
    if (toFolded < 15.0f) t.setLocalRotation(foldedRotation);

    if (Pointer::Up(world().input())) {
        folding = false;
        // Tested after the snap, so letting go within 15 degrees of closed counts as folded.
        if (isFolded()) {
            SendMessage(levelManager.get(), LevelMessage::FoldFolded);
            if (doneFoldingCallback) doneFoldingCallback();
        }
    }
}

Routine Fold::animateFold(Quat endRotation, float seconds) {
    // A call made while another turn is running ends here, and the running one keeps its own
    // target.
    if (rotating) co_return;
    rotating = true;
    // However the animation ends (finished, stopped by name, its object switched off or destroyed), the
    // face can animate again: the flag goes with the routine's frame, which never outlives the face.
    struct Finished {
        Fold* fold;
        ~Finished() { fold->rotating = false; }
    } finished{this};
    // Sets the end at once and keeps zero away from the division below.
    if (seconds <= 0) {
        transform().setLocalRotation(endRotation);
        co_return;
    }
    Quat start = transform().localRotation();
    float t = 0;
    do {
        // Progress runs from 0 to 1: a 0.05 s frame of a 0.25 s turn adds 0.2. The clamp below
        // stops a long frame from overshooting.
        t += world().time().deltaTime / seconds;
        transform().setLocalRotation(Slerp(start, endRotation, std::clamp(t, 0.0f, 1.0f)));
        co_await NextFrame();
    } while (t < 1);
    transform().setLocalRotation(endRotation);
}

void Fold::unfold() {
    // Sent before the turn starts, so the level manager hears of it while the face is still
    // moving.
    SendMessage(levelManager.get(), LevelMessage::FoldUnfolded);
    StartRoutine("animateFold", animateFold(unfoldedRotation, 0.25f));
}

void Fold::Flash() {
    if (flashing) return;
    flashing = true;
    // Jumps to the flash colour in no time, then StartFlash fades back to the normal colour in a
    // loop. That fade needs this jump to have something to fade from.
    Tween::ColorTo(&gameObject(), ShapeSettings::FlashColor(color), 0.0f).OnComplete("StartFlash");
}

void Fold::StartFlash() {
    Tween::ColorTo(&gameObject(), color, 0.3333f).Easing("easeInOutQuad").Loop(LoopType::Loop);
}

void Fold::StopFlash() {
    // Cleared so that Flash can start again later.
    flashing = false;
    Tween::ColorTo(&gameObject(), color, 0.0f);
}

Routine Fold::SaveInitialRotation(Ref<Fold> fold) {
    co_await Wait(3.0f);
    // The face may have been destroyed during the wait, so the reference is looked up only now.
    Fold* f = fold.get();
    if (!f) co_return;
    // Until this is set the vector has zero length, which is how startFolding tells that nothing
    // has been captured yet.
    f->initialWorldUp = f->transform().InverseTransformDirection({0, 1, 0});
    f->initialWorldRotation = f->transform().rotation();
}

}  // namespace nf
