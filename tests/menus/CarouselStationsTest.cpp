// A level's carousel filled from its puzzle scenes: each station holds the puzzle's own building, open
// and finished; a missing or broken puzzle scene is logged and leaves only its own station empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/render/MeshRenderer.h"
#include "folding/Shape.h"
#include "menus/Carousel.h"
#include "menus/CarouselStations.h"
#include "menus/MenuFixture.h"
#include "menus/PreviewCarousel.h"
#include "progress/GameData.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

// A null node gives an empty list, so an empty station can be compared like a filled one. Inactive
// children are included because a station hides either its net or its model.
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
    // Two folders are needed: the puzzle scenes come from the content folder and the level select
    // scene from the asset folder.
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
    // The open copy must stay unfinished although it is built from the same puzzle as the finished
    // one, and each shape has to carry the carousel's layer, not just the root.
    for (Shape* s : carousel->unfolded[0]->GetComponentsInChildren<Shape>(true)) {
        EXPECT_FALSE(s->isComplete());
        EXPECT_EQ(s->gameObject().layer(), carousel->gameObject().layer())
            << "drawn by the carousel camera only";
    }
    auto* preview = world.Find("Level 3 Preview")->GetComponent<PreviewCarousel>();
    ASSERT_NE(preview->holder.get(), nullptr);
    // The preview ring holds one child for each puzzle whose building could be read, here all
    // five.
    EXPECT_EQ(preview->holder->transform().childCount(), 5);
    EXPECT_FALSE(log.Contains("stays empty"));
}

// The largest side of the box holding what is drawn under `node` (active or not), in its station's space.
float ExtentOnStation(GameObject& node) {
    // Measuring in the parent's space leaves out the turn of the ring but keeps the node's own
    // scale, which is what the sizing sets.
    const Mat4 toStation = node.transform().parent()->worldToLocalMatrix();
    // The box starts inside out, so the first corner replaces both ends. If nothing is drawn the
    // size stays hugely negative and the comparison with the station size fails.
    Vec3 lo(1e9f), hi(-1e9f);
    for (Renderer* r : node.GetComponentsInChildren<Renderer>(true)) {
        const Mesh* m = r->mesh();
        if (!m || m->positions.empty()) continue;
        const Mat4 toLocal = toStation * r->transform().localToWorldMatrix();
        for (int k = 0; k < 8; ++k) {
            // The three bits of k pick the corner: k = 5 (binary 101) takes the largest x, the
            // smallest y and the largest z. All eight are needed because a turned mesh can have
            // its extreme at any of them.
            const Vec3 c(k & 1 ? m->boundsMax.x : m->boundsMin.x, k & 2 ? m->boundsMax.y : m->boundsMin.y,
                         k & 4 ? m->boundsMax.z : m->boundsMin.z);
            const Vec3 p(toLocal * Vec4(c, 1));
            lo = glm::min(lo, p), hi = glm::max(hi, p);
        }
    }
    const Vec3 size = hi - lo;
    return std::max({size.x, size.y, size.z});
}

// The carousel's scene is loaded while the sub-level select runs, and drawn in the same frame: by then each
// station shows either its open nets or its finished model, both already sized to the station (drawn at
// their puzzle's size, every building covered most of the screen, twice).
TEST(CarouselStationsTest, StationsAreSizedAndShowNetOrModelBeforeTheirFirstFrame) {
    World world;
    menutest::FreshProgress progress;
    GameData::levels[2].unlocked = true;
    // Only the second puzzle is finished, so station index 1 must show its model and the other
    // four their nets. This is set before loading because the stations are checked before a frame
    // has run.
    GameData::levels[2].sublevels[1].completed = true;
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    // No frame runs between this load and the measurements below, so loading alone must have sized
    // the stations and chosen what they show.
    ASSERT_TRUE(world.scenes().LoadSceneNow("Level 3 Select"));
    GameObject* ring = world.Find("Level 3 Carousel");
    auto* carousel = ring->GetComponent<Carousel>();
    const auto* stations = ring->GetComponent<CarouselStations>();
    ASSERT_EQ(carousel->unfolded.size(), 5u);
    std::vector<float> before;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("station " + std::to_string(i + 1));
        GameObject* net = carousel->unfolded[std::size_t(i)].get();
        GameObject* model = carousel->folded[std::size_t(i)].get();
        ASSERT_TRUE(net && model);
        EXPECT_EQ(net->activeSelf(), i != 1);
        EXPECT_EQ(model->activeSelf(), i == 1);
        // Hidden or not, both the net and the model are measured, so a later switch between them
        // needs no new layout.
        EXPECT_NEAR(ExtentOnStation(*net), stations->netSize, 0.01f);
        EXPECT_NEAR(ExtentOnStation(*model), stations->modelSize, 0.01f);
        before.push_back(ExtentOnStation(*net));
    }
    // These frames let the components start. A second layout on top of the first would scale the
    // nets again and change the sizes kept in before.
    test::RunFrames(world, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(ExtentOnStation(*carousel->unfolded[std::size_t(i)]), before[std::size_t(i)])
            << "laid out again once started, station " << i + 1;
}

