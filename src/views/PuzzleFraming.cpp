#include "views/PuzzleFraming.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Fold.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {

static const ComponentRegistration<PuzzleFraming> kPuzzleFraming(
    "PuzzleFraming", [](TypeBuilder<PuzzleFraming>& t) {
        t.Field("pitch", &PuzzleFraming::pitch);
        t.Field("yaw", &PuzzleFraming::yaw);
        t.Field("area", &PuzzleFraming::area);
        t.Field("areaHeight", &PuzzleFraming::areaHeight);
        t.Field("insets", &PuzzleFraming::insets);
        t.Field("spread", &PuzzleFraming::spread);
        t.Field("followers", &PuzzleFraming::followers);
        t.Field("slotSize", &PuzzleFraming::slotSize);
        t.Field("slotCardColor", &PuzzleFraming::slotCardColor);
        t.Field("previewCamera", &PuzzleFraming::previewCamera);
        t.Field("preview", &PuzzleFraming::preview);
        t.Field("previewHeight", &PuzzleFraming::previewHeight);
        t.Field("previewMinHeight", &PuzzleFraming::previewMinHeight);
        t.Field("previewPitch", &PuzzleFraming::previewPitch);
        t.Field("previewYaw", &PuzzleFraming::previewYaw);
        t.Field("previewFrame", &PuzzleFraming::previewFrame);
    });

namespace {

// The screen rectangle (pixels) that the points of `corners` cover, seen through the camera; false when a
// point lies behind it.
bool ScreenBounds(const Camera& cam, const std::vector<Vec3>& corners, Vec2& lo, Vec2& hi) {
    lo = Vec2(1e9f);
    hi = Vec2(-1e9f);
    // The camera's matrices once for all points: a building's picture is framed by a few hundred of them,
    // tried at some two hundred camera places as the puzzle starts.
    const Vec2 size = cam.targetSize();
    const Vec4 rect = cam.pixelRect();
    const Mat4 view = cam.viewMatrix(), projection = cam.projectionMatrix();
    for (const Vec3& c : corners) {
        Vec3 s = WorldToScreenPoint(c, size, rect, view, projection);
        if (s.z <= cam.nearClipPlane) return false;
        lo = glm::min(lo, Vec2(s));
        hi = glm::max(hi, Vec2(s));
    }
    return true;
}

// Where the ray through a pixel meets the plane through `point` with normal `normal`.
bool PixelOnPlane(const Camera& cam, Vec2 pixel, Vec3 point, Vec3 normal, Vec3& out) {
    Ray r = cam.ScreenPointToRay(pixel);
    float along = glm::dot(r.direction, normal);
    if (std::fabs(along) < 1e-6f) return false;
    float t = glm::dot(point - r.origin, normal) / along;
    if (t <= 0) return false;
    out = r.origin + r.direction * t;
    return true;
}

// Moves the camera along and across its view, never turning it, to where every point shows inside the
// pixel rectangle [lo, hi] and the points fill it as far as they can.
void FitView(Camera& cam, const std::vector<Vec3>& cornersOfTriangles, Vec2 lo, Vec2 hi) {
    Transform& t = cam.transform();
    Vec3 centre(0);
    for (const Vec3& p : cornersOfTriangles) centre += p;
    centre /= float(cornersOfTriangles.size());
    // Neighbouring triangles share their corners: each place is measured once.
    std::vector<Vec3> points = cornersOfTriangles;
    auto before = [](const Vec3& a, const Vec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    std::sort(points.begin(), points.end(), before);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const Vec2 mid = 0.5f * (lo + hi);
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * (1.0f / kRadToDeg));
    const float rows = std::max(1.0f, cam.pixelRect().w);
    auto place = [&](float d) {
        t.setPosition(centre - t.forward() * d);
        Vec2 a, b;
        for (int i = 0; i < 4; ++i) {
            if (!ScreenBounds(cam, points, a, b)) return false;
            Vec2 off = 0.5f * (a + b) - mid;
            float perPixel = 2 * d * tanHalf / rows;
            t.setPosition(t.position() + t.right() * off.x * perPixel + t.up() * off.y * perPixel);
        }
        if (!ScreenBounds(cam, points, a, b)) return false;
        return a.x >= lo.x - 0.5f && a.y >= lo.y - 0.5f && b.x <= hi.x + 0.5f && b.y <= hi.y + 0.5f;
    };
    float near = cam.nearClipPlane, far = 2000;
    for (int i = 0; i < 40; ++i) {
        float m = 0.5f * (near + far);
        (place(m) ? far : near) = m;
    }
    place(far);
}

// A node's pose relative to its parent, with a face of a net turned flat.
Mat4 FlatLocalMatrix(const Transform& t) {
    const Fold* face = t.gameObject().GetComponent<Fold>();
    return face ? Transform::PoseMatrix(t.localPosition(), face->unfoldedRotation, t.localScale())
                : t.localMatrix();
}

// The triangles of the models at and below `node` (which stands at `world`), every face of a net flat.
void AddFlatTriangles(const Transform& node, const Mat4& world, std::vector<Vec3>& out) {
    if (const Renderer* r = node.gameObject().GetComponent<Renderer>())
        if (const Mesh* mesh = r->mesh())
            for (const auto& indices : mesh->submeshes)
                for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
                    for (std::size_t k = 0; k < 3; ++k)
                        if (indices[i + k] < mesh->positions.size())
                            out.push_back(Vec3(world * Vec4(mesh->positions[indices[i + k]], 1.0f)));
    for (const Transform* child : node.children())
        AddFlatTriangles(*child, world * FlatLocalMatrix(*child), out);
}

// Points along the edges of a screen triangle no further apart than `step` pixels, corners included.
void AddEdgePoints(Vec2 a, Vec2 b, Vec2 c, float step, std::vector<Vec2>& out) {
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        const int n = std::clamp(int(std::ceil(glm::length(to - from) / step)), 1, 4096);
        for (int i = 0; i < n; ++i) out.push_back(from + (to - from) * (float(i) / float(n)));
    }
}

