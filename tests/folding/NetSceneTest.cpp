#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "common/core/Assets.h"
#include "common/core/SceneFile.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/physics/Physics.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "folding/Building.h"
#include "folding/Fold.h"
#include "folding/NetBuilder.h"
#include "folding/Picking.h"
#include "folding/Shape.h"
#include "folding/ShapeSettings.h"
#include "folding/net/NetModel.h"
#include "progress/GameData.h"
#include "support/CaseName.h"
#include "support/FingerReach.h"
#include "support/PlayerBot.h"
#include "views/PuzzleFraming.h"

namespace nf {
namespace {

std::vector<std::string> SuppliedNets() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(std::string(NETFOLD_ASSET_DIR) + "/nets"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folding camera above and in front of the table, a stand-in level manager, and whatever the test adds.
// Nets are built at the size puzzles use, and the camera frames whatever nets are on the table.
struct NetScene {
    World world;
    test::MessageLog* manager = nullptr;
    test::LogCapture quiet;

    NetScene() {
        GameData::paused = false;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.scenes().CreateScene("test");
        auto report = InstantiateJson(world, nlohmann::json::parse(R"([
            { "name": "Folding Camera", "tag": "FoldingCamera", "layer": 8,
              "components": [ { "type": "Camera", "fieldOfView": 40 }, { "type": "PuzzleFraming" } ] },
            { "name": "Level Manager", "tag": "LevelManager", "components": [ { "type": "TestMessageLog" } ] }
        ])"),
                                      nullptr, "camera");
        EXPECT_TRUE(report.ok());
        manager = world.Find("Level Manager")->GetComponent<test::MessageLog>();
    }
    ~NetScene() { GameData::paused = true; }

    Shape* AddNet(const std::string& net, const std::string& extra = "") {
        std::string text =
            R"({ "prefab": "net:)" + net + R"(", "name": ")" + net +
            R"(", "transform": { "scale": [3, 3, 3] }, "components": [ { "type": "Shape", "shapeColor": "Orange")" +
            extra + "} ] }";
        auto report = InstantiateJson(world, nlohmann::json::parse(text), nullptr, net);
        EXPECT_TRUE(report.ok()) << (report.errors.empty() ? "" : report.errors[0]);
        GameObject* g = world.Find(net);
        FrameTheTable();
        return g ? g->GetComponent<Shape>() : nullptr;
    }

    // Points the folding camera (and the main camera, if any) at every net on the table, as they lie now.
    void FrameTheTable() {
        auto* framing = world.FindObjectOfType<PuzzleFraming>();
        if (!framing) return;
        Vec3 lo(1e9f), hi(-1e9f);
        for (Shape* s : world.FindObjectsOfType<Shape>())
            for (Renderer* r : s->gameObject().GetComponentsInChildren<Renderer>(true))
                if (r->mesh())
                    for (const Vec3& v : r->mesh()->positions) {
                        Vec3 p = r->transform().TransformPoint(v);
                        lo = glm::min(lo, p);
                        hi = glm::max(hi, p);
                    }
        if (lo.x > hi.x) return;
        framing->area = {lo.x - 0.5f, lo.z - 0.5f, hi.x + 0.5f, hi.z + 0.5f};
        framing->areaHeight = 4;
        framing->followers.clear();
        if (GameObject* main = world.FindWithTag("MainCamera")) framing->followers.emplace_back(main);
        framing->Layout();
    }
};

TEST(NetSceneTest, EveryNetBuildsTheNodesTheFoldingCodeExpects) {
    for (const std::string& name : SuppliedNets()) {
        NetScene scene;
        Shape* net = scene.AddNet(name);
        ASSERT_NE(net, nullptr) << name;
        std::string error;
        auto model = FindNetModel(name, error);
        ASSERT_TRUE(model) << error;
        EXPECT_NE(net->baseFold.get(), nullptr) << name;
        EXPECT_EQ(net->folds.size(), model->faces.size() - 1) << name;
        ASSERT_TRUE(net->colliderShape) << name;
        EXPECT_FALSE(net->colliderShape->activeSelf()) << "the whole-shape collider waits for completion";
        auto* hull = net->colliderShape->GetComponent<MeshCollider>();
        ASSERT_NE(hull, nullptr);
        EXPECT_TRUE(hull->convex && hull->isTrigger);
        for (auto& f : net->folds) {
            Fold* face = f.get();
            ASSERT_NE(face, nullptr);
            int angle = 0;
            EXPECT_TRUE(Fold::ParseFaceAngle(face->gameObject().name(), angle)) << face->gameObject().path();
            EXPECT_EQ(face->gameObject().layer(), kFoldingLayer);
            EXPECT_NE(face->GetComponent<MeshCollider>(), nullptr);
            EXPECT_EQ(face->GetComponent<MeshRenderer>()->materials.size(), 2u) << "outside and inside";
            EXPECT_FALSE(face->isFolded()) << "nets start flat";
            // Nets whose true fold angles are not whole degrees lie flat to within a degree.
            EXPECT_NEAR(face->transform().position().y, 0, 0.05) << face->gameObject().path();
        }
    }
}

TEST(NetSceneTest, ABadNetNamesItselfAndTheSceneStillLoads) {
    NetScene scene;
    auto report = InstantiateJson(scene.world, nlohmann::json::parse(R"([
        { "prefab": "net:no_such_net", "name": "Ghost" }, { "name": "Still Here" } ])"),
                                  nullptr, "puzzle.json");
    ASSERT_FALSE(report.ok());
    EXPECT_NE(report.errors[0].find("no_such_net"), std::string::npos);
    EXPECT_NE(report.errors[0].find("puzzle.json"), std::string::npos);
    EXPECT_NE(scene.world.Find("Still Here"), nullptr);
}

class EveryNet : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryNet, TheBotFoldsItThroughRealInputAndItCompletesOnce) {
    for (bool touch : {false, true}) {
        NetScene scene;
        Shape* net = scene.AddNet(GetParam());
        ASSERT_NE(net, nullptr);
        int completions = 0;
        net->completeCallback = [&] { ++completions; };
        net->enable();
        PlayerBot bot(scene.world, touch);
        bot.Frames(200);  // the faces learn which way is up after 3 s
        std::string failure;
        EXPECT_TRUE(bot.FoldNet(*net, &failure))
            << GetParam() << (touch ? " by touch: " : " by mouse: ") << failure;
        bot.Frames(40);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(net->isComplete());
        EXPECT_EQ(scene.manager->count(LevelMessage::FoldFolded), int(net->folds.size()));
        EXPECT_TRUE(net->colliderShape->activeSelf()) << "a finished net is picked as a whole";
        EXPECT_FALSE(net->enabled());
        for (auto& f : net->folds) EXPECT_TRUE(f->isFolded());
    }
}

