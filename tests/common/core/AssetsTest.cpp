#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/core/Assets.h"

namespace nf {
namespace {

// A kind of asset of its own, so nothing else in the suite shares its cache entries.
struct Sample {
    std::string name;
};

int gLoads = 0;

void RegisterSampleLoader() {
    RegisterAssetLoader<Sample>([](const std::string& name, std::string&) {
        ++gLoads;
        return std::make_shared<Sample>(Sample{name});
    });
}

// What a scene leaves behind goes once nothing uses it; what is still in use, or was made in code, stays.
TEST(AssetsTest, UnusedAssetsGoAndUsedOnesStay) {
    RegisterSampleLoader();
    gLoads = 0;
    std::shared_ptr<Sample> kept = LoadAsset<Sample>("sample/kept");
    std::weak_ptr<Sample> dropped = LoadAsset<Sample>("sample/dropped");
    AddAsset<Sample>("sample/made", std::make_shared<Sample>(Sample{"made"}));
    ASSERT_EQ(gLoads, 2);
    EXPECT_FALSE(dropped.expired()) << "the cache keeps a loaded asset while nobody holds it";

    ReleaseUnusedAssets();
    EXPECT_TRUE(dropped.expired()) << "nothing used it";
    EXPECT_EQ(LoadAsset<Sample>("sample/kept"), kept) << "still in use: the same one";
    ASSERT_NE(LoadAsset<Sample>("sample/made"), nullptr);
    EXPECT_EQ(LoadAsset<Sample>("sample/made")->name, "made") << "made in code: nothing could load it again";
    EXPECT_EQ(gLoads, 2);
    EXPECT_EQ(LoadAsset<Sample>("sample/dropped")->name, "sample/dropped");
    EXPECT_EQ(gLoads, 3) << "loaded again when asked for again";
}

}  // namespace
}  // namespace nf