// The first point of `points` above and to the right of `corner`, or null.
const Vec2* FirstUpRightOf(Vec2 corner, const std::vector<Vec2>& points) {
    for (const Vec2& p : points)
        if (p.x > corner.x && p.y > corner.y) return &p;
    return nullptr;
}

}  // namespace

void PuzzleFraming::Start() {
    for (auto& r : spread) {
        GameObject* g = r.get();
        if (!g) continue;
        float width = area.z - area.x;
        Vec3 p = g->transform().position();
        spread_.push_back({r, p, width > 0 ? (p.x - area.x) / width : 0.5f});
    }
    if (area.z <= area.x || area.w <= area.y)
        log::Error("PuzzleFraming on " + gameObject().path() +
                   ": area is empty (min x, min z, max x, max z)");
    started_ = true;
    Layout();
}

void PuzzleFraming::Update() {
    if (world().screenSize() != laidOutFor_) Layout();
}

void PuzzleFraming::Layout() {
    if (!started_) return;
    laidOutFor_ = world().screenSize();
    if (!startingFacesRead_) ReadStartingFaces();
    PlaceCamera();
    SpreadNodes();
    PlaceSlots();
    PlacePreview();
    FitOverlays();
}

void PuzzleFraming::PlaceCamera() {
    Camera* cam = GetComponent<Camera>();
    if (!cam || area.z <= area.x || area.w <= area.y) return;
    Transform& t = transform();
    t.setRotation(EulerToQuat({pitch, yaw, 0}));
    const Vec3 centre{(area.x + area.z) * 0.5f, 0, (area.y + area.w) * 0.5f};
    const std::vector<Vec3> corners = AreaCorners();
    const Vec2 size = cam->targetSize();
    const Vec2 usableLo{insets.x * size.x, insets.y * size.y};
    const Vec2 usableHi{(1 - insets.z) * size.x, (1 - insets.w) * size.y};
    const Vec2 usableMid = 0.5f * (usableLo + usableHi);
    const float tanHalf = std::tan(cam->fieldOfView * 0.5f * (1.0f / kRadToDeg));

    // At distance d the camera is moved sideways until the area sits in the middle of the usable part;
    // the smallest d at which it then fits is the one used.
    auto place = [&](float d) {
        t.setPosition(centre - t.forward() * d);
        for (int i = 0; i < 4; ++i) {
            Vec2 lo, hi;
            if (!ScreenBounds(*cam, corners, lo, hi)) return false;
            Vec2 off = 0.5f * (lo + hi) - usableMid;
            float perPixel = 2 * d * tanHalf / std::max(1.0f, size.y);
            t.setPosition(t.position() + t.right() * off.x * perPixel + t.up() * off.y * perPixel);
        }
        Vec2 lo, hi;
        if (!ScreenBounds(*cam, corners, lo, hi)) return false;
        return lo.x >= usableLo.x - 0.5f && lo.y >= usableLo.y - 0.5f && hi.x <= usableHi.x + 0.5f &&
               hi.y <= usableHi.y + 0.5f;
    };
    float near = 1, far = 500;
    for (int i = 0; i < 40; ++i) {
        float mid = 0.5f * (near + far);
        (place(mid) ? far : near) = mid;
    }
    place(far);
    MoveFollowers();
}

void PuzzleFraming::MoveFollowers() {
    const Transform& t = transform();
    for (auto& f : followers)
        if (GameObject* g = f.get()) {
            g->transform().setPosition(t.position());
            g->transform().setRotation(t.rotation());
        }
}

