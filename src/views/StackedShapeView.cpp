#include "views/StackedShapeView.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/geometry/Geometry.h"

namespace nf {

static const ComponentRegistration<StackedShapeView> kStackedShapeView(
    "StackedShapeView",
    [](TypeBuilder<StackedShapeView>& t) { t.Field("snapAngle", &StackedShapeView::snapAngle); });

namespace {
constexpr float kCorrectWithinDegrees = 1.0f;
constexpr float kStartRaise = 5.0f;
}  // namespace

void StackedShapeView::Awake() {
    Transform& t = transform();
    originalRotation = t.localRotation();
    originalPosition = t.localPosition();
    // Every stacked view starts away from its building pose: placing a shape sets its pose anyway, and a
    // view that was never placed must not count as standing right.
    t.setLocalRotation(t.localRotation() * EulerToQuat({45, 45, 45}));
    Vec3 p = t.localPosition();
    t.setLocalPosition({p.x, p.y + kStartRaise, p.z});
}

bool StackedShapeView::CouldSnap() const {
    return AngleBetween(transform().localRotation(), originalRotation) < snapAngle;
}

bool StackedShapeView::SnapRotation() {
    if (!CouldSnap()) return false;
    transform().setLocalRotation(originalRotation);
    return true;
}

bool StackedShapeView::IsRotatedCorrectly() const {
    return AngleBetween(transform().localRotation(), originalRotation) < kCorrectWithinDegrees;
}

bool StackedShapeView::IsPositionedCorrectly() const {
    return PositionsEqual(transform().localPosition(), originalPosition);
}

}  // namespace nf
