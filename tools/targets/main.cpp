// targets: how big every touchable thing of a scene is on a 6.5-inch phone (2400 x 1080) and a 10-inch
// tablet (2048 x 1536): net faces in their starting pose and where they are folded, finished shapes,
// library slots and buttons; and whether a net lies under a slot or a button there and in a 1280 x 720
// window.
//   targets [--all | SCENE...] [--folder DIR]... [--list]
// With --all, every scene in the folders (assets/scenes and the build's content/scenes by default).
// Prints the smallest target of each scene in millimetres (with --list, every target). Exit status 0 when
// every target is at least 9 mm on the phone and 15 mm on the tablet and nothing lies under a slot or a
// button, 1 when one is smaller or lies under one, 2 for a
// wrong command line or a scene that cannot be loaded.

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/core/Log.h"
#include "targets/Targets.h"

int main(int argc, char** argv) {
    std::vector<std::string> scenes, folders;
    bool all = false, list = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--all")
            all = true;
        else if (a == "--list")
            list = true;
        else if (a == "--folder" && i + 1 < argc)
            folders.push_back(argv[++i]);
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "usage: targets [--all | SCENE...] [--folder DIR]... [--list]\n");
            return 2;
        } else
            scenes.push_back(a);
    }
    if (folders.empty())
        folders = {std::string(NETFOLD_CONTENT_DIR) + "/scenes", std::string(NETFOLD_ASSET_DIR) + "/scenes"};
    if (all) {
        std::set<std::string> names;
        for (const std::string& f : folders)
            if (std::filesystem::is_directory(f))
                for (auto& e : std::filesystem::directory_iterator(f))
                    if (e.path().extension() == ".json") names.insert(e.path().stem().string());
        scenes.assign(names.begin(), names.end());
    }
    if (scenes.empty()) {
        std::fprintf(stderr, "targets: name a scene, or say --all\n");
        return 2;
    }
    nf::log::SetMinimumLevel(nf::log::Level::Error);
    int status = 0;
    for (const nf::Screen& screen : nf::ReferenceScreens()) {
        const float need = screen.needMillimetres;
        for (const std::string& scene : scenes) {
            std::string error;
            nf::Measurement measured = nf::MeasureScene(scene, folders, screen, error);
            const auto& targets = measured.targets;
            if (!error.empty()) {
                std::fprintf(stderr, "targets: %s\n", error.c_str());
                status = std::max(status, 2);
                continue;
            }
            if (targets.empty()) {
                std::printf("%-26s %s: nothing to touch\n", scene.c_str(), screen.name.c_str());
                continue;
            }
            const nf::Target& t = targets.front();
            bool small = t.millimetres < need;
            if (small) status = std::max(status, 1);
            if (screen.inches > 0)
                std::printf("%-26s %s: smallest %s %.1f mm (%.0f px) %s%s\n", scene.c_str(),
                            screen.name.c_str(), t.what.c_str(), t.millimetres, t.pixels, t.path.c_str(),
                            small ? "  TOO SMALL" : "");
            else
                std::printf("%-26s %s: smallest %s %.0f px %s\n", scene.c_str(), screen.name.c_str(),
                            t.what.c_str(), t.pixels, t.path.c_str());
            for (const nf::Overlap& o : measured.overlaps) {
                std::printf("    %s: %s lies %s %s\n", o.betweenNets ? "NETS OVERLAP" : "UNDER A BUTTON",
                            o.under.c_str(), o.betweenNets ? "across" : "under", o.over.c_str());
                status = std::max(status, 1);
            }
            if (list)
                for (const nf::Target& each : targets)
                    std::printf("    %-14s %6.1f mm %6.0f px (drawn %4.0f px)  %s\n", each.what.c_str(),
                                each.millimetres, each.pixels, each.drawnPixels, each.path.c_str());
        }
    }
    return status;
}