std::vector<Vec3> PuzzleFraming::AreaCorners() const {
    std::vector<Vec3> corners;
    for (float y : {0.0f, areaHeight})
        for (float x : {area.x, area.z})
            for (float z : {area.y, area.w}) corners.push_back({x, y, z});
    return corners;
}

void PuzzleFraming::SpreadNodes() {
    Camera* cam = GetComponent<Camera>();
    if (!cam) return;
    const Vec2 size = cam->targetSize();
    const float left = insets.x * size.x, right = (1 - insets.z) * size.x;
    // Sideways on the screen is along the camera's right, across the plane that faces it.
    Vec3 facing = transform().forward();
    facing.y = 0;
    if (glm::length(facing) < 1e-4f) return;
    facing = glm::normalize(facing);
    for (Spread& s : spread_) {
        GameObject* g = s.node.get();
        if (!g) continue;
        g->transform().setPosition(s.authored);
        Vec3 onScreen = cam->WorldToScreenPoint(s.authored);
        Vec2 wanted{left + s.share * (right - left), onScreen.y};
        Vec3 moved;
        if (!PixelOnPlane(*cam, wanted, s.authored, facing, moved)) continue;
        // Only ever outwards: on a narrow screen the area's own fit keeps everything in view.
        float outwards = glm::dot(moved - s.authored, transform().right()) * (s.share < 0.5f ? -1.0f : 1.0f);
        if (outwards > 0) g->transform().setPosition(Vec3(moved.x, s.authored.y, moved.z));
    }
}

void PuzzleFraming::PlaceSlots() {
    slotsOnScreen_.clear();
    if (slotSize <= 0) return;
    Camera* cam = GetComponent<Camera>();
    auto* level = world().FindObjectOfType<MultiShapeLevelView>();
    GameObject* library = world().Find("Library");
    if (!cam || !level || !library) return;
    Vec3 across = transform().right();
    Vec3 deep = transform().forward();
    deep.y = 0;
    deep = glm::length(deep) > 1e-4f ? glm::normalize(deep) : Vec3(0, 0, 1);
    for (int k = 0; k < 4; ++k) {
        GameObject* slot = world().Find("Library/Slot" + std::to_string(k + 1));
        if (!slot) continue;
        auto* sprite = slot->GetComponent<SlicedSprite>();
        Camera2D* ui = Camera2D::ForLayer(world(), slot->layer());
        int index = k < int(level->libraryButtonIndices.size())
                        ? level->libraryButtonIndices[std::size_t(k)] - 1
                        : -1;
        GameObject* place =
            index >= 0 && index < int(level->libraryShapes.size()) && index < int(level->shapeViews.size())
                ? level->libraryShapes[std::size_t(index)].get()
                : nullptr;
        // A slot with no shape to show has no frame either.
        for (Transform* child : slot->transform().children()) child->gameObject().SetActive(place != nullptr);
        if (!sprite || !ui || !place) continue;
        Vec3 p = place->transform().position();
        p.y = 0;
        Vec2 mid(cam->WorldToScreenPoint(p));
        float half = slotSize * 0.5f;
        float w = std::fabs(cam->WorldToScreenPoint(p + across * half).x -
                            cam->WorldToScreenPoint(p - across * half).x);
        float h = std::fabs(cam->WorldToScreenPoint(p - deep * half).y -
                            cam->WorldToScreenPoint(p + deep * half).y);
        float zoom = ui->Zoom();
        Vec2 dims{w / zoom, std::max(h, w * 0.8f) / zoom};
        Vec3 centre = ui->ScreenToWorld(mid);
        Vec3 at = slot->transform().position();
        slot->transform().setPosition({centre.x - dims.x * 0.5f, centre.y - dims.y * 0.5f, at.z});
        sprite->setDimensions(dims);
        slotsOnScreen_.push_back({mid.x - 0.5f * dims.x * zoom, mid.y - 0.5f * dims.y * zoom,
                                  mid.x + 0.5f * dims.x * zoom, mid.y + 0.5f * dims.y * zoom});
        for (Transform* child : slot->transform().children())
            if (auto* frame = child->gameObject().GetComponent<SlicedSprite>()) frame->setDimensions(dims);

        // The card the thumbnail stands on, flat on the table under it.
        if (slotCardColor.a <= 0) continue;
        if (cards_.size() <= std::size_t(k)) cards_.resize(std::size_t(k) + 1);
        GameObject* card = cards_[std::size_t(k)].get();
        if (!card) {
            card = world().CreateObject("Slot Card " + std::to_string(k + 1));
            card->setLayer(gameObject().layer());
            auto* r = card->AddComponent<MeshRenderer>();
            r->sharedMesh = Mesh::Plane();
            auto m = std::make_shared<Material>();
            m->color = slotCardColor;
            m->edge = 0;
            r->materials = {m};
            cards_[std::size_t(k)] = Ref<GameObject>(card);
        }
        card->transform().setRotation(EulerToQuat({0, yaw, 0}));
        card->transform().setPosition(p + Vec3(0, 0.01f, 0));
        // The plane is ten units across.
        card->transform().setLocalScale({slotSize * 0.1f, 1, slotSize * 0.1f});
    }
    // Thumbnails already resting in the library follow their slots.
    for (std::size_t i = 0; i < level->shapeViews.size(); ++i) {
        ShapeView* v = level->shapeViews[i].get();
        if (!v || v->GetState() != ShapeViewState::Library) continue;
        auto& places = v->IsFolded() ? level->libraryShapes : level->libraryNets;
        if (i < places.size() && places[i]) v->transform().setPosition(places[i]->transform().position());
    }
}

