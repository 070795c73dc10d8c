#include "menus/Splash.h"

#include <cstdio>

#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/render/Mesh.h"
#include "common/render/RenderWarmUp.h"
#include "common/sprite/ArtSet.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Font.h"

namespace nf {

static const ComponentRegistration<Splash> kSplash("Splash", [](TypeBuilder<Splash>& t) {
    t.Field("cam", &Splash::cam);
    t.Field("nextSceneName", &Splash::nextSceneName);
});

void Splash::Start() {
    world().time().targetFrameRate = 60;
    if (!cam) cam = Ref<Camera2D>(world().FindObjectOfType<Camera2D>());
    if (const Camera2D* c = cam.get()) {
        const Vec2 target = c->TargetResolution();
        char line[96];
        std::snprintf(line, sizeof line, "cam.TargetResolution: (%.1f, %.1f)", target.x, target.y);
        log::Info(line);
        // A screen taller than the layout gets the double-resolution pictures.
        ArtSet::SetCurrent(target.y > c->nativeResolution.y ? "2x" : "1x");
    } else {
        log::Error("Splash on " + gameObject().path() + ": no 2D camera; keeping the \"" + ArtSet::Current() +
                   "\" art");
    }
    log::Info(ArtSet::Current());
    StartRoutine("OpenNextScene", OpenNextScene());
}

namespace {
// The most frames the splash waits for the title's pictures to reach the GPU (its 2x sheets take about
// ten).
constexpr int kMostFramesToWait = 30;
// The most frames it goes on drawing while they are read (a slow device's reads take a few seconds).
constexpr int kMostFramesToWaitForReads = 600;
}  // namespace

Routine Splash::OpenNextScene() {
    // The title's pictures, sounds and font take a while to load on a small device: the splash's own
    // frame comes first, so the child sees the game start at once, and they are read meanwhile.
    LoadDefaultFontAhead();
    world().scenes().LoadAssetsAhead(nextSceneName);
    co_await NextFrame();
    // Meanwhile the renderer gets ready for every look the later scenes draw, so their first frames do
    // not stop to build it.
    RenderWarmUp& warm = world().Service<RenderWarmUp>();
    warm.Request();
    while (warm.waiting()) co_await NextFrame();
    // The title opens once its pictures are read (mostly done while the renderer warmed up) and on the
    // GPU (a few frames, the splash still showing), so its first frame neither decodes nor uploads them.
    // A live splash keeps drawing while the last of them are read rather than stopping a frame for them;
    // a run with a fixed step waits at once, so it opens the title on the same frame every time.
    if (world().time().fixedStep <= 0)
        for (int i = 0; i < kMostFramesToWaitForReads && LoadsAheadPending(); ++i) co_await NextFrame();
    FinishLoadsAhead();
    for (int i = 0; i < kMostFramesToWait && UploadsAheadPending(); ++i) co_await NextFrame();
    if (!world().scenes().LoadScene(nextSceneName))
        log::Error("Splash: there is no scene \"" + nextSceneName + "\" to open");
}

}  // namespace nf
