#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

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

// A kind loaded ahead, counting its loads and where they ran; names starting "broken" fail, "slow" waits
// for `gSlowGate`.
struct AheadSample {
    std::string name;
    std::thread::id loadedOn;
};
std::atomic<int> gAheadLoads{0};
std::atomic<bool> gSlowStarted{false};
std::shared_future<void> gSlowGate;

void RegisterAheadLoader() {
    RegisterAssetLoader<AheadSample>([](const std::string& name, std::string& error) {
        ++gAheadLoads;
        if (name.starts_with("slow")) {
            gSlowStarted = true;
            gSlowGate.wait();
        }
        if (name.starts_with("broken")) {
            error = "cannot be read";
            return std::shared_ptr<AheadSample>();
        }
        return std::make_shared<AheadSample>(AheadSample{name, std::this_thread::get_id()});
    });
    AllowLoadingAhead(typeid(AheadSample));
}

// Loaded ahead, an asset is read once, off the main thread, and is the very one the load later gets.
TEST(AssetsTest, AnAssetLoadedAheadIsTheOneALaterLoadGets) {
    RegisterAheadLoader();
    gAheadLoads = 0;
    LoadAssetAhead(typeid(AheadSample), "ahead/one");
    FinishLoadsAhead();
    ASSERT_EQ(gAheadLoads, 1);
    EXPECT_TRUE(IsAssetLoaded<AheadSample>("ahead/one"));
    std::shared_ptr<AheadSample> got = LoadAsset<AheadSample>("ahead/one");
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got->loadedOn, std::this_thread::get_id()) << "read on the worker";
    EXPECT_EQ(gAheadLoads, 1) << "not read a second time";
    LoadAssetAhead(typeid(AheadSample), "ahead/one");
    FinishLoadsAhead();
    EXPECT_EQ(gAheadLoads, 1) << "already loaded: nothing to do ahead";
}

// A load that wants an asset the worker is reading right now waits for that read instead of starting its
// own, and gets its result.
TEST(AssetsTest, ALoadOfAnAssetBeingReadAheadWaitsForThatRead) {
    RegisterAheadLoader();
    gAheadLoads = 0;
    gSlowStarted = false;
    std::promise<void> open;
    gSlowGate = open.get_future().share();
    LoadAssetAhead(typeid(AheadSample), "slow/picture");
    while (!gSlowStarted) std::this_thread::yield();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        open.set_value();
    });
    std::shared_ptr<AheadSample> got = LoadAsset<AheadSample>("slow/picture");
    opener.join();
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got->loadedOn, std::this_thread::get_id()) << "the worker's read, not one of its own";
    EXPECT_EQ(gAheadLoads, 1);
    FinishLoadsAhead();
}

// What cannot be loaded ahead is left to the load itself: a kind not allowed off the main thread is not
// touched, and a failure ahead is silent, read again and reported by the load that wants it.
TEST(AssetsTest, WhatCannotBeLoadedAheadIsLeftToTheLoad) {
    RegisterSampleLoader();
    RegisterAheadLoader();
    gLoads = 0;
    LoadAssetAhead(typeid(Sample), "sample/not-ahead");
    FinishLoadsAhead();
    EXPECT_EQ(gLoads, 0) << "a kind whose loader must run on the main thread";
    EXPECT_FALSE(IsAssetLoaded<Sample>("sample/not-ahead"));

    gAheadLoads = 0;
    LoadAssetAhead(typeid(AheadSample), "broken/picture");
    FinishLoadsAhead();
    EXPECT_EQ(gAheadLoads, 1);
    EXPECT_FALSE(IsAssetLoaded<AheadSample>("broken/picture"));
    std::string error;
    EXPECT_EQ(LoadAsset<AheadSample>("broken/picture", &error), nullptr);
    EXPECT_EQ(error, "asset broken/picture: cannot be read");
    EXPECT_EQ(gAheadLoads, 2) << "tried again by the load, which reports";
}

// Loaded ahead for the next scene, an asset outlives the release that comes with the scene change before
// it (nothing uses it yet); asked for once, or never asked for, it goes like any other.
TEST(AssetsTest, WhatWasLoadedAheadOutlivesTheSceneChangeBeforeItsOwn) {
    RegisterAheadLoader();
    for (const char* name : {"kept/asked", "kept/never"}) LoadAssetAhead(typeid(AheadSample), name);
    FinishLoadsAhead();
    ReleaseUnusedAssets();
    ReleaseUnusedAssets();
    EXPECT_TRUE(IsAssetLoaded<AheadSample>("kept/asked"));
    EXPECT_TRUE(IsAssetLoaded<AheadSample>("kept/never"));
    std::weak_ptr<AheadSample> asked = LoadAsset<AheadSample>("kept/asked");
    ReleaseUnusedAssets();
    EXPECT_FALSE(IsAssetLoaded<AheadSample>("kept/never")) << "never asked for: goes in the end";
    EXPECT_TRUE(asked.expired()) << "asked for and then unused: goes with the scene that used it";
}

}  // namespace
}  // namespace nf