std::vector<Vec3> PuzzleFraming::PlacePreviewGround(const Camera& cam, const std::vector<Vec3>& points) {
    // A soft patch of ground under the building, so it stands on something rather than floats on the card.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    GameObject* ground = previewGround_.get();
    if (!ground) {
        ground = world().CreateObject("Preview Ground");
        int layer = 0;
        while (layer < 31 && !(cam.cullingMask & LayerBit(layer))) ++layer;
        ground->setLayer(layer);
        auto* r = ground->AddComponent<MeshRenderer>();
        r->sharedMesh = Mesh::Sphere(32);
        auto m = std::make_shared<Material>();
        m->shader = ShaderKind::Unlit;
        const Color card = cam.backgroundColor, shade{0.55f, 0.45f, 0.35f, 1};
        m->color = {card.r + (shade.r - card.r) * 0.22f, card.g + (shade.g - card.g) * 0.22f,
                    card.b + (shade.b - card.b) * 0.22f, 1};
        r->materials = {m};
        previewGround_ = Ref<GameObject>(ground);
    }
    // A flattened ball: a patch hugging the building's footprint, a little wider all round, just below it.
    const float pad = 0.15f * std::max(hi.x - lo.x, hi.z - lo.z);
    const Vec2 radius{0.5f * (hi.x - lo.x) + pad, 0.5f * (hi.z - lo.z) + pad};
    const Vec3 centre{0.5f * (lo.x + hi.x), lo.y - 0.05f, 0.5f * (lo.z + hi.z)};
    ground->transform().setPosition(centre);
    ground->transform().setLocalScale({2 * radius.x, 0.001f, 2 * radius.y});
    std::vector<Vec3> rim;
    for (int k = 0; k < 16; ++k) {
        const float a = float(k) * (6.2831853f / 16);
        rim.push_back(centre + Vec3(std::cos(a) * radius.x, 0, std::sin(a) * radius.y));
    }
    return rim;
}

std::vector<Vec2> PuzzleFraming::BuiltOnScreen(const std::vector<Vec3>& picture) {
    // The picture is the finished building, built the same way round the picture's node as round the
    // stack's.
    std::vector<Vec2> out;
    Camera* cam = GetComponent<Camera>();
    auto* level = world().FindObjectOfType<MultiShapeLevelView>();
    Transform* stack = level ? level->transform().Find("The Stack") : nullptr;
    GameObject* node = preview.get();
    if (!cam || !stack || !node) return out;
    // Asked again after every move of the table while the card is placed: the matrices once a call.
    const Mat4 toStack = stack->worldMatrix() * glm::inverse(node->transform().worldMatrix());
    const Vec2 size = cam->targetSize();
    const Vec4 rect = cam->pixelRect();
    const Mat4 view = cam->viewMatrix(), projection = cam->projectionMatrix();
    for (const Vec3& p : picture)
        out.push_back(Vec2(WorldToScreenPoint(Vec3(toStack * Vec4(p, 1)), size, rect, view, projection)));
    return out;
}

void PuzzleFraming::ReadStartingFaces() {
    startingFacesRead_ = true;
    startingFaces_.clear();
    // A building's nets wait at their start places (where the building puts its views as it starts), a
    // lone net where it lies; either way every face lies flat.
    auto addNet = [&](const GameObject& net, const Mat4& netWorld) {
        AddFlatTriangles(net.transform(), netWorld, startingFaces_);
    };
    if (auto* level = world().FindObjectOfType<MultiShapeLevelView>()) {
        for (std::size_t i = 0; i < level->shapeViews.size(); ++i) {
            ShapeView* view = level->shapeViews[i].get();
            GameObject* net = view ? view->net.get() : nullptr;
            if (!net) continue;
            const Transform& v = view->transform();
            Mat4 viewWorld = v.worldMatrix();
            if (GameObject* place = i < level->initialNets.size() ? level->initialNets[i].get() : nullptr) {
                const Transform& at = place->transform();
                const Transform* parent = v.parent();
                const Vec3 position = parent ? parent->InverseTransformPoint(at.position()) : at.position();
                const Quat rotation =
                    parent ? glm::inverse(parent->rotation()) * at.rotation() : at.rotation();
                viewWorld = (parent ? parent->worldMatrix() : Mat4(1.0f)) *
                            Transform::PoseMatrix(position, rotation, at.localScale());
            }
            const Transform* netParent = net->transform().parent();
            const Mat4 netLocal = view->didSetup
                                      ? Transform::PoseMatrix(view->netStartPosition, view->netStartRotation,
                                                              view->netStartScale)
                                      : net->transform().localMatrix();
            const Mat4 viewToParent = netParent ? glm::inverse(v.worldMatrix()) * netParent->worldMatrix()
                                                : glm::inverse(v.worldMatrix());
            addNet(*net, viewWorld * viewToParent * netLocal);
        }
        return;
    }
    if (auto* single = world().FindObjectOfType<LevelView>())
        if (GameObject* net = single->net.get()) addNet(*net, net->transform().worldMatrix());
}