INSTANTIATE_TEST_SUITE_P(Nets, EveryNet, ::testing::ValuesIn(SuppliedNets()),
                         [](const auto& info) { return info.param; });

TEST(NetSceneTest, ProbingTapsAndIdleHintsFollowTheChild) {
    NetScene scene;
    Shape* net = scene.AddNet("cube_cross");
    net->enable();
    PlayerBot bot(scene.world);
    bot.Frames(10);
    // A tap on the base: probe rays that hit it tell the level manager; a second tap soon after is a
    // double tap.
    Vec2 base = bot.OnScreen(net->baseFold->transform().position());
    bot.Tap(base);
    int tries = scene.manager->count(LevelMessage::TryToFoldBase);
    EXPECT_GT(tries, 0);
    EXPECT_EQ(scene.manager->count(LevelMessage::NetDoubleTap), 0);
    bot.Frames(5);
    bot.Tap(base);
    EXPECT_EQ(scene.manager->count(LevelMessage::NetDoubleTap), 1);

    // Left alone, the net nudges once after 5 s and once more after 15 s, then stays quiet.
    net->reset();
    bot.Frames(60 * 5 + 10);
    EXPECT_EQ(scene.manager->count(LevelMessage::NoFoldForAwhile), 1);
    Fold* flashing = nullptr;
    for (auto& f : net->folds)
        if (f->flashing) flashing = f.get();
    ASSERT_TRUE(flashing);
    // The hint lifts the face clearly off its colour (and off the grey of a grey net), then settles back.
    auto* faceLook = flashing->GetComponent<MeshRenderer>();
    float strongest = 0;
    for (int i = 0; i < 30; ++i, bot.Frame())
        strongest =
            std::max(strongest, ShapeSettings::Contrast(faceLook->materials[0]->color, flashing->color));
    EXPECT_GE(strongest, 3.0f);
    flashing->StopFlash();
    bot.Frame();
    EXPECT_EQ(faceLook->materials[0]->color, flashing->color);
    bot.Frames(60 * 10 + 10);
    EXPECT_EQ(scene.manager->count(LevelMessage::NoFoldForLongTime), 1);
    bot.Frames(60 * 20);
    EXPECT_EQ(scene.manager->count(LevelMessage::NoFoldForAwhile), 1);
    EXPECT_EQ(scene.manager->count(LevelMessage::NoFoldForLongTime), 1);

    // Paused, the net ignores the child and its timer stands still.
    net->reset();
    GameData::paused = true;
    bot.Frames(60 * 20);
    EXPECT_EQ(scene.manager->count(LevelMessage::NoFoldForAwhile), 1);
    GameData::paused = false;
}

