// One shape of a building as it stands in the finished building. Designers place it under "The Stack"
// in exactly the pose the picture shows; it stays hidden until the child puts the folded shape on the
// stack, then appears where that shape stood and is judged against its building pose.
// Uses: common (core, geometry).
#pragma once

#include "common/core/Component.h"
#include "common/core/Types.h"

namespace nf {

class StackedShapeView : public Component {
  public:
    Quat originalRotation{1, 0, 0, 0};  // the building orientation (local), as placed in the scene
    Vec3 originalPosition{0, 0, 0};     // the place in the building (local)
    float snapAngle = 15;               // degrees: closer than this to the building orientation snaps
    bool shouldIgnore = false;          // a distractor's stacked view (set by the level at set-up)

    virtual Vec3 GetOriginalPosition() const { return originalPosition; }
    virtual Quat GetCompleteRotation() const { return originalRotation; }
    virtual bool CouldSnap() const;
    virtual bool SnapRotation();
    virtual bool IsRotatedCorrectly() const;
    virtual bool IsPositionedCorrectly() const;
    virtual bool IsComplete() const { return IsRotatedCorrectly() && IsPositionedCorrectly(); }

  protected:
    void Awake() override;
};

}  // namespace nf
