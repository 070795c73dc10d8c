// The sprite collections the build ships: every atlas is one a cheap tablet can sample, and the 2x art of
// each sprite is drawn just as large as its 1x art, whatever pixels it was packed with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

nlohmann::json ReadDefinition(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, true, true);
}

std::vector<std::string> Collections() {
    std::vector<std::string> names;
    const fs::path folder = fs::path(NETFOLD_CONTENT_DIR) / "sprites" / "1x";
    if (fs::is_directory(folder))
        for (auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShippedAtlasesTest, EveryAtlasFitsATabletAndBothArtSetsDrawTheSameSizes) {
    const std::vector<std::string> names = Collections();
    ASSERT_FALSE(names.empty()) << "the build made no sprite collections";
    for (const std::string& name : names) {
        std::map<std::string, std::vector<double>> unitSizes;
        for (const char* set : {"1x", "2x"}) {
            const fs::path file = fs::path(NETFOLD_CONTENT_DIR) / "sprites" / set / (name + ".json");
            ASSERT_TRUE(fs::exists(file)) << file;
            const nlohmann::json def = ReadDefinition(file);
            const int w = def["width"], h = def["height"];
            EXPECT_LE(std::max(w, h), 4096) << file << ": " << w << "x" << h;
            for (const auto& s : def["sprites"]) {
                const std::string sprite = s["name"];
                const std::vector<double> size = s["size"];
                const std::vector<int> rect = s["rect"];
                if (std::string(set) == "1x") {
                    unitSizes[sprite] = size;
                } else {
                    EXPECT_EQ(unitSizes[sprite], size)
                        << name << "/" << sprite << ": 2x drawn at another size";
                    // Never fewer pixels than the 1x art: a 2x screen would look worse than a small one.
                    EXPECT_GE(rect[2], int(size[0])) << name << "/" << sprite;
                    EXPECT_GE(rect[3], int(size[1])) << name << "/" << sprite;
                }
            }
        }
    }
}

}  // namespace
}  // namespace nf