void PuzzleFraming::KeepClearOf(std::vector<Overlay> overlays) {
    overlays_ = std::move(overlays);
    Layout();
}

void PuzzleFraming::OnDestroy() {
    for (const Overlay& o : overlays_)
        if (o.fit) o.fit(1);
}

bool PuzzleFraming::RegionOf(const Overlay& o, float share, Region& out) const {
    const Camera* cam = GetComponent<Camera>();
    if (!cam || !o.box) return false;
    const Vec2 size = cam->targetSize();
    const Rect2 box = o.box(share);
    if (box.max.x <= box.min.x || box.max.y <= box.min.y) return false;
    // A rim, so that no face ends right at the edge of what covers it.
    const float rim = 0.015f * size.y;
    const Vec2 mid = 0.5f * (box.min + box.max);
    out.towards = {mid.x > 0.5f * size.x ? 1.0f : -1.0f, mid.y > 0.5f * size.y ? 1.0f : -1.0f};
    out.corner = {out.towards.x > 0 ? box.min.x - rim : box.max.x + rim,
                  out.towards.y > 0 ? box.min.y - rim : box.max.y + rim};
    return true;
}

std::vector<PuzzleFraming::Region> PuzzleFraming::Overlaid(float share) const {
    std::vector<Region> out;
    Region r;
    for (const Overlay& o : overlays_)
        if (RegionOf(o, share, r)) out.push_back(r);
    return out;
}

void PuzzleFraming::FitOverlays() {
    for (const Overlay& o : overlays_) {
        Region full;
        if (!o.fit || !RegionOf(o, 1, full)) continue;
        // Everything that could lie under it at any size: what lies under it at its full size.
        const std::vector<Vec2> points = KeptClearOnScreen({full}, 1);
        auto covers = [&](float share) {
            Region r;
            if (!RegionOf(o, share, r)) return false;
            return std::any_of(points.begin(), points.end(), [&](Vec2 p) {
                const Vec2 d = (p - r.corner) * r.towards;
                return d.x > 0 && d.y > 0;
            });
        };
        float share = 1;
        if (covers(1)) {
            float lo = kSmallestOverlay, hi = 1;
            for (int k = 0; k < 12; ++k) {
                const float mid = 0.5f * (lo + hi);
                (covers(mid) ? hi : lo) = mid;
            }
            share = lo;
            if (covers(share)) {
                const Vec2 size = world().screenSize();
                log::Warning(
                    "PuzzleFraming on " + gameObject().path() + ": at " + std::to_string(int(size.x)) + "x" +
                    std::to_string(int(size.y)) +
                    " a host peeking in covers part of a net or a library slot even at its smallest");
            }
        }
        o.fit(share);
    }
}

namespace {

// How far `p` lies inside the region, across and up (both positive when it is inside).
Vec2 Depth(const Vec2& corner, const Vec2& towards, Vec2 p) { return (p - corner) * towards; }

}  // namespace

std::vector<Vec2> PuzzleFraming::KeptClearOnScreen(const std::vector<Region>& regions, float reach) const {
    std::vector<Vec2> out;
    const Camera* cam = GetComponent<Camera>();
    if (!cam || regions.empty()) return out;
    const Vec2 size = cam->targetSize();
    const Vec4 rect = cam->pixelRect();
    const Mat4 view = cam->viewMatrix(), projection = cam->projectionMatrix();
    auto near = [&](Vec2 lo, Vec2 hi) {
        for (const Region& r : regions) {
            // The corner of the box furthest into the region.
            const Vec2 deepest{r.towards.x > 0 ? hi.x : lo.x, r.towards.y > 0 ? hi.y : lo.y};
            const Vec2 d = Depth(r.corner, r.towards, deepest);
            if (d.x > -reach && d.y > -reach) return true;
        }
        return false;
    };
    // Close enough together that no corner of a region can reach between two of them into a face.
    const float step = 4;
    for (std::size_t i = 0; i + 2 < startingFaces_.size(); i += 3) {
        Vec2 corner[3];
        bool inFront = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3 s = WorldToScreenPoint(startingFaces_[i + k], size, rect, view, projection);
            inFront = inFront && s.z > cam->nearClipPlane;
            corner[k] = Vec2(s);
        }
        const Vec2 lo = glm::min(corner[0], glm::min(corner[1], corner[2]));
        const Vec2 hi = glm::max(corner[0], glm::max(corner[1], corner[2]));
        if (inFront && near(lo, hi)) AddEdgePoints(corner[0], corner[1], corner[2], step, out);
    }
    for (const Vec4& r : slotsOnScreen_) {
        const Vec2 lo{r.x, r.y}, hi{r.z, r.w};
        AddEdgePoints(lo, {hi.x, lo.y}, hi, step, out);
        AddEdgePoints(lo, {lo.x, hi.y}, hi, step, out);
    }
    std::erase_if(out, [&](Vec2 p) { return !near(p, p); });
    return out;
}

