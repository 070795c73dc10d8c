// A level's carousel filled from its puzzle scenes: each station holds the puzzle's own building, open
// and finished; a missing or broken puzzle scene is logged and leaves only its own station empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "common/core/World.h"
#include "folding/Shape.h"
#include "menus/Carousel.h"
#include "menus/CarouselStations.h"
#include "menus/MenuFixture.h"
#include "menus/PreviewCarousel.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ShapeNames(GameObject* node) {
    std::vector<std::string> names;
    if (node)
        for (Shape* s : node->GetComponentsInChildren<Shape>(true)) names.push_back(s->gameObject().name());
    return names;
}

TEST(CarouselStationsTest, EachStationShowsItsPuzzlesBuildingOpenAndFinished) {
    World world;
    menutest::FreshProgress progress;
    test::LogCapture log;
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    ASSERT_TRUE(world.scenes().LoadSceneNow("Level 3 Select"));
    test::RunFrames(world, 2);
    auto* carousel = world.Find("Level 3 Carousel")->GetComponent<Carousel>();
    ASSERT_EQ(carousel->folded.size(), 5u);
    // Puzzle 3-1 is a little house: a cube with a roof.
    const std::vector<std::string> house{"Cube", "Roof Prism"};
    EXPECT_EQ(ShapeNames(carousel->folded[0].get()), house);
    EXPECT_EQ(ShapeNames(carousel->unfolded[0].get()), house);
    for (Shape* s : carousel->unfolded[0]->GetComponentsInChildren<Shape>(true)) {
        EXPECT_FALSE(s->isComplete());
        EXPECT_EQ(s->gameObject().layer(), carousel->gameObject().layer())
            << "drawn by the carousel camera only";
    }
    auto* preview = world.Find("Level 3 Preview")->GetComponent<PreviewCarousel>();
    ASSERT_NE(preview->holder.get(), nullptr);
    EXPECT_EQ(preview->holder->transform().childCount(), 5);
    EXPECT_FALSE(log.Contains("stays empty"));
}

TEST(CarouselStationsTest, AMissingOrBrokenPuzzleSceneLeavesOnlyItsStationEmpty) {
    const fs::path folder = fs::temp_directory_path() / ("netfold-stations-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(NETFOLD_CONTENT_DIR) / "scenes" / "Level 1-1.json", folder / "Level 1-1.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(NETFOLD_ASSET_DIR) / "scenes" / "Level 1 Select.json",
                  folder / "Level 1 Select.json", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "Level 1-2.json") << "{ \"objects\": [ { \"name\": \"Preview\" ";
    std::ofstream(folder / "Level 1-3.json") << "{ \"objects\": [ { \"name\": \"Table\" } ] }";
    {
        World world;
        menutest::FreshProgress progress;
        test::LogCapture log;
        world.scenes().AddSearchFolder(folder.string());
        ASSERT_TRUE(world.scenes().LoadSceneNow("Level 1 Select"));
        test::RunFrames(world, 3);
        auto* carousel = world.Find("Level 1 Carousel")->GetComponent<Carousel>();
        EXPECT_EQ(ShapeNames(carousel->folded[0].get()), std::vector<std::string>{"Cube"});
        for (int i = 1; i < 5; ++i) EXPECT_EQ(carousel->folded[std::size_t(i)].get(), nullptr) << i;
        EXPECT_TRUE(log.Contains("Level 1-2.json is not valid JSON"));
        EXPECT_TRUE(log.Contains("Level 1-3.json: no object \"Preview\""));
        EXPECT_TRUE(log.Contains("\"Level 1-4\" is missing"));
        carousel->SetSubLevel(3, true);  // an empty station can still be chosen
        test::RunFrames(world, 70);
        EXPECT_NEAR(menutest::YawOf(&carousel->gameObject()), 216.0f, 0.1f);
    }
    fs::remove_all(folder);
}

TEST(CarouselStationsTest, ThePreviewOfAPuzzleSceneIsItsFinishedBuilding) {
    std::string error;
    const auto shapes = CarouselStations::PreviewShapes(
        R"({ "objects": [ { "name": "Preview", "children": [ { "prefab": "net:cube_cross" } ] } ] })",
        "x.json", error);
    ASSERT_TRUE(shapes.is_array()) << error;
    EXPECT_EQ(shapes.size(), 1u);
    for (const char* broken : {"[]", R"({ "objects": [ { "name": "Preview" } ] })", "{ nope"}) {
        error.clear();
        EXPECT_TRUE(CarouselStations::PreviewShapes(broken, "x.json", error).is_null()) << broken;
        EXPECT_NE(error.find("x.json"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace nf
