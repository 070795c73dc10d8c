#include "common/app/App.h"
#include "common/app/CommandLine.h"
#include "progress/GameData.h"

int main(int argc, char** argv) {
    // The game opens at the splash, which picks the art for the screen and goes on to the title.
    nf::SetStartScene("splash");
    // --level and --sublevel choose the puzzle the scene "level" opens (the level manager reports a
    // choice outside the level table).
    nf::SetStartHook([](const nf::CommandLine& cl) {
        if (cl.level > 0) nf::GameData::levelIndex = cl.level - 1;
        if (cl.subLevel > 0) nf::GameData::subLevelIndex = cl.subLevel - 1;
    });
    return nf::RunApp(argc, argv);
}
