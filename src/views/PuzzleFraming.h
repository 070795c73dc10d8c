// Frames a puzzle for whatever screen it runs on. It sits on the folding camera and, whenever the screen
// changes shape, places that camera so the puzzle's table area fills the screen (less the strips kept for
// the hint text and the buttons), spreads the library and the stack out towards the sides on wide
// screens, lays the library slots (hit areas and frames) over the thumbnails they stand for, and puts the
// preview picture on a card in the top right corner: the building the child makes, seen from the side of
// the table the child sits at, turned a little and from a little above, so its shapes and their stacking
// order read at a glance. The card never hides what the child must see or touch (the nets where they wait,
// the library slots, the finished building on the stack): the table moves aside for them, as far as its
// area still shows whole, where that keeps the card noticeably larger, and otherwise the card gets smaller.
// What else shows over the table now and then (the hosts peeking in at a bottom corner) covers no net or
// slot either: the table moves out from under it, or it is told to get smaller.
//
// The fold turns 20 degrees per unit the finger rises above a hinge, so puzzle content is built at a
// scale where a face is about three units long (kFaceScale): a face then closes with a drag of about its
// own length on the screen. See CONVENTIONS.md, "Framing a puzzle scene".
// Uses: common (core, render, sprite), folding/Fold, views (LevelView, MultiShapeLevelView, ShapeView).
#pragma once

#include <functional>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"
#include "common/sprite/Anchor.h"

namespace nf {

class Camera;
class GameObject;

class PuzzleFraming : public Component {
  public:
    // How much bigger than the net files puzzle nets are built (one face of a net file is one unit).
    static constexpr float kFaceScale = 3.0f;
    // The picture card's angle on the building unless a scene says otherwise (the contact sheet of all
    // puzzles draws them the same way).
    static constexpr float kPreviewPitch = 24.0f;
    static constexpr float kPreviewYaw = 34.0f;

    // Scene settings.
    float pitch = 56;                         // how far the camera looks down, degrees
    float yaw = 0;                            // turn of the camera about the vertical, degrees
    Vec4 area{-10, -6, 10, 6};                // the table that is always in view: min x, min z, max x, max z
    float areaHeight = 0;                     // how high what stands on that table reaches
    Vec4 insets{0.02f, 0.03f, 0.02f, 0.13f};  // left, bottom, right, top strips kept clear (screen parts)
    std::vector<Ref<GameObject>> spread;      // nodes that keep their share of the width on wide screens
    std::vector<Ref<GameObject>> followers;   // other cameras that see what this one sees
    float slotSize = 0;  // world size of a library slot's square; 0 leaves the slots alone
    Color slotCardColor{0.93f, 0.9f, 0.99f, 0};  // a card under each library thumbnail (none when clear)
    Ref<Camera> previewCamera;                   // draws the preview picture...
    Ref<GameObject> preview;                     // ...of this node...
    float previewHeight = 0.32f;                 // ...on a card this part of the screen's height, top right
    float previewMinHeight = 0.25f;              // ...or smaller, down to this, to clear the stack,
    float previewPitch = kPreviewPitch;          // ...looking down on it this many degrees...
    float previewYaw = kPreviewYaw;              // ...from this far round to the side the child sees of
                                                 // the stack (the left side when it stands to the right)
    Ref<GameObject> previewFrame;                // a 2D sliced sprite drawn round the card (optional)

    // Lays everything out for the present screen at once (also done whenever the screen changes).
    void Layout();
    // Something drawn over the table now and then, such as a host peeking in at a bottom corner while it
    // speaks. `box` says where it shows on the present screen at a share of its full size (pixels from the
    // bottom left); it counts with everything between it and its nearest corner of the screen, and a small
    // rim. No net where it waits and no library slot may lie under it: the table moves up, down or aside
    // for it as far as its area still shows whole, and where that is not enough, `fit` is told how much of
    // its size it may take (down to kSmallestOverlay). Told at every layout, and 1 when the framing goes.
    struct Overlay {
        std::function<Rect2(float share)> box;
        std::function<void(float share)> fit;
    };
    static constexpr float kSmallestOverlay = 0.65f;
    // Lays out again at once.
    void KeepClearOf(std::vector<Overlay> overlays);
    // The card's pixel rectangle (x, y, width, height from the bottom left) after the last layout.
    Vec4 previewCard() const { return previewCard_; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void PlaceCamera();
    void MoveFollowers();
    // The corners of the table area and the room above it.
    std::vector<Vec3> AreaCorners() const;
    void SpreadNodes();
    void PlaceSlots();
    void PlacePreview();
    float PreviewTurn();
    // Lays a patch of ground under the picture's points; gives points round its rim.
    std::vector<Vec3> PlacePreviewGround(const Camera& cam, const std::vector<Vec3>& points);
    // Where the finished building on the stack stands on the screen, from the picture's points.
    std::vector<Vec2> BuiltOnScreen(const std::vector<Vec3>& picture);
    // The triangles (world corners, three a triangle) of every net's faces lying flat where the net waits
    // as the puzzle starts; read once, at the first layout.
    void ReadStartingFaces();
    // A part of the screen kept clear: everything beyond `corner` towards `towards` (1 or -1 across and
    // up), as the picture card in the top right corner covers everything above and right of its lower left.
    struct Region {
        Vec2 corner;
        Vec2 towards;
    };
    // The region of an overlay at `share` of its size, for the present screen; false when it shows nothing.
    bool RegionOf(const Overlay& o, float share, Region& out) const;
    // The regions of all overlays at `share` of their size.
    std::vector<Region> Overlaid(float share) const;
    // Tells each overlay how much of its size leaves the nets and slots in view where the table now is.
    void FitOverlays();
    // What must be left in view, as points on the screen close together along every edge: the nets'
    // faces as they start and the library slots shown; only those within `reach` pixels of a region.
    std::vector<Vec2> KeptClearOnScreen(const std::vector<Region>& regions, float reach) const;
    // Moves the folding camera sideways (never nearer or further), never past where the area would leave
    // the screen's usable part, until none of `regions` holds any of the points `clear` gives for it (one
    // list a region, asked again after every move), by as little as it can. False, with the camera back
    // where it was, when the area has no room for that.
    bool MoveClearOf(const std::vector<Region>& regions,
                     const std::function<std::vector<std::vector<Vec2>>()>& clear);
    // How far the area can move on the screen and still show whole in its usable part: left and down (as
    // negative figures), right and up.
    bool Room(Vec2& lo, Vec2& hi) const;

    struct Spread {
        Ref<GameObject> node;
        Vec3 authored;
        float share;  // where it stands across the area's width, 0 left edge .. 1 right edge
    };
    std::vector<Spread> spread_;
    std::vector<Ref<GameObject>> cards_;
    std::vector<Vec3> startingFaces_;
    bool startingFacesRead_ = false;
    std::vector<Vec4> slotsOnScreen_;  // lower left and upper right (pixels) of each slot shown
    std::vector<Overlay> overlays_;
    Ref<GameObject> previewGround_;
    Vec2 laidOutFor_{0, 0};
    Vec4 previewCard_{0, 0, 0, 0};
    bool started_ = false;
};

}  // namespace nf