bool PuzzleFraming::Room(Vec2& lo, Vec2& hi) const {
    const Camera* cam = GetComponent<Camera>();
    if (!cam) return false;
    const Vec2 size = cam->targetSize();
    const Vec2 usableLo{insets.x * size.x, insets.y * size.y};
    const Vec2 usableHi{(1 - insets.z) * size.x, (1 - insets.w) * size.y};
    Vec2 areaLo, areaHi;
    if (!ScreenBounds(*cam, AreaCorners(), areaLo, areaHi)) return false;
    lo = -glm::max(areaLo - usableLo, Vec2(0));
    hi = glm::max(usableHi - areaHi, Vec2(0));
    return true;
}

bool PuzzleFraming::MoveClearOf(const std::vector<Region>& regions,
                                const std::function<std::vector<std::vector<Vec2>>()>& clear) {
    Camera* cam = GetComponent<Camera>();
    if (!cam) return false;
    Transform& t = transform();
    const Vec3 before = t.position();
    const Vec2 size = cam->targetSize();
    const Vec3 centre{(area.x + area.z) * 0.5f, 0, (area.y + area.w) * 0.5f};
    const float tanHalf = std::tan(cam->fieldOfView * 0.5f * (1.0f / kRadToDeg));
    // The camera's sideways moves shift what it sees about evenly, a little more near than far: a few
    // rounds settle what is left over.
    for (int round = 0;; ++round) {
        const std::vector<std::vector<Vec2>> kept = clear();
        bool anyInside = false;
        for (std::size_t i = 0; i < regions.size() && i < kept.size(); ++i)
            for (const Vec2& p : kept[i])
                if (const Vec2 d = Depth(regions[i].corner, regions[i].towards, p); d.x > 0 && d.y > 0)
                    anyInside = true;
        if (!anyInside) return true;
        Vec2 roomLo, roomHi;
        if (round == 4 || !Room(roomLo, roomHi)) break;
        // For each region, its points by how far they reach into it across (whole pixels, rounded up): a
        // move across leaves in it those reaching further than the move, and they must then clear it up or
        // down. The cheapest move either clears a reach across (just past it) or stays put across.
        struct Across {
            const Region* region;
            int deepest = std::numeric_limits<int>::min(), shallowest = std::numeric_limits<int>::max();
            // From the deepest reach on: the tightest limit on towards.y * m.y of the points reaching at
            // least that far.
            std::vector<float> bound;
        };
        std::vector<Across> sides;
        std::vector<float> moves{0};
        for (std::size_t i = 0; i < regions.size() && i < kept.size(); ++i) {
            Across a{&regions[i], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), {}};
            std::vector<std::pair<int, float>> reaches;
            for (const Vec2& p : kept[i]) {
                const Vec2 d = Depth(a.region->corner, a.region->towards, p);
                const int k = int(std::ceil(d.x));
                reaches.push_back({k, -d.y});
                a.deepest = std::max(a.deepest, k);
                a.shallowest = std::min(a.shallowest, k);
            }
            if (reaches.empty()) continue;
            a.bound.assign(std::size_t(a.deepest - a.shallowest + 1), std::numeric_limits<float>::max());
            for (auto [k, b] : reaches) {
                float& at = a.bound[std::size_t(a.deepest - k)];
                at = std::min(at, b);
            }
            for (std::size_t j = 1; j < a.bound.size(); ++j)
                a.bound[j] = std::min(a.bound[j], a.bound[j - 1]);
            for (int k = a.shallowest; k <= a.deepest; ++k) moves.push_back(-a.region->towards.x * float(k));
            sides.push_back(std::move(a));
        }
        Vec2 best{0, 0};
        bool found = false;
        for (float mx : moves) {
            if (mx < roomLo.x || mx > roomHi.x) continue;
            float yLo = roomLo.y, yHi = roomHi.y;
            for (const Across& a : sides) {
                // Points still inside across after the move: reach + towards.x * mx > 0.
                const float shift = a.region->towards.x * mx;
                const int first = std::max(a.shallowest, int(std::floor(-shift)) + 1);
                if (first > a.deepest) continue;
                const float bound = a.bound[std::size_t(a.deepest - first)] - 1;  // towards.y * m.y <= bound
                if (a.region->towards.y > 0)
                    yHi = std::min(yHi, bound);
                else
                    yLo = std::max(yLo, -bound);
            }
            if (yLo > yHi) continue;
            const Vec2 move{mx, std::clamp(0.0f, yLo, yHi)};
            if (!found || glm::dot(move, move) < glm::dot(best, best)) best = move, found = true;
        }
        if (!found) break;
        // What the camera sees moves the other way.
        const float d = glm::dot(centre - t.position(), t.forward());
        const float perPixel = 2 * d * tanHalf / std::max(1.0f, size.y);
        t.setPosition(t.position() - t.right() * (best.x * perPixel) - t.up() * (best.y * perPixel));
    }
    t.setPosition(before);
    return false;
}