TEST(NetSceneTest, AGreyNetTakesItsColourAsItCloses) {
    NetScene scene;
    Shape* net = scene.AddNet("tetrahedron_star", R"(, "startGrey": true)");
    net->reset();
    net->enable();
    PlayerBot bot(scene.world);
    bot.Frames(200);
    auto* baseRenderer = net->baseFold->GetComponent<MeshRenderer>();
    EXPECT_EQ(baseRenderer->materials[0]->color, net->greyColor);
    ASSERT_TRUE(bot.FoldNet(*net));
    bot.Frames(40);
    EXPECT_EQ(baseRenderer->materials[0]->color, ShapeSettings::ColorOf(ShapeColors::Orange));
}

TEST(NetSceneTest, ARepeatedSetupKeepsTheNetFoldable) {
    // A building sets its nets up a second time; they must still fold.
    NetScene scene;
    Shape* net = scene.AddNet("cube_t");
    std::size_t faces = net->folds.size();
    net->setup();
    net->setup();
    EXPECT_EQ(net->folds.size(), faces);
    for (auto& f : net->folds) EXPECT_NEAR(AngleBetween(f->foldedRotation, f->unfoldedRotation), 90, 0.5);
    net->enable();
    PlayerBot bot(scene.world);
    bot.Frames(200);
    std::string failure;
    EXPECT_TRUE(bot.FoldNet(*net, &failure)) << failure;
}

// A building of nets under one node, with a main camera looking at the table.
struct BuildingScene : NetScene {
    Building* building = nullptr;
    explicit BuildingScene(const char* nets) {
        // The town is built at puzzle size, so its nets' places are three times the numbers below.
        GameObject* town = world.CreateObject("Town");
        town->transform().setLocalScale({3, 3, 3});
        building = town->AddComponent<Building>();
        auto report = InstantiateJson(world, nlohmann::json::parse(nets), town, "town");
        EXPECT_TRUE(report.ok());
        GameObject* main = world.CreateObject("Main Camera");
        main->setTag("MainCamera");
        // The same view as the folding camera, so the bot's screen points hold for both.
        main->AddComponent<Camera>()->fieldOfView = 40;
    }
};

