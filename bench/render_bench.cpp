// Frame cost of the off-screen renderer at 1280x720: an empty frame (one camera clearing the screen) next to
// a puzzle-sized scene (50 lit cubes, a floor and a few see-through quads), the demo scene as the play
// command shows it, and the sub-level select with its carousel and the live building picture in its
// panel (still, and with the carousel turning every second), measured in the same run.
//
// Off-screen, a frame is finished only once its pixels are read, so every frame here ends with a read-back
// of the whole picture; "ReadBackOnly" gives that part alone (of a frame already resolved). Times are wall
// clock: Mesa's llvmpipe draws on its own threads, so the CPU time of this thread says little.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "BenchPlatform.h"
#include "BenchProgress.h"
#include "common/app/Platform.h"
#include "common/core/Assets.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "menus/PreviewRender.h"
#include "menus/SubLevelSelectManager.h"
#include "progress/GameData.h"

namespace nf {
namespace {

std::unique_ptr<Platform> gPlatform;
std::vector<std::uint8_t> gPixels;

std::shared_ptr<Material> MakeMaterial(ShaderKind shader, Color color, bool transparent = false) {
    auto m = std::make_shared<Material>();
    m->shader = shader;
    m->color = color;
    m->transparent = transparent;
    return m;
}

Camera* AddCamera(World& w) {
    auto* cam = w.CreateObject("Main Camera")->AddComponent<Camera>();
    cam->transform().setPosition({0, 6, -14});
    cam->transform().setRotation(EulerToQuat({22, 0, 0}));
    return cam;
}

Camera* BuildScene(World& w) {
    Camera* cam = AddCamera(w);
    const Color palette[] = {{0.95f, 0.35f, 0.3f},
                             {0.3f, 0.7f, 0.95f},
                             {0.98f, 0.8f, 0.25f},
                             {0.45f, 0.85f, 0.4f},
                             {0.75f, 0.45f, 0.9f}};
    auto cube = Mesh::Cube();
    for (int i = 0; i < 50; ++i) {
        auto* r = w.CreateObject("Cube")->AddComponent<MeshRenderer>();
        r->sharedMesh = cube;
        r->materials.push_back(MakeMaterial(ShaderKind::Lit, palette[i % 5]));
        r->transform().setPosition({float(i % 10) * 1.6f - 7.2f, 0.5f, float(i / 10) * 1.6f - 2});
        r->transform().setRotation(EulerToQuat({0, float(i * 17), 0}));
    }
    auto* floor = w.CreateObject("Floor")->AddComponent<MeshRenderer>();
    floor->sharedMesh = Mesh::Plane();
    floor->transform().setLocalScale({2, 1, 2});
    floor->materials.push_back(MakeMaterial(ShaderKind::Lit, {0.85f, 0.85f, 0.8f}));
    auto quad = Mesh::Quad();
    for (int i = 0; i < 4; ++i) {
        auto* r = w.CreateObject("Glass")->AddComponent<MeshRenderer>();
        r->sharedMesh = quad;
        r->materials.push_back(MakeMaterial(ShaderKind::Sprite, {1, 1, 1, 0.4f}, true));
        r->transform().setPosition({float(i) * 3 - 4.5f, 2, -4});
        r->transform().setLocalScale({2.5f, 2.5f, 1});
    }
    return cam;
}

// A still scene, drawn every frame as if it moved (the game would copy it back from the frame before).
void Frame(benchmark::State& state, World& w, Camera& cam) {
    int width = 0, height = 0;
    for (auto _ : state) {
        KeepDrawing(cam);
        gPlatform->Render(w);
        gPlatform->ReadPixels(gPixels, width, height);
        benchmark::DoNotOptimize(gPixels.data());
    }
}

void EmptyFrame(benchmark::State& state) {
    World w;
    Frame(state, w, *AddCamera(w));
}

void SceneFrame(benchmark::State& state) {
    World w;
    Camera* cam = BuildScene(w);
    gPlatform->Render(w);  // uploads happen once, not per frame
    Frame(state, w, *cam);
}

// The demo scene as the play command shows it: lit solids, the ground, sprites, text and buttons, with
// its routines and tweens running between frames.
void DemoFrame(benchmark::State& state) {
    World w;
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize(gPlatform->drawableSize());
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
    if (!w.scenes().LoadSceneNow("Demo")) {
        state.SkipWithError("the demo scene did not load");
        return;
    }
    w.Frame(0);
    gPlatform->Render(w);
    int width = 0, height = 0;
    for (auto _ : state) {
        w.Frame(0);
        gPlatform->Render(w);
        gPlatform->ReadPixels(gPixels, width, height);
        benchmark::DoNotOptimize(gPixels.data());
    }
}

// The sub-level select of level 3 (the first two levels finished), settled; with `turning`, the carousel
// turns one net every second, so the panel's picture changes as a child would make it change. Still, it
// is copied back from the frame before, as in the game.
void SubLevelSelect(benchmark::State& state, bool turning) {
    BenchProgressUpTo(2);
    World w;
    w.time().fixedStep = 1.0f / 60.0f;
    w.setScreenSize(gPlatform->drawableSize());
    for (const std::string& f : ContentFolders()) w.scenes().AddSearchFolder(f + "/scenes");
    if (!w.scenes().LoadSceneNow("subLevelSelect")) {
        state.SkipWithError("the sub-level select did not load");
        return;
    }
    for (int i = 0; i < 150; ++i) {
        w.Frame(1.0f / 60.0f);
        gPlatform->Render(w);
    }
    auto* manager = w.FindObjectOfType<SubLevelSelectManager>();
    auto* picture = w.FindObjectOfType<PreviewRender>();
    const auto drawsBefore = picture ? picture->drawCount() : 0;
    int width = 0, height = 0, frame = 0;
    for (auto _ : state) {
        if (turning && manager && ++frame % 60 == 0) manager->GotoNextSubLevel();
        w.Frame(1.0f / 60.0f);
        gPlatform->Render(w);
        gPlatform->ReadPixels(gPixels, width, height);
        benchmark::DoNotOptimize(gPixels.data());
    }
    if (picture)
        state.counters["pictureDrawsPerFrame"] = double(picture->drawCount() - drawsBefore) /
                                                 double(std::max<std::int64_t>(1, state.iterations()));
    GameData::ResetForNewProcess();
}

void SubLevelSelectStill(benchmark::State& state) { SubLevelSelect(state, false); }
void SubLevelSelectTurning(benchmark::State& state) { SubLevelSelect(state, true); }

void ReadBackOnly(benchmark::State& state) {
    World w;
    AddCamera(w);
    gPlatform->Render(w);
    int width = 0, height = 0;
    for (auto _ : state) {
        gPlatform->ReadPixels(gPixels, width, height);
        benchmark::DoNotOptimize(gPixels.data());
    }
}

}  // namespace
}  // namespace nf

int main(int argc, char** argv) {
    nf::gPlatform = nf::OpenBenchPlatform("render_bench");
    if (!nf::gPlatform) return 1;
    benchmark::RegisterBenchmark("EmptyFrame/1280x720", nf::EmptyFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("DemoFrame/1280x720", nf::DemoFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SubLevelSelect/1280x720/still", nf::SubLevelSelectStill)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SubLevelSelect/1280x720/turning", nf::SubLevelSelectTurning)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SceneFrame/1280x720/50cubes", nf::SceneFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ReadBackOnly/1280x720", nf::ReadBackOnly)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    nf::gPlatform.reset();
    return 0;
}
