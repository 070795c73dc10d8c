#include "views/PuzzleFraming.h"

#include <algorithm>
#include <cmath>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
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
    PlaceCamera();
    SpreadNodes();
    PlaceSlots();
    PlacePreview();
}

void PuzzleFraming::PlaceCamera() {
    Camera* cam = GetComponent<Camera>();
    if (!cam || area.z <= area.x || area.w <= area.y) return;
    Transform& t = transform();
    t.setRotation(EulerToQuat({pitch, yaw, 0}));
    const Vec3 centre{(area.x + area.z) * 0.5f, 0, (area.y + area.w) * 0.5f};
    std::vector<Vec3> corners;
    for (float y : {0.0f, areaHeight})
        for (float x : {area.x, area.z})
            for (float z : {area.y, area.w}) corners.push_back({x, y, z});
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
    for (auto& f : followers)
        if (GameObject* g = f.get()) {
            g->transform().setPosition(t.position());
            g->transform().setRotation(t.rotation());
        }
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
    for (const Vec3& p : picture)
        out.push_back(
            Vec2(cam->WorldToScreenPoint(stack->TransformPoint(node->transform().InverseTransformPoint(p)))));
    return out;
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
    // Smaller, down to a floor, where the finished building on the stack would reach up under the card:
    // the child must see the top shape while placing and turning it.
    const std::vector<Vec2> built = BuiltOnScreen(points);
    float h = previewHeight * size.y;
    for (int pass = 0; pass < 3; ++pass) {
        const float left = size.x - h * shape - margin, gap = 0.1f * h;
        float top = -1e9f;
        for (const Vec2& p : built)
            if (p.x >= left - gap) top = std::max(top, p.y);
        const float room = size.y - margin - top - gap;
        if (room >= h) break;
        h = std::max(previewMinHeight * size.y, room);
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