TEST(NetSceneTest, ABuildingLaysOutItsNetsToBeFolded) {
    BuildingScene scene(R"([
        { "prefab": "net:cube_cross", "components": [ { "type": "Shape" } ] },
        { "prefab": "net:cuboid_2x1x1_cross", "transform": { "position": [-3, 0, 0] }, "components": [ { "type": "Shape" } ] },
        { "prefab": "net:square_pyramid_fan", "transform": { "position": [3, 0, -2] }, "components": [ { "type": "Shape" } ] } ])");
    scene.world.Frame(1.0f / 60.0f);
    scene.FrameTheTable();
    auto& shapes = scene.building->shapes;
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0]->transform().localPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(shapes[1]->transform().localPosition(), Vec3(3, 0, 3));
    EXPECT_EQ(shapes[2]->transform().localPosition(), Vec3(3, 0, 3)) << "later nets share one spot";
    EXPECT_EQ(shapes[2]->originalPosition, Vec3(9, 0, -6)) << "home is where the scene put the net";
    EXPECT_EQ(shapes[2]->foldingPosition, Vec3(9, 0, 9));
    // Pressing before every net is folded picks nothing.
    PlayerBot bot(scene.world);
    bot.Tap(bot.OnScreen(shapes[0]->transform().position()));
    EXPECT_FALSE(scene.building->draggingShape);
}

// Where the scene author put the first net: the bench lays it out at its origin to be folded, and that is
// where it stays, so that is its home.
struct FirstNetCase {
    const char* name;
    const char* position;
};
class BuildingCompletionTest : public ::testing::TestWithParam<FirstNetCase> {};

