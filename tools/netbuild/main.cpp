// netbuild: checks net files and shows how each face hinges and how far it folds.
//   netbuild <net.json>...   checks the given nets
//   netbuild --all <dir>     checks every net in a folder (the solids/ folder inside it holds solids)
// Exit status 0 when every net is sound, 1 when one is not, 2 for a wrong command line.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "folding/net/NetModel.h"

namespace {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: netbuild <net.json>...\n"
                 "       netbuild --all <dir>\n");
}

bool Check(const std::string& path) {
    std::string error;
    auto model = nf::LoadNetModel(path, &error);
    if (!model) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::printf("%s: net \"%s\" on solid \"%s\", %zu faces\n", path.c_str(), model->name.c_str(),
                model->solidName.c_str(), model->faces.size());
    for (const nf::NetFace& face : model->faces) {
        if (face.parent < 0) {
            std::printf("  %-9s %-20s\n", face.nodeName.c_str(), face.label.c_str());
            continue;
        }
        const std::string parent = "on " + model->faces[face.parent].label;
        std::printf("  %-9s %-20s %-24s true %8.4f  named %3d\n", face.nodeName.c_str(), face.label.c_str(),
                    parent.c_str(), face.trueAngle, face.angle);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        }
        if (arg == "--all") {
            if (i + 1 >= argc) {
                PrintUsage();
                return 2;
            }
            const std::filesystem::path dir = argv[++i];
            std::error_code ec;
            std::vector<std::string> found;
            for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_regular_file() && it->path().extension() == ".json")
                    found.push_back(it->path().string());
            if (ec) {
                std::fprintf(stderr, "%s: cannot read the folder (%s)\n", dir.string().c_str(),
                             ec.message().c_str());
                return 1;
            }
            if (found.empty()) {
                std::fprintf(stderr, "%s: no net files (*.json) in the folder\n", dir.string().c_str());
                return 1;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
            continue;
        }
        if (arg.starts_with("-")) {
            PrintUsage();
            return 2;
        }
        files.push_back(arg);
    }
    if (files.empty()) {
        PrintUsage();
        return 2;
    }
    int bad = 0;
    for (const std::string& f : files) bad += Check(f) ? 0 : 1;
    if (files.size() > 1) std::printf("%zu nets, %d with errors\n", files.size(), bad);
    return bad == 0 ? 0 : 1;
}
