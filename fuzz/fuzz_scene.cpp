// Scene files: read into a running world, which then plays a few frames with a finger on the screen, so
// whatever the file set up (components, references, prefabs, nets) also wakes, starts and updates.
#include "FuzzSupport.h"
#include "common/core/Assets.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"
#include "progress/GameData.h"

namespace {

void Play(nf::World& world) {
    nf::InputBuilder input;
    const nf::Vec2 centre = world.screenSize() * 0.5f;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 1) input.TouchDown(0, centre);
        if (frame == 2) input.TouchMove(0, centre + nf::Vec2(60, 40));
        if (frame == 3) input.TouchUp(0, centre + nf::Vec2(60, 40));
        input.BuildFrame(world.input());
        world.Frame(1.0f / 60.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    nf::fuzz::QuietLog();
    // The shipped content of a normal build, when there is one, and the sources.
    nf::SetContentFolders({NETFOLD_FUZZ_CONTENT_DIR, NETFOLD_ASSET_DIR});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nf::GameData::ResetForNewProcess();
    nf::GameData::SetupLevels();
    {
        nf::World world;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        for (const std::string& f : nf::ContentFolders()) world.scenes().AddSearchFolder(f + "/scenes");
        nf::Scene& scene = world.scenes().CreateScene("fuzz");
        nf::LoadSceneJson(world, scene, std::string(nf::fuzz::AsText(data, size)), "fuzz.json");
        Play(world);
    }
    nf::GameData::ResetForNewProcess();
    return 0;
}