float PuzzleFraming::PreviewTurn() {
    // The card shows the side of the building the child sees of the stack: its left side when the stack
    // stands to the right of the camera, its right side when it stands to the left.
    float side = 1;
    auto* level = world().FindObjectOfType<MultiShapeLevelView>();
    Transform* stack = level ? level->transform().Find("The Stack") : nullptr;
    if (stack) {
        Vec3 toStack = stack->position() - transform().position();
        if (glm::dot(toStack, transform().right()) < 0) side = -1;
    }
    return side * previewYaw;
}

void PuzzleFraming::PlacePreview() {
    Camera* cam = previewCamera.get();
    GameObject* picture = preview.get();
    if (!cam || !picture) return;
    const Vec2 size = world().screenSize();
    if (size.x <= 0 || size.y <= 0) return;
    // A three-quarter view from the child's side of the table: the front and one side of every shape show,
    // and the tops a little, so a roof reads as a roof on its box rather than a patch of colour.
    std::vector<Vec3> points;
    for (Renderer* r : picture->GetComponentsInChildren<Renderer>()) {
        const Mesh* mesh = r->mesh();
        if (!mesh) continue;
        for (const Vec3& v : mesh->positions) points.push_back(r->transform().TransformPoint(v));
    }
    if (points.empty()) return;
    // The card frames the building and the ground it stands on.
    std::vector<Vec3> framed = PlacePreviewGround(*cam, points);
    framed.insert(framed.end(), points.begin(), points.end());
    Transform& eye = cam->transform();
    eye.setRotation(EulerToQuat({previewPitch, yaw + PreviewTurn(), 0}));

    // A card in the top right corner below nothing but the screen's edge, shaped like the building as
    // seen: narrow for a tower, wide for a truck, so the building fills it either way.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : framed) {
        Vec2 q{glm::dot(p, eye.right()), glm::dot(p, eye.up())};
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    const float shape = std::clamp((hi.y > lo.y ? (hi.x - lo.x) / (hi.y - lo.y) : 1.0f) * 1.1f, 0.8f, 1.4f);
    const float margin = 0.09f * previewHeight * size.y;
    const float tallest = previewHeight * size.y;
    const float smallest = std::min(previewMinHeight, previewHeight) * size.y;
    // The lower left corner of a card `h` high, with room round it for its rim and a finger.
    auto cornerFor = [&](float h) {
        const float gap = 0.1f * h;
        return Vec2(size.x - h * shape - margin - gap, size.y - h - margin - gap);
    };
    // Nothing the child has to see or touch may lie under the card: the finished building on the stack
    // (the child watches the top shape while placing and turning it), the nets' faces where they wait
    // and the library slots; nor under what else shows over the table now and then (a host peeking in).
    // Where they would, the table moves aside as far as its area can go and still show whole (the library
    // and its slots move with it) so the card can stay as large as it is meant to be; where it cannot go
    // far enough, the card gets smaller, down to a floor, and the building may come second.
    const std::vector<Region> overlaid = Overlaid(1);
    const Vec3 fitted = transform().position();
    Vec2 roomLo, roomHi;
    // Only what a move within that room could bring under them matters.
    const float reach =
        Room(roomLo, roomHi) ? std::max({-roomLo.x, -roomLo.y, roomHi.x, roomHi.y}) + 2 : 2.0f;
    auto relayout = [&] {
        MoveFollowers();
        SpreadNodes();
        PlaceSlots();
    };
    // What must stay out of each region: the nets and slots; and out of the card's (the last), the building
    // when asked.
    auto keptClear = [&](const std::vector<Region>& regions, bool withBuilding) {
        const std::vector<Vec2> common = KeptClearOnScreen(regions, reach);
        std::vector<std::vector<Vec2>> out(regions.size(), common);
        if (withBuilding && !out.empty()) {
            const std::vector<Vec2> built = BuiltOnScreen(points);
            out.back().insert(out.back().end(), built.begin(), built.end());
        }
        return out;
    };
    // The table moved (from where it fits) clear of a card `h` high, and of the overlays at their full
    // size when asked; back where it fits when it cannot be.
    auto clearFor = [&](float h, bool withBuilding, bool withOverlays) {
        transform().setPosition(fitted);
        std::vector<Region> regions = withOverlays ? overlaid : std::vector<Region>{};
        regions.push_back({cornerFor(h), {1, 1}});
        const bool cleared = MoveClearOf(regions, [&] {
            relayout();
            return keptClear(regions, withBuilding);
        });
        if (!cleared) relayout();
        return cleared;
    };
    // The largest card the table can move clear of, or 0.
    auto largest = [&](bool withBuilding, bool withOverlays) {
        if (clearFor(tallest, withBuilding, withOverlays)) return tallest;
        if (!clearFor(smallest, withBuilding, withOverlays)) return 0.0f;
        float lo = smallest, hi = tallest;
        for (int i = 0; i < 8; ++i) {
            const float mid = 0.5f * (lo + hi);
            (clearFor(mid, withBuilding, withOverlays) ? lo : hi) = mid;
        }
        clearFor(lo, withBuilding, withOverlays);
        return lo;
    };
    // As large a card as leaves the nets, the slots and the building in view where the table now is; 0
    // when even the smallest would cover some of them.
    auto largestHere = [&] {
        const std::vector<Vec2> all = keptClear({{cornerFor(tallest), {1, 1}}}, true).front();
        if (!FirstUpRightOf(cornerFor(tallest), all)) return tallest;
        if (FirstUpRightOf(cornerFor(smallest), all)) return 0.0f;
        float lo = smallest, hi = tallest;
        for (int i = 0; i < 24; ++i) {
            const float mid = 0.5f * (lo + hi);
            (FirstUpRightOf(cornerFor(mid), all) ? hi : lo) = mid;
        }
        return lo;
    };
    // The table stays where it fits unless moving it makes the card noticeably larger, or is the only way
    // to keep what the child needs out from under it.
    constexpr float kWorthMoving = 1.04f;
    float h = largestHere();
    if (h < tallest) {
        const float still = h;
        h = largest(true, false);
        if (h <= 0 || h < still * kWorthMoving) {
            h = still;
            transform().setPosition(fitted);
            relayout();
        }
    }
    // Overlays keep their full size where the table can make room for them as well as for that card;
    // where that would cost the card some of its size, they get smaller instead (FitOverlays).
    auto underOverlays = [&] {
        if (overlaid.empty()) return false;
        for (const Vec2& p : KeptClearOnScreen(overlaid, 1))
            for (const Region& r : overlaid)
                if (const Vec2 d = Depth(r.corner, r.towards, p); d.x > 0 && d.y > 0) return true;
        return false;
    };
    if (h > 0 && underOverlays()) {
        const Vec3 without = transform().position();
        const float withOverlays = largest(true, true);
        if (withOverlays > 0 && withOverlays >= h) {
            h = withOverlays;
        } else {
            transform().setPosition(without);
            relayout();
        }
    }
    // Where the smallest card would still cover the building wherever the table goes, the nets and slots
    // come first.
    if (h <= 0) {
        if (!clearFor(smallest, false, false))
            log::Warning("PuzzleFraming on " + gameObject().path() + ": at " + std::to_string(int(size.x)) +
                         "x" + std::to_string(int(size.y)) +
                         " the picture card covers part of a net or a library slot; the area leaves no room "
                         "to move them away");
        h = std::max(largestHere(), smallest);
    }
    const float w = h * shape;
    previewCard_ = {size.x - w - margin, size.y - h - margin, w, h};
    cam->rect = {previewCard_.x / size.x, previewCard_.y / size.y, w / size.x, h / size.y};
    const Vec2 inset = 0.06f * Vec2(h, h);
    FitView(*cam, framed, Vec2(previewCard_) + inset, Vec2(previewCard_) + Vec2(w, h) - inset);

    if (GameObject* frame = previewFrame.get()) {
        auto* sprite = frame->GetComponent<SlicedSprite>();
        Camera2D* ui = Camera2D::ForLayer(world(), frame->layer());
        if (sprite && ui) {
            float pad = 0.06f * h;
            Vec2 lower{previewCard_.x - pad, previewCard_.y - pad};
            Vec3 at = ui->ScreenToWorld(lower);
            frame->transform().setPosition({at.x, at.y, frame->transform().position().z});
            sprite->setDimensions(Vec2(w + 2 * pad, h + 2 * pad) / ui->Zoom());
        }
    }
}

}  // namespace nf
