// Puzzle framing: on phones, tablets and desktop windows the folding camera shows the whole table area,
// and every net we ship can be folded by a finger that starts on each face and never leaves the window,
// closing a face with a drag of about the face's own length.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/core/SceneFile.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "views/LevelView.h"
#include "views/PuzzleFraming.h"

namespace nf {
namespace {

const std::string kAssets = NETFOLD_ASSET_DIR;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ShippedNets() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(kAssets + "/nets"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct Screen {
    const char* name;
    Vec2 size;
};
const Screen kScreens[] = {
    {"desktop 1280x720", {1280, 720}}, {"phone 2400x1080", {2400, 1080}}, {"tablet 2048x1536", {2048, 1536}}};

// The single-net puzzle as shipped, with another net in it, framed round that net's flat layout.
struct OneNetPuzzle {
    World world;
    PlayerBot bot{world, /*useTouch=*/true};
    test::LogCapture quiet;
    Shape* net = nullptr;
    bool loaded = false;

    OneNetPuzzle(const std::string& netName, Vec2 screen) {
        GameData::levelIndex = 0;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize(screen);
        std::string text = ReadText(kAssets + "/scenes/Test Single.json");
        const std::string shipped = "net:cube_t", wanted = "net:" + netName;
        for (std::size_t at = text.find(shipped); at != std::string::npos;
             at = text.find(shipped, at + wanted.size()))
            text.replace(at, shipped.size(), wanted);
        Scene& scene = world.scenes().CreateScene("Test Single");
        loaded = LoadSceneJson(world, scene, text, "Test Single (" + netName + ")").ok();
        bot.Frames(2);
        auto* view = world.FindObjectOfType<LevelView>();
        net = view ? view->shape.get() : nullptr;
        // Frame the table round the flat net, as a designer sets the area for the net a puzzle uses.
        auto* framing = world.FindObjectOfType<PuzzleFraming>();
        if (!net || !framing) return;
        Vec3 lo(1e9f), hi(-1e9f);
        for (Renderer* r : net->gameObject().GetComponentsInChildren<Renderer>())
            for (const Vec3& v : r->mesh()->positions) {
                Vec3 p = r->transform().TransformPoint(v);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        framing->area = {lo.x - 0.5f, lo.z - 0.5f, hi.x + 0.5f, hi.z + 0.5f};
        framing->Layout();
        bot.Frames(200);  // the faces learn which way is up 3 s after the net's set-up
    }
    ~OneNetPuzzle() { GameData::paused = true; }
};

TEST(PuzzleFramingTest, EveryShippedNetFoldsWithDragsInsideTheWindow) {
    for (const Screen& screen : kScreens) {
        for (const std::string& name : ShippedNets()) {
            SCOPED_TRACE(std::string(screen.name) + ", net " + name);
            OneNetPuzzle p(name, screen.size);
            ASSERT_TRUE(p.loaded);
            ASSERT_TRUE(p.net);
            std::string failure;
            EXPECT_TRUE(p.bot.FoldNet(*p.net, &failure)) << failure;
            EXPECT_EQ(p.bot.outsideWindow(), 0)
                << "the finger had to go " << p.bot.farthestOutside() << " px past the window's edge";
        }
    }
}

// A face of the cube closes with a drag about as long as the face looks on the screen, whichever way its
// hinge runs.
TEST(PuzzleFramingTest, AFaceClosesWithADragOfAboutItsOwnLength) {
    OneNetPuzzle p("cube_cross", {2400, 1080});
    ASSERT_TRUE(p.loaded);
    ASSERT_TRUE(p.net);
    int tried = 0;
    for (auto it = p.net->folds.rbegin(); it != p.net->folds.rend(); ++it) {
        Fold* face = it->get();
        // Only the faces hinged on the base: they are flat on the table when their drag starts.
        if (!face || face->transform().parent()->gameObject().name() != "Base") continue;
        auto* r = face->GetComponent<MeshRenderer>();
        Vec3 centre = 0.5f * (r->mesh()->boundsMin + r->mesh()->boundsMax);
        // The face's length on the screen: from its hinge to its far edge, across the hinge.
        Vec2 hinge = p.bot.OnScreen(face->transform().TransformPoint({0, 0, centre.z}));
        Vec2 far = p.bot.OnScreen(face->transform().TransformPoint({2 * centre.x, 2 * centre.y, centre.z}));
        float faceLength = glm::length(far - hinge);
        SCOPED_TRACE(face->gameObject().path() + " (" + face->foldMode + ")");
        std::string failure;
        ASSERT_TRUE(p.bot.FoldFace(*face, &failure)) << failure;
        EXPECT_GT(faceLength, 150.0f) << "a face should be big enough for a finger";
        EXPECT_LT(p.bot.lastFoldPath(), 2.0f * faceLength);
        EXPECT_GT(p.bot.lastFoldPath(), 0.5f * faceLength);
        ++tried;
    }
    EXPECT_EQ(tried, 4) << "the cross has four faces round its base";
}

}  // namespace
}  // namespace nf