TEST_P(BuildingCompletionTest, CompletesWhenEveryShapeIsFoldedAndHome) {
    BuildingScene scene((std::string(R"([
        { "prefab": "net:cube_cross", "transform": { "position": )") +
                         GetParam().position + R"( }, "components": [ { "type": "Shape" } ] },
        { "prefab": "net:cuboid_2x1x1_cross", "transform": { "position": [-3, 0, -1] }, "components": [ { "type": "Shape" } ] } ])")
                            .c_str());
    PlayerBot bot(scene.world);
    bot.Frame();
    scene.FrameTheTable();
    bot.Frames(200);
    auto& shapes = scene.building->shapes;
    int done = 0;
    scene.building->completeCallback = [&] { ++done; };
    for (auto& s : shapes) ASSERT_TRUE(bot.FoldNet(*s));
    bot.Frames(5);
    EXPECT_TRUE(scene.building->_foldsComplete);
    EXPECT_FALSE(scene.building->isComplete()) << "the second shape is still away from home";
    EXPECT_EQ(done, 0);
    // Carry the finished shape home by its whole-shape collider; near home it snaps into place.
    Shape& away = *shapes[1];
    Vec2 from = bot.OnScreen(away.transform().position() + Vec3(0, 1.2f, 0));
    Vec2 to = bot.OnScreen(away.originalPosition + Vec3(0.3f, 0, 0.2f));
    bot.input().MouseMove(from);
    bot.input().MouseButton(0, true);
    bot.Frame();
    EXPECT_EQ(scene.building->draggingShape.get(), &away);
    for (int i = 1; i <= 20; ++i) {
        bot.input().MouseMove(from + (to - from) * (float(i) / 20.0f));
        bot.Frame();
        EXPECT_GE(away.transform().position().y, away.foldingPosition.y - 1e-4f) << "never below the table";
    }
    EXPECT_TRUE(away.isPlacedCorrectly()) << "snapped home within a unit";
    bot.input().MouseButton(0, false);
    bot.Frame();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(scene.building->isComplete());
    EXPECT_FALSE(scene.building->enabled());
    EXPECT_TRUE(shapes[0]->isPlacedCorrectly());
    EXPECT_EQ(shapes[0]->transform().localPosition(), Vec3(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(FirstNet, BuildingCompletionTest,
                         ::testing::Values(FirstNetCase{"AtTheBenchOrigin", "[0, 0, 0]"},
                                           FirstNetCase{"AuthoredAwayFromTheOrigin", "[2, 0, 1.5]"}),
                         test::CaseName());

}  // namespace
}  // namespace nf

namespace nf {
namespace {

TEST(NetSceneTest, AFingerDraggingOneFaceNeverPicksUpAnotherNet) {
    // Two nets on the table, both taking input: a face dragged across the other net stays the only one
    // moving.
    NetScene scene;
    Shape* left = scene.AddNet("cube_cross");
    left->transform().setPosition({-7.5f, 0, 0});
    InstantiateJson(scene.world,
                    nlohmann::json::parse(R"({ "prefab": "net:cuboid_2x1x1_cross", "name": "Right",
                        "transform": { "position": [7.5, 0, 0], "scale": [3, 3, 3] }, "components": [ { "type": "Shape" } ] })"),
                    nullptr, "right");
    scene.FrameTheTable();
    Shape* right = scene.world.Find("Right")->GetComponent<Shape>();
    left->setup();
    left->enable();
    right->enable();
    PlayerBot bot(scene.world);
    bot.Frames(5);
    Fold* face = left->folds.back().get();
    Vec2 start = bot.OnScreen(face->transform().TransformPoint({0.5f, 0, 0}));
    Vec2 across = bot.OnScreen(right->transform().position());
    bot.input().MouseMove(start);
    bot.input().MouseButton(0, true);
    bot.Frame();
    for (int i = 1; i <= 30; ++i) {
        bot.input().MouseMove(start + (across - start) * (float(i) / 30.0f));
        bot.Frame();
    }
    bot.input().MouseButton(0, false);
    bot.Frame();
    for (auto& f : right->folds) EXPECT_FALSE(f->isFolded() || f->folding) << f->gameObject().path();
    for (auto& f : right->folds)
        EXPECT_NEAR(AngleBetween(f->transform().localRotation(), f->unfoldedRotation), 0, 1e-3);
}

}  // namespace
}  // namespace nf

// --- the child's touches on one net
namespace nf {
namespace {

// A net alone on the table, taking input, its faces settled.
struct TouchedNet : NetScene {
    Shape* net = nullptr;
    PlayerBot bot{world};
    TouchedNet() {
        net = AddNet("cube_cross");
        net->enable();
        bot.Frames(200);  // the faces learn which way is up after 3 s
    }
    bool Hits(Vec2 pixel) {
        Camera* camera = Fold::FoldingCamera(world);
        RaycastHit hit;
        return Physics::Raycast(world, camera->ScreenPointToRay(pixel), hit, Physics::kInfinity,
                                LayerBit(camera->gameObject().layer()));
    }
};

// How long the first of two presses on the base is held and how far it moves before it lets go: only a
// short, still press is a tap, so only then is the second tap a double tap.
struct TapCase {
    const char* name;
    int heldFrames;
    float moved;  // pixels
    bool isTap;
};
class NetTapTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(NetTapTest, OnlyAShortStillPressIsATap) {
    const TapCase& c = GetParam();
    TouchedNet scene;
    Vec2 base = scene.bot.OnScreen(scene.net->baseFold->transform().position());
    scene.bot.Press(base);
    scene.bot.Frames(c.heldFrames);
    scene.bot.MoveTo(base + Vec2(c.moved, 0));
    scene.bot.Frame();
    scene.bot.Release(base + Vec2(c.moved, 0));
    scene.bot.Frame();
    scene.bot.Frames(5);
    scene.bot.Tap(base);
    EXPECT_EQ(scene.manager->count(LevelMessage::NetDoubleTap), c.isTap ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, NetTapTest,
                         ::testing::Values(TapCase{"QuickAndStill", 3, 0, true},
                                           TapCase{"HeldJustUnderASecond", 55, 0, true},
                                           TapCase{"HeldASecond", 61, 0, false},
                                           TapCase{"MovedEightPixels", 3, 8, true},
                                           TapCase{"MovedTwelvePixels", 3, 12, false}),
                         test::CaseName());

// A face starts to follow the finger only once it has moved more than 10 pixels from where it landed.
TEST(NetTouchTest, AFaceFollowsTheFingerOnlyPastTenPixels) {
    TouchedNet scene;
    Fold* face = scene.net->folds.front().get();
    Vec2 at = scene.bot.OnScreen(face->transform().TransformPoint({0.5f, 0, 0.5f}));
    ASSERT_TRUE(scene.Hits(at));
    scene.bot.Press(at);
    scene.bot.Frame();
    for (float y : {3.0f, 6.0f, 9.0f}) {
        scene.bot.MoveTo(at + Vec2(0, y));
        scene.bot.Frame();
        EXPECT_FALSE(Fold::AnyBeingDragged(scene.world)) << y << " pixels";
    }
    scene.bot.MoveTo(at + Vec2(0, 12));
    scene.bot.Frame();
    EXPECT_TRUE(Fold::AnyBeingDragged(scene.world));
    scene.bot.Release(at + Vec2(0, 12));
    scene.bot.Frame();
}

// Small fingers miss: a press that lands just off the net still finds the face beside it through the
// ring of probe rays around the finger.
TEST(NetTouchTest, APressJustOffAFaceStillPicksItUp) {
    TouchedNet scene;
    Vec2 base = scene.bot.OnScreen(scene.net->baseFold->transform().position());
    // Walk right from the base to the first pixel beside the net, and a few pixels further.
    Vec2 off = base;
    while (scene.Hits(off) && off.x < 1280) off.x += 1;
    off.x += 8;
    ASSERT_FALSE(scene.Hits(off)) << "the press must land off the net";
    scene.bot.Press(off);
    scene.bot.Frame();
    EXPECT_TRUE(scene.net->tapHit);
    ASSERT_TRUE(scene.net->possibleFold) << "the face beside the finger";
    scene.bot.MoveTo(off + Vec2(0, 30));
    scene.bot.Frame();
    EXPECT_TRUE(Fold::AnyBeingDragged(scene.world));
    scene.bot.Release(off + Vec2(0, 30));
    scene.bot.Frame();
}

// Past the ring of probe rays a finger still reaches the nearest face across bare table, as far as a
// finger's radius; farther out a press picks nothing. A reach is not a tap on the net.
TEST(NetTouchTest, APressWithinAFingersReachOfAFacePicksIt) {
    TouchedNet scene;
    const float reach = picking::FingerRadius(scene.world);
    ASSERT_GT(reach, picking::kProbeRadius + 12);
    Vec2 edge = scene.bot.OnScreen(scene.net->baseFold->transform().position());
    while (scene.Hits(edge) && edge.x < 1280) edge.x += 1;
    using Case = test::FingerReachCase;
    for (const Case& c : test::FingerReachCases(reach)) {
        SCOPED_TRACE(c.name);
        const Vec2 at = edge + Vec2(c.beyond, 0);
        for (int press = 0; press < 2; ++press) {
            scene.bot.Press(at);
            scene.bot.Frame();
            EXPECT_EQ(bool(scene.net->possibleFold), c.picks);
            EXPECT_FALSE(scene.net->tapHit) << "not a tap on the net";
            scene.bot.Release(at);
            scene.bot.Frames(3);
        }
        EXPECT_EQ(scene.manager->count(LevelMessage::NetDoubleTap), 0) << "two presses beside the net";
    }
    for (const Case& c : {Case{"dragged from the rim of a finger", reach - 3, true},
                          Case{"dragged from beyond a finger's reach", reach + 10, false}}) {
        SCOPED_TRACE(c.name);
        const Vec2 at = edge + Vec2(c.beyond, 0);
        scene.bot.Press(at);
        scene.bot.Frame();
        scene.bot.MoveTo(at + Vec2(0, 40));
        scene.bot.Frame();
        EXPECT_EQ(Fold::AnyBeingDragged(scene.world), c.picks);
        scene.bot.Release(at + Vec2(0, 40));
        scene.bot.Frames(60);
    }
}

// In the notch between two arms of a cross, the press picks the face nearer to it.
TEST(NetTouchTest, APressBetweenTwoFacesPicksTheNearer) {
    TouchedNet scene;
    scene.world.setScreenSize({2400, 1080});
    scene.FrameTheTable();
    scene.bot.Frames(2);
    auto centre = [](Fold* f) {
        auto* m = f->GetComponent<MeshCollider>();
        Vec3 sum(0);
        for (const Vec3& v : m->sharedMesh->positions) sum += f->transform().TransformPoint(v);
        return sum / float(m->sharedMesh->positions.size());
    };
    auto faceAt = [&](Vec3 where) {
        Fold* best = nullptr;
        for (auto& f : scene.net->folds)
            if (!best || glm::distance(centre(f.get()), where) < glm::distance(centre(best), where))
                best = f.get();
        EXPECT_LT(glm::distance(centre(best), where), 0.5f);
        return best;
    };
    // The base is three units square at the origin; one arm lies to its right, one in front of it.
    Fold* right = faceAt({3, 0, 0});
    Fold* front = faceAt({0, 0, -3});
    struct Case {
        const char* name;
        Vec3 at;
        Fold* nearer;
    };
    for (const Case& c : {Case{"closer to the front arm", {1.5f + 0.45f, 0, -1.5f - 0.9f}, front},
                          Case{"closer to the right arm", {1.5f + 0.9f, 0, -1.5f - 0.45f}, right}}) {
        SCOPED_TRACE(c.name);
        const Vec2 at = scene.bot.OnScreen(c.at);
        ASSERT_FALSE(scene.Hits(at));
        ASSERT_FALSE(picking::ProbeAnyCollider(scene.world, at)) << "out of the probe ring's reach";
        scene.bot.Press(at);
        scene.bot.Frame();
        EXPECT_EQ(scene.net->possibleFold.get(), c.nearer);
        scene.bot.Release(at);
        scene.bot.Frames(3);
    }
}

// The idle timer counts only while some face is still open.
TEST(NetTouchTest, TheIdleTimerStandsStillOnceEveryFaceIsClosed) {
    NetScene scene;
    Shape* net = scene.AddNet("cube_cross");
    scene.world.Frame(1.0f / 60.0f);
    net->elapsedTime = 0;
    net->IdleTimer();
    EXPECT_GT(net->elapsedTime, 0.0f);
    for (auto& f : net->folds) f->fold();
    float before = net->elapsedTime;
    for (int i = 0; i < 10; ++i) net->IdleTimer();
    EXPECT_EQ(net->elapsedTime, before);
}

// The hint flashes the first open face in the net's list (faces hinged further out come first).
TEST(NetTouchTest, TheHintFlashesTheFirstOpenFace) {
    NetScene scene;
    Shape* net = scene.AddNet("cube_cross");
    ASSERT_GE(net->folds.size(), 3u);
    auto flashingFaces = [&] {
        std::vector<int> out;
        for (std::size_t i = 0; i < net->folds.size(); ++i)
            if (net->folds[i]->flashing) out.push_back(int(i));
        return out;
    };
    net->FlashPossibleFold();
    EXPECT_EQ(flashingFaces(), std::vector<int>{0});
    net->StopFlashing();
    net->folds[0]->fold();
    net->FlashPossibleFold();
    EXPECT_EQ(flashingFaces(), std::vector<int>{1});
    net->StopFlashing();
    for (auto& f : net->folds) f->fold();
    net->FlashPossibleFold();
    EXPECT_TRUE(flashingFaces().empty());
}

// A finished net shows only its outsides: the inside materials are switched off as it completes.
TEST(NetTouchTest, AFinishedNetDrawsOnlyItsOutside) {
    NetScene scene;
    Shape* net = scene.AddNet("cube_cross");
    auto* base = net->baseFold->GetComponent<MeshRenderer>();
    ASSERT_EQ(base->materials.size(), 2u) << "open nets show both sides";
    for (auto& f : net->folds) f->fold();
    net->checkForComplete();
    ASSERT_TRUE(net->isComplete());
    EXPECT_EQ(base->materials.size(), 1u);
    for (auto& f : net->folds) EXPECT_EQ(f->GetComponent<MeshRenderer>()->materials.size(), 1u);
}

}  // namespace
}  // namespace nf

namespace nf {
namespace {

// Nets outlive their building, or move to another: a net finishing afterwards calls nothing that is gone,
// and a building hears only from the nets still below it.
TEST(NetSceneTest, NetsThatOutliveOrLeaveTheirBuildingCallNothingThatIsGone) {
    struct Case {
        const char* what;
        bool removeBuilding;  // the building component goes, its nets stay
        bool moveNet;         // the net moves out from under the building, which then goes with its node
    } cases[] = {
        {"building destroyed before its nets", true, false},
        {"net moved away, then the building's object destroyed", false, true},
    };
    for (const Case& c : cases) {
        BuildingScene scene(R"([
            { "prefab": "net:cube_cross", "name": "Cube", "components": [ { "type": "Shape" } ] },
            { "prefab": "net:cuboid_2x1x1_cross", "name": "Box", "components": [ { "type": "Shape" } ] } ])");
        PlayerBot bot(scene.world);
        bot.Frames(200);
        int completions = 0;
        scene.building->completeCallback = [&completions] { ++completions; };
        Shape* cube = scene.world.Find("Town/Cube")->GetComponent<Shape>();
        if (c.removeBuilding) scene.world.Destroy(scene.building);
        if (c.moveNet) {
            cube->transform().SetParent(nullptr);
            scene.world.Destroy(&scene.building->gameObject());
        }
        bot.Frames(2);
        ASSERT_EQ(scene.world.FindObjectOfType<Building>(), nullptr) << c.what;
        std::string failure;
        ASSERT_TRUE(bot.FoldNet(*cube, &failure)) << c.what << ": " << failure;
        bot.Frames(5);
        EXPECT_TRUE(cube->isComplete()) << c.what;
        EXPECT_EQ(completions, 0) << c.what;
    }
}

TEST(NetSceneTest, ANetMovedToAnotherBuildingNoLongerCountsForTheFirst) {
    BuildingScene scene(R"([
        { "prefab": "net:cube_cross", "name": "Cube", "components": [ { "type": "Shape" } ] },
        { "prefab": "net:cuboid_2x1x1_cross", "name": "Box", "transform": { "position": [-3, 0, -1] },
          "components": [ { "type": "Shape" } ] } ])");
    PlayerBot bot(scene.world);
    // The camera is pointed at the nets as the town laid them out, as in a puzzle: otherwise the box lies
    // at the top edge of the screen and no finger could lift its far faces.
    bot.Frame();
    scene.FrameTheTable();
    bot.Frames(200);
    int completions = 0;
    scene.building->completeCallback = [&completions] { ++completions; };
    // The box leaves for a shelf of its own; the town is left with the cube, already at home.
    GameObject* shelf = scene.world.CreateObject("Shelf");
    Shape* box = scene.world.Find("Town/Box")->GetComponent<Shape>();
    box->transform().SetParent(&shelf->transform());
    Shape* cube = scene.world.Find("Town/Cube")->GetComponent<Shape>();
    std::string failure;
    ASSERT_TRUE(bot.FoldNet(*box, &failure)) << failure;
    bot.Frames(5);
    EXPECT_EQ(completions, 0) << "the box is no longer the town's";
    ASSERT_TRUE(bot.FoldNet(*cube, &failure)) << failure;
    bot.Frames(5);
    EXPECT_EQ(completions, 1) << "every net the town still holds is folded and home";
}

}  // namespace
}  // namespace nf
