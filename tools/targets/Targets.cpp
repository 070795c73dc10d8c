/*
 * Loads a scene into a private World, lets it run until it settles, and measures how large each
 * thing that can be pressed appears on a given screen. MeasureScene drives the rest:
 * MeasureTargets projects colliders, buttons and library slots to screen outlines and widths, and
 * FindOverlaps then compares those outlines. In a building puzzle the nets are picked one after
 * another and measured again, so the lists grow after the first pass. GameData is shared by the
 * whole process, so the level indices are borrowed for the load and then put back.
 */
#include "targets/Targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "common/core/GameObject.h"
#include "common/core/Scene.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/sprite/Button.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Fold.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "level/LevelManager.h"
#include "progress/GameData.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"

namespace nf {

// Divides the diagonal in pixels by the diagonal in millimetres: 2400 x 1080 at 6.5 inches is
// about 2632 / 165.1, or 15.9. Zero means the physical size is unknown, so callers must test it
// before dividing.
float Screen::PixelsPerMillimetre() const {
    return inches > 0 ? glm::length(pixels) / (inches * 25.4f) : 0.0f;
}

const std::vector<Screen>& ReferenceScreens() {
    static const std::vector<Screen> screens = {{"6.5-inch phone", {2400, 1080}, 6.5f, 9.0f},
                                                {"10-inch tablet", {2048, 1536}, 10.0f, 15.0f},
                                                {"1280 x 720 window", {1280, 720}, 0.0f, 0.0f}};
    return screens;
}

namespace {

// The narrowest extent of a set of screen points over directions every 5 degrees.
float NarrowestWidth(const std::vector<Vec2>& points) {
    // A lone point has no extent, and a width of 0 makes MeasureTargets drop the target.
    if (points.size() < 2) return 0;
    float best = 1e9f;
    // Half a turn is enough, because opposite directions give the same extent. An upright 100 x 40
    // rectangle gives 100 at k = 0 and its narrowest, 40, at k = 18.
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

// Whether two convex outlines share more than a pixel's sliver: no axis of either separates them.
bool OutlinesOverlap(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    // An outline may be empty, as when no camera draws the layer; such an outline overlaps
    // nothing.
    if (a.size() < 3 || b.size() < 3) return false;
    for (const auto* poly : {&a, &b}) {
        for (std::size_t i = 0; i < poly->size(); ++i) {
            Vec2 e = (*poly)[(i + 1) % poly->size()] - (*poly)[i];
            // Repeated points make an edge of no length, which cannot be normalized and would turn
            // the comparisons below into NaN.
            if (glm::length(e) < 1e-4f) continue;
            Vec2 n = glm::normalize(Vec2(-e.y, e.x));
            float loA = 1e9f, hiA = -1e9f, loB = 1e9f, hiB = -1e9f;
            for (Vec2 p : a) loA = std::min(loA, glm::dot(p, n)), hiA = std::max(hiA, glm::dot(p, n));
            for (Vec2 p : b) loB = std::min(loB, glm::dot(p, n)), hiB = std::max(hiB, glm::dot(p, n));
            // The ranges must share more than one pixel on each edge normal: 0..10 against 9..20
            // counts as apart, 0..10 against 8..20 does not. One separating axis settles it, which
            // holds only for convex outlines.
            if (hiA <= loB + 1 || hiB <= loA + 1) return false;
        }
    }
    return true;
}

// Where a press picks a face: on it, or on bare table within `reach` of it with no other collider nearer
// and no button or slot there. Measured on a grid of screen points.
float PickedPatchWidth(const Target& face, const std::vector<Target>& all, float reach) {
    // `face` must be an element of `all`, not a copy: its own outline is recognised by address
    // below, and a copy would compete with itself. Only the first outline is measured.
    if (face.outlines.empty()) return 0;
    const auto& mine = face.outlines.front();
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 p : mine) lo = glm::min(lo, p), hi = glm::max(hi, p);
    lo -= Vec2(reach);
    hi += Vec2(reach);
    const float step = 3;
    std::vector<Vec2> picked;
    for (float y = lo.y; y <= hi.y; y += step)
        for (float x = lo.x; x <= hi.x; x += step) {
            const Vec2 p{x, y};
            const float d = DistanceToOutline(mine, p);
            if (d > reach) continue;
            bool taken = false;
            for (const Target& other : all) {
                for (const auto& o : other.outlines) {
                    if (&o == &mine) continue;
                    const float od = DistanceToOutline(o, p);
                    // Flat targets take just the points they cover. Others take the points they
                    // are nearer to: with d = 6, a neighbour at 4 takes the point, while one at 6
                    // leaves it to both. Where two faces both cover a point, it also stays with
                    // both.
                    if (other.flat ? od == 0 : (od < d || (d > 0 && od == 0))) taken = true;
                }
                if (taken) break;
            }
            if (!taken) picked.push_back(p);
        }
    return NarrowestWidth(picked);
}

// A rectangle of a 2D node (in its own units) on the screen, in pixels.
std::vector<Vec2> RectOnScreen(const GameObject& g, Rect2 r) {
    // The corners go round the rectangle in order, since OutlinesOverlap reads neighbouring points
    // as edges. Without a camera the result is empty, so the target gets width 0 and is left out.
    Camera* cam = CameraForLayer(g.world(), g.layer());
    if (!cam) return {};
    std::vector<Vec2> corners;
    for (Vec2 c : {r.min, Vec2(r.max.x, r.min.y), r.max, Vec2(r.min.x, r.max.y)})
        corners.push_back(Vec2(cam->WorldToScreenPoint(g.transform().TransformPoint({c.x, c.y, 0}))));
    return corners;
}

}  // namespace

// Works in three stages: collect the targets at their drawn size, widen faces and shapes to the
// area where a press still picks them, then sort from smallest to largest. Sorting has to come
// last, because the widths are matched by index and outlines by address until then.
std::vector<Target> MeasureTargets(World& world, const Screen& screen) {
    std::vector<Target> found;
    const float perMm = screen.PixelsPerMillimetre();
    auto add = [&](std::string what, const GameObject& g, float pixels,
                   std::vector<std::vector<Vec2>> outlines, bool flat) {
        if (pixels <= 0) return;
        found.push_back(
            {std::move(what), g.path(), pixels, perMm > 0 ? pixels / perMm : 0, std::move(outlines), flat});
    };
    // What the folding camera can pick: the colliders on its layer that are switched on. A net lying at
    // its start place in a building puzzle is picked by a tap anywhere on it, so it counts as one target.
    if (Camera* cam = Fold::FoldingCamera(world)) {
        LayerMask mask = LayerBit(cam->gameObject().layer());
        struct WholeNet {
            std::vector<Vec2> points;
            std::vector<std::vector<Vec2>> faces;
        };
        // Keyed by the node that holds the waiting view, so all colliders below it merge into one
        // entry.
        std::map<const GameObject*, WholeNet> wholeNets;
        for (MeshCollider* c : world.FindObjectsOfType<MeshCollider>()) {
            const GameObject& g = c->gameObject();
            if (!c->enabled() || !g.activeInHierarchy() || !(LayerBit(g.layer()) & mask) || !c->sharedMesh)
                continue;
            std::vector<Vec2> points;
            bool behind = false;
            for (const Vec3& v : c->sharedMesh->positions) {
                Vec3 s = cam->WorldToScreenPoint(g.transform().TransformPoint(v));
                // One vertex at or behind the camera drops the whole collider, as its projected
                // outline would mean nothing.
                behind = behind || s.z <= 0;
                points.push_back(Vec2(s));
            }
            if (behind) continue;
            const ShapeView* waiting = nullptr;
            for (const Transform* t = &g.transform(); t && !waiting; t = t->parent())
                if (auto* v = t->gameObject().GetComponent<ShapeView>();
                    v && v->GetState() == ShapeViewState::Initial)
                    waiting = v;
            // The base of a net being folded is no target of its own: nothing follows a finger on it,
            // and the double tap that sends the net away lands anywhere on the net.
            const Shape* folding = nullptr;
            for (const Transform* t = &g.transform(); t && !folding; t = t->parent())
                if (auto* s = t->gameObject().GetComponent<Shape>(); s && !s->isComplete()) folding = s;
            // `waiting` outranks `folding`: in a net still at its start place the base counts too,
            // because a tap on it picks the net.
            if (!waiting && folding && !g.GetComponent<Fold>()) continue;
            if (waiting) {
                // The points are pooled so the width spans the whole net, but the hulls stay
                // separate: an unfolded net can be concave, and the overlap test needs convex
                // outlines.
                auto& all = wholeNets[&waiting->gameObject()];
                all.points.insert(all.points.end(), points.begin(), points.end());
                all.faces.push_back(ConvexHull(points));
                continue;
            }
            // These labels are also keys: the widening below, FindOverlaps and MeasureScene
            // compare them as exact strings, so a renamed label must change there too.
            add(g.GetComponent<Fold>() ? "net face" : "shape", g, NarrowestWidth(points),
                {ConvexHull(points)}, false);
        }
        for (auto& [view, net] : wholeNets)
            add("net to pick", *view, NarrowestWidth(net.points), std::move(net.faces), false);
    }
    for (Button* b : world.FindObjectsOfType<Button>())
        if (b->enabled() && b->gameObject().activeInHierarchy()) {
            auto rect = RectOnScreen(b->gameObject(), b->HitRect());
            add("button", b->gameObject(), NarrowestWidth(rect), {rect}, true);
        }
    // Library slots that show a shape (an empty slot hides its frame).
    if (auto* level = world.FindObjectOfType<MultiShapeLevelView>()) {
        for (std::size_t k = 0; k < level->LibraryButtons().size(); ++k) {
            SlicedSprite* slot = level->LibraryButtons()[k].get();
            if (!slot) continue;
            // The stored numbers count from 1, so 3 means shapeViews[2]. A stored 0 or a missing
            // entry becomes -1 and is skipped, as is a number past the last shape.
            int index = k < level->libraryButtonIndices.size() ? level->libraryButtonIndices[k] - 1 : -1;
            if (index < 0 || index >= int(level->shapeViews.size())) continue;
            auto rect = RectOnScreen(slot->gameObject(), {{0, 0}, slot->dimensions()});
            add("library slot", slot->gameObject(), NarrowestWidth(rect), {rect}, true);
        }
    }
    // Keeps the size as drawn, before `pixels` may be widened.
    for (Target& t : found) t.drawnPixels = t.pixels;
    const float reach = picking::FingerRadius(world);
    // Entries for buttons, slots and whole nets stay 0, so those keep their drawn size.
    std::vector<float> patch(found.size(), 0);
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i].what == "net face")
            patch[i] = PickedPatchWidth(found[i], found, reach);
        else if (found[i].what == "shape")  // the ring of probe rays finds it from just beside it
            patch[i] = PickedPatchWidth(found[i], found, picking::kProbeRadius);
    // The patch can only enlarge a target: drawn 30 with a patch of 42 becomes 42, while a patch
    // of 28, cut down by neighbours or by the coarse grid, leaves 30.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (patch[i] > found[i].pixels) {
            found[i].pixels = patch[i];
            found[i].millimetres = perMm > 0 ? patch[i] / perMm : 0;
        }
    std::sort(found.begin(), found.end(),
              [](const Target& a, const Target& b) { return a.pixels < b.pixels; });
    return found;
}