TEST(CarouselStationsTest, AMissingOrBrokenPuzzleSceneLeavesOnlyItsStationEmpty) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder = fs::temp_directory_path() / ("netfold-stations-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(NETFOLD_CONTENT_DIR) / "scenes" / "Level 1-1.json", folder / "Level 1-1.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(NETFOLD_ASSET_DIR) / "scenes" / "Level 1 Select.json",
                  folder / "Level 1 Select.json", fs::copy_options::overwrite_existing);
    // Puzzle 2 is cut off in the middle of its JSON, puzzle 3 is valid JSON without a "Preview"
    // object, and puzzles 4 and 5 get no file at all. Each kind of failure has its own log message
    // below.
    std::ofstream(folder / "Level 1-2.json") << "{ \"objects\": [ { \"name\": \"Preview\" ";
    std::ofstream(folder / "Level 1-3.json") << "{ \"objects\": [ { \"name\": \"Table\" } ] }";
    {
        // The world and the log capture live in this inner block, so both are gone before the
        // folder is deleted.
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
        // Index 3 times 72 degrees is 216; the 70 frames outlast the one-second turn.
        EXPECT_NEAR(menutest::YawOf(&carousel->gameObject()), 216.0f, 0.1f);
    }
    fs::remove_all(folder);
}

// A puzzle's building is read once for the carousel and its preview ring and kept for later visits, but a
// puzzle file changed since is read again: a designer's edit shows on the next visit.
TEST(CarouselStationsTest, APuzzleFileChangedSinceALaterVisitIsReadAgain) {
    const fs::path folder = fs::temp_directory_path() / ("netfold-revisit-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(fs::path(NETFOLD_CONTENT_DIR) / "scenes" / "Level 1-1.json", folder / "Level 1-1.json",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(NETFOLD_ASSET_DIR) / "scenes" / "Level 1 Select.json",
                  folder / "Level 1 Select.json", fs::copy_options::overwrite_existing);
    // Each visit builds a new World and drops it at the end, so whatever is kept from one visit to
    // the next must live outside the World. The result pairs the shape names on the first station
    // with the number of buildings in the preview ring.
    auto visit = [&] {
        World world;
        world.scenes().AddSearchFolder(folder.string());
        CarouselStations::ReadAhead(world, 1);
        EXPECT_TRUE(world.scenes().LoadSceneNow("Level 1 Select"));
        test::RunFrames(world, 2);
        auto* carousel = world.Find("Level 1 Carousel")->GetComponent<Carousel>();
        auto* preview = world.Find("Level 1 Preview")->GetComponent<PreviewCarousel>();
        return std::pair{ShapeNames(carousel->folded[0].get()), preview->holder->transform().childCount()};
    };
    menutest::FreshProgress progress;
    {
        test::LogCapture log;
        // The folder holds only the first puzzle, so the ring gets one building and the other four
        // stations add none.
        EXPECT_EQ(visit(), std::pair(std::vector<std::string>{"Cube"}, 1));
        EXPECT_EQ(visit(), std::pair(std::vector<std::string>{"Cube"}, 1)) << "kept for the next visit";
    }
    // Opening the file for writing empties it first, and the temporary stream closes at the end of
    // the statement, so the next visit finds the whole broken text on disk.
    std::ofstream(folder / "Level 1-1.json") << "{ \"objects\": [ { \"name\": \"Preview\" ";
    {
        test::LogCapture log;
        // A building still kept from the earlier visits would give "Cube" and 1 here. The broken
        // file must replace it with nothing, in the carousel and in the preview ring alike.
        EXPECT_EQ(visit(), std::pair(std::vector<std::string>{}, 0));
        EXPECT_TRUE(log.Contains("Level 1-1.json is not valid JSON"));
    }
    fs::remove_all(folder);
}

TEST(CarouselStationsTest, ThePreviewOfAPuzzleSceneIsItsFinishedBuilding) {
    std::string error;
    // PreviewShapes works on the text itself; "x.json" is not opened and serves to name the source
    // in error messages. The result is the array of children of "Preview", one in this case.
    const auto shapes = CarouselStations::PreviewShapes(
        R"({ "objects": [ { "name": "Preview", "children": [ { "prefab": "net:cube_cross" } ] } ] })",
        "x.json", error);
    ASSERT_TRUE(shapes.is_array()) << error;
    EXPECT_EQ(shapes.size(), 1u);
    // Three ways to fail: the top level is an array instead of an object, "Preview" has no
    // children, and the text is not JSON. Each returns null and an error that names the file.
    for (const char* broken : {"[]", R"({ "objects": [ { "name": "Preview" } ] })", "{ nope"}) {
        // Without this, a message left from the round before could satisfy the check on the error
        // text.
        error.clear();
        EXPECT_TRUE(CarouselStations::PreviewShapes(broken, "x.json", error).is_null()) << broken;
        EXPECT_NE(error.find("x.json"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace nf
