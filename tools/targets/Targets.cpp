#include "targets/Targets.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Fold.h"
#include "progress/GameData.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {

float Screen::PixelsPerMillimetre() const { return glm::length(pixels) / (inches * 25.4f); }

const std::vector<Screen>& ReferenceScreens() {
    static const std::vector<Screen> screens = {{"6.5-inch phone", {2400, 1080}, 6.5f},
                                                {"10-inch tablet", {2048, 1536}, 10.0f}};
    return screens;
}

namespace {

// The narrowest extent of a set of screen points over directions every 5 degrees.
float NarrowestWidth(const std::vector<Vec2>& points) {
    if (points.size() < 2) return 0;
    float best = 1e9f;
    for (int k = 0; k < 36; ++k) {
        float a = float(k) * 5.0f / kRadToDeg;
        Vec2 d{std::cos(a), std::sin(a)};
        float lo = 1e9f, hi = -1e9f;
        for (Vec2 p : points) {
            float t = glm::dot(p, d);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        best = std::min(best, hi - lo);
    }
    return best;
}

// The part of a rectangle of a 2D node (in its own units) on the screen, in pixels.
float RectOnScreen(const GameObject& g, Rect2 r) {
    Camera* cam = CameraForLayer(g.world(), g.layer());
    if (!cam) return 0;
    std::vector<Vec2> corners;
    for (Vec2 c : {r.min, Vec2(r.max.x, r.min.y), r.max, Vec2(r.min.x, r.max.y)})
        corners.push_back(Vec2(cam->WorldToScreenPoint(g.transform().TransformPoint({c.x, c.y, 0}))));
    return NarrowestWidth(corners);
}

}  // namespace

std::vector<Target> MeasureTargets(World& world, const Screen& screen) {
    std::vector<Target> found;
    const float perMm = screen.PixelsPerMillimetre();
    auto add = [&](std::string what, const GameObject& g, float pixels) {
        if (pixels <= 0) return;
        found.push_back({std::move(what), g.path(), pixels, pixels / perMm});
    };
    // What the folding camera can pick: the colliders on its layer that are switched on. A net lying at
    // its start place in a building puzzle is picked by a tap anywhere on it, so it counts as one target.
    if (Camera* cam = Fold::FoldingCamera(world)) {
        LayerMask mask = LayerBit(cam->gameObject().layer());
        std::map<const GameObject*, std::vector<Vec2>> wholeNets;
        for (MeshCollider* c : world.FindObjectsOfType<MeshCollider>()) {
            const GameObject& g = c->gameObject();
            if (!c->enabled() || !g.activeInHierarchy() || !(LayerBit(g.layer()) & mask) || !c->sharedMesh)
                continue;
            std::vector<Vec2> points;
            bool behind = false;
            for (const Vec3& v : c->sharedMesh->positions) {
                Vec3 s = cam->WorldToScreenPoint(g.transform().TransformPoint(v));
                behind = behind || s.z <= 0;
                points.push_back(Vec2(s));
            }
            if (behind) continue;
            const ShapeView* waiting = nullptr;
            for (const Transform* t = &g.transform(); t && !waiting; t = t->parent())
                if (auto* v = t->gameObject().GetComponent<ShapeView>();
                    v && v->GetState() == ShapeViewState::Initial)
                    waiting = v;
            if (waiting) {
                auto& all = wholeNets[&waiting->gameObject()];
                all.insert(all.end(), points.begin(), points.end());
                continue;
            }
            add(g.GetComponent<Fold>() ? "net face" : "shape", g, NarrowestWidth(points));
        }
        for (auto& [view, points] : wholeNets) add("net to pick", *view, NarrowestWidth(points));
    }
    for (Button* b : world.FindObjectsOfType<Button>())
        if (b->enabled() && b->gameObject().activeInHierarchy())
            add("button", b->gameObject(), RectOnScreen(b->gameObject(), b->HitRect()));
    // Library slots that show a shape (an empty slot hides its frame).
    if (auto* level = world.FindObjectOfType<MultiShapeLevelView>()) {
        for (std::size_t k = 0; k < level->libraryButtons.size(); ++k) {
            SlicedSprite* slot = level->libraryButtons[k].get();
            if (!slot) continue;
            int index = k < level->libraryButtonIndices.size() ? level->libraryButtonIndices[k] - 1 : -1;
            if (index < 0 || index >= int(level->shapeViews.size())) continue;
            Vec2 d = slot->dimensions();
            add("library slot", slot->gameObject(), RectOnScreen(slot->gameObject(), {{0, 0}, d}));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Target& a, const Target& b) { return a.pixels < b.pixels; });
    return found;
}

std::vector<Target> MeasureScene(const std::string& scene, const std::vector<std::string>& searchFolders,
                                 const Screen& screen, std::string& error) {
    World world;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize(screen.pixels);
    for (const std::string& f : searchFolders) world.scenes().AddSearchFolder(f);
    if (!world.scenes().LoadSceneNow(scene)) {
        error = "scene " + scene + " could not be loaded";
        return {};
    }
    const bool wasPaused = GameData::paused;
    // A puzzle opened on its own has nobody to start it: start it as the level would, and let it settle.
    if (!world.FindWithTag("LevelManager")) {
        GameData::paused = false;
        if (auto* building = world.FindObjectOfType<MultiShapeLevelView>())
            building->StartLevel(nullptr, nullptr);
        else if (auto* single = world.FindObjectOfType<LevelView>())
            single->StartLevel(nullptr, nullptr);
    }
    for (int i = 0; i < 90; ++i) world.Frame(1.0f / 60.0f);
    std::vector<Target> targets = MeasureTargets(world, screen);
    GameData::paused = wasPaused;
    return targets;
}

}  // namespace nf