// Makes two passes: solid targets against the flat ones taken to lie over them, then waiting nets
// against each other. Two flat targets are not compared. The results hold text, so they stay valid
// when `targets` changes.
std::vector<Overlap> FindOverlaps(const std::vector<Target>& targets) {
    std::vector<Overlap> found;
    for (const Target& under : targets) {
        if (under.flat) continue;
        for (const Target& over : targets) {
            if (!over.flat) continue;
            bool overlaps = false;
            for (const auto& a : under.outlines)
                for (const auto& b : over.outlines) overlaps = overlaps || OutlinesOverlap(a, b);
            if (overlaps) found.push_back({under.what + " " + under.path, over.what + " " + over.path});
        }
    }
    const std::string net = "net to pick";
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            // Starting j after i reports a pair once. Here `under` and `over` follow the list
            // order and do not tell which net lies on top; the `true` marks such a pair.
            const Target &a = targets[i], &b = targets[j];
            if (a.what != net || b.what != net || a.path == b.path) continue;
            bool overlaps = false;
            for (const auto& p : a.outlines)
                for (const auto& q : b.outlines) overlaps = overlaps || OutlinesOverlap(p, q);
            if (overlaps) found.push_back({a.what + " " + a.path, b.what + " " + b.path, true});
        }
    return found;
}

