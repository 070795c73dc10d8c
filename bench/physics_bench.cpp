// Picking cost: one frame of a net's touch probing (11 rays: the pointer and a ring of ten points 20 px
// around it) against a puzzle-sized scene of 100 mesh colliders, plus the one-off cost of a convex hull.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/core/World.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"

namespace nf {
namespace {

constexpr int kFoldLayer = 8;

// A card face: a square with an outside and an inside, as the net builder makes them.
std::shared_ptr<Mesh> Face() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    m->positions = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    m->submeshes = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
    m->RecalculateBounds();
    return m;
}

// Ten nets of ten faces laid out on a 10 x 10 grid below a camera looking down, each net with its
// decorations (objects without colliders) and a convex "Collider" child that is switched off, as while
// folding. `convexFaces` gives every face a thin solid with a convex collider, to measure the hull path.
struct PuzzleScene {
    World world;
    std::vector<Ray> probes;

    explicit PuzzleScene(bool convexFaces = false, Vec2 pointer = {640, 360}) {
        auto face = Face();
        auto card = Mesh::Cube();  // a face with thickness, so a convex face has a hull to wrap
        for (int n = 0; n < 10; ++n) {
            GameObject* net = world.CreateObject("Net");
            net->transform().setLocalPosition({float(n % 5) * 2.2f - 4.4f, 0, float(n / 5) * 2.2f - 1.1f});
            for (int f = 0; f < 10; ++f) {
                GameObject* fold = world.CreateObject("Fold-90", net);
                fold->setLayer(kFoldLayer);
                const Vec3 at{float(f % 3) * 0.7f - 0.7f, 0, float(f / 3) * 0.5f - 0.75f};
                fold->transform().setLocalPosition(at);
                fold->transform().setLocalScale({0.6f, convexFaces ? 0.02f : 1.0f, 0.45f});
                fold->AddComponent<MeshRenderer>()->sharedMesh = convexFaces ? card : face;
                fold->AddComponent<MeshCollider>()->convex = convexFaces;
                for (int d = 0; d < 2; ++d) world.CreateObject("Trim", fold);
            }
            GameObject* single = world.CreateObject("Collider", net);
            auto* hull = single->AddComponent<MeshCollider>();
            hull->sharedMesh = Mesh::Cube();
            hull->convex = true;
            hull->isTrigger = true;
            single->SetActive(false);
        }
        GameObject* camObject = world.CreateObject("Folding Camera");
        camObject->setTag("FoldingCamera");
        camObject->setLayer(kFoldLayer);
        camObject->transform().setLocalPosition({0, 12, -6});
        camObject->transform().setLocalEulerAngles({60, 0, 0});
        Camera* cam = camObject->AddComponent<Camera>();
        world.Frame(1.0f / 60);

        probes.push_back(cam->ScreenPointToRay(pointer));
        for (int k = 0; k < 10; ++k) {
            const float a = float(k) * 36.0f * kDegToRad;
            probes.push_back(cam->ScreenPointToRay(pointer + Vec2(20 * std::sin(a), 20 * std::cos(a))));
        }
    }
};

void ProbeFrame(benchmark::State& state, bool convexFaces, Vec2 pointer) {
    PuzzleScene scene(convexFaces, pointer);
    int hits = 0;
    for (auto _ : state) {
        for (const Ray& ray : scene.probes) {
            RaycastHit hit;
            hits += Physics::Raycast(scene.world, ray, hit, Physics::kInfinity, LayerBit(kFoldLayer));
            benchmark::DoNotOptimize(hit);
        }
    }
    state.counters["rays/frame"] = double(scene.probes.size());
    state.counters["hits/frame"] = double(hits) / double(state.iterations());
    const double rays = double(state.iterations() * scene.probes.size());
    state.counters["time/ray"] =
        benchmark::Counter(rays, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProbeFrame_OnANet(benchmark::State& state) { ProbeFrame(state, false, {640, 360}); }
void BM_ProbeFrame_BesideTheNets(benchmark::State& state) { ProbeFrame(state, false, {20, 700}); }
void BM_ProbeFrame_ConvexFaces(benchmark::State& state) { ProbeFrame(state, true, {640, 360}); }

void BM_RaycastAll_OnANet(benchmark::State& state) {
    PuzzleScene scene;
    for (auto _ : state) benchmark::DoNotOptimize(Physics::RaycastAll(scene.world, scene.probes[0]));
}

// The first cast at a convex collider wraps its mesh once; this is that cost for the largest mesh
// that is wrapped (a changed mesh is wrapped again).
void BM_HullOfLargestWrappedMesh(benchmark::State& state) {
    World world;
    GameObject* g = world.CreateObject("Collider");
    auto* c = g->AddComponent<MeshCollider>();
    auto ball = std::make_shared<Mesh>();
    // Points on a sphere, every one a corner of the hull: the slowest case for the brute-force wrap.
    const int n = MeshCollider::kMaxHullPoints;
    for (int i = 0; i < n; ++i) {
        const float y = 1 - 2 * (float(i) + 0.5f) / float(n);
        const float r = std::sqrt(1 - y * y), a = float(i) * 2.39996323f;
        ball->positions.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
    ball->submeshes = {{0, 1, 2}};
    c->sharedMesh = ball;
    c->convex = true;
    const Ray ray{{0, 0, -5}, {0, 0, 1}};
    for (auto _ : state) {
        ball->MarkChanged();
        RaycastHit hit;
        benchmark::DoNotOptimize(c->Raycast(ray, Physics::kInfinity, hit));
    }
    state.counters["points"] = n;
}

BENCHMARK(BM_ProbeFrame_OnANet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeFrame_BesideTheNets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeFrame_ConvexFaces)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastAll_OnANet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HullOfLargestWrappedMesh)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nf

BENCHMARK_MAIN();