// On failure `error` is set and an empty Measurement comes back; otherwise `error` is left alone.
Measurement MeasureScene(const std::string& scene, const std::vector<std::string>& searchFolders,
                         const Screen& screen, std::string& error) {
    World world;
    // The same step as the frames run below.
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize(screen.pixels);
    for (const std::string& f : searchFolders) world.scenes().AddSearchFolder(f);
    const bool wasPaused = GameData::paused;
    const int wasLevel = GameData::levelIndex, wasSubLevel = GameData::subLevelIndex;
    int level = 0, subLevel = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "Level 3-2" converts two fields and matches, "Level 3-2b"
    // converts three and "Level 3" one, so both are loaded as plain scenes.
    const bool puzzle = std::sscanf(scene.c_str(), "Level %d-%d%c", &level, &subLevel, &rest) == 2;
    bool loaded = false;
    // The indices count from 0, so "Level 3-2" stores 2 and 1. They must be set before the level
    // scene loads, since that picks the puzzle.
    if (puzzle && world.scenes().HasScene(scene) && world.scenes().HasScene("level")) {
        // As the game opens it: the level scene with its buttons, which loads the puzzle on top.
        GameData::levelIndex = level - 1;
        GameData::subLevelIndex = subLevel - 1;
        loaded = world.scenes().LoadSceneNow("level");
        auto* manager = world.FindObjectOfType<LevelManager>();
        // Waits at most 600 frames, ten seconds of game time; after that, whatever has loaded is
        // measured.
        for (int i = 0; i < 600 && manager && !manager->ready(); ++i) world.Frame(1.0f / 60.0f);
    } else {
        loaded = world.scenes().LoadSceneNow(scene);
    }
    // Restored only after the wait, as the puzzle may still be loading during it, and before the
    // error return, so a failed load restores them too.
    GameData::levelIndex = wasLevel;
    GameData::subLevelIndex = wasSubLevel;
    if (!loaded) {
        error = "scene " + scene + " could not be loaded";
        return {};
    }
    // A puzzle opened on its own has nobody to start it: start it as the level would, and let it settle.
    if (!world.FindWithTag("LevelManager")) {
        GameData::paused = false;
        if (auto* building = world.FindObjectOfType<MultiShapeLevelView>())
            building->StartLevel(nullptr, nullptr);
        else if (auto* single = world.FindObjectOfType<LevelView>())
            single->StartLevel(nullptr, nullptr);
    }
    // One and a half seconds of game time, run whichever way the scene was opened.
    for (int i = 0; i < 90; ++i) world.Frame(1.0f / 60.0f);
    Measurement m;
    m.targets = MeasureTargets(world, screen);
    m.overlaps = FindOverlaps(m.targets);
    // Each net of a building where the child folds it: picked from its start place, the others put away.
    if (auto* building = world.FindObjectOfType<MultiShapeLevelView>()) {
        // Pairs already reported, keyed by their joined texts, so the later passes add only new
        // ones.
        std::set<std::string> seen;
        for (const Overlap& o : m.overlaps) seen.insert(o.under + o.over);
        for (std::size_t i = 0; i < building->shapeViews.size(); ++i) {
            ShapeView* view = building->shapeViews[i].get();
            if (!view) continue;
            building->StartRoutine("SelectInitialNet", building->SelectInitialNet(int(i)));
            // Gives the routine one second of game time to bring the net into place before
            // measuring.
            for (int f = 0; f < 60; ++f) world.Frame(1.0f / 60.0f);
            // The closing slash keeps a net named "Net1" from also matching the children of
            // "Net10".
            const std::string below = view->gameObject().path() + "/";
            std::vector<Target> now = MeasureTargets(world, screen);
            std::vector<Target> folding;
            for (Target& t : now) {
                // Flat targets are needed for the overlap test but were listed in the first pass,
                // so adding them to m.targets would count them again for every net.
                if (t.flat) {
                    folding.push_back(t);
                } else if (t.path.rfind(below, 0) == 0) {
                    // Renamed before both copies are made, so the target list and the overlap
                    // texts agree.
                    if (t.what == "net face") t.what = "face to fold";
                    m.targets.push_back(t);
                    folding.push_back(t);
                }
            }
            for (Overlap& o : FindOverlaps(folding))
                if (seen.insert(o.under + o.over).second) m.overlaps.push_back(std::move(o));
        }
    }
    // The passes above appended to a sorted list, so the order from smallest to largest has to be
    // made again.
    std::sort(m.targets.begin(), m.targets.end(),
              [](const Target& a, const Target& b) { return a.pixels < b.pixels; });
    GameData::paused = wasPaused;
    return m;
}

}  // namespace nf
