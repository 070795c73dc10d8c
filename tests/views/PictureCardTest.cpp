// The picture card of every shipped puzzle: the building the child makes, on a card in the top right
// corner, seen from the child's side of the table a little from above and turned, large enough to read
// on a phone; and the table behind the puzzle, which fills the whole screen.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "progress/GameData.h"
#include "puzzles/Puzzle.h"
#include "views/PuzzleFraming.h"

namespace nf {
namespace {

struct Screen {
    const char* name;
    Vec2 size;
    float pixelsPerMm;
};
// A 6.5-inch 20:9 phone, a 10-inch 4:3 tablet and a desktop window.
const Screen kScreens[] = {{"phone 2400x1080", {2400, 1080}, 2617.0f / 165.1f},
                           {"tablet 2048x1536", {2048, 1536}, 2560.0f / 254.0f},
                           {"desktop 1280x720", {1280, 720}, 4.0f}};

struct Bounds {
    Vec2 lo{1e9f}, hi{-1e9f};
    void Add(Vec2 p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    Vec2 size() const { return hi - lo; }
};

// Where the models below `node` fall on the screen through `cam`, every model, shown or not.
Bounds OnScreen(const Camera& cam, GameObject& node) {
    Bounds b;
    for (Renderer* r : node.GetComponentsInChildren<Renderer>(/*includeInactive=*/true))
        if (const Mesh* mesh = r->mesh())
            for (const Vec3& v : mesh->positions)
                b.Add(Vec2(cam.WorldToScreenPoint(r->transform().TransformPoint(v))));
    return b;
}

// The shipped puzzle scene `name` on a screen of `size` after `frames` frames: its framing, or null
// (with a failure) when the scene does not load.
PuzzleFraming* OpenPuzzle(World& world, const std::string& name, Vec2 size, int frames) {
    world.setScreenSize(size);
    world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
    if (!world.scenes().LoadSceneNow(name)) {
        ADD_FAILURE() << name << " does not load";
        return nullptr;
    }
    for (int i = 0; i < frames; ++i) world.Frame(1.0f / 60.0f);
    return world.FindObjectOfType<PuzzleFraming>();
}

class PictureCardTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PictureCardTest, ShowsTheWholeBuildingLargeFromTheChildsSide) {
    const auto [level, sub] = GetParam();
    const std::string name = "Level " + std::to_string(level) + "-" + std::to_string(sub);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(name + " on a " + screen.name);
        World world;
        test::LogCapture quiet;
        world.time().fixedStep = 1.0f / 60.0f;
        auto* framing = OpenPuzzle(world, name, screen.size, 3);
        ASSERT_TRUE(framing);
        Camera* eye = framing->previewCamera.get();
        GameObject* picture = framing->preview.get();
        Camera* table = framing->GetComponent<Camera>();
        ASSERT_TRUE(eye && picture && table);

        const Vec4 card = framing->previewCard();
        const Vec2 cardLo{card.x, card.y}, cardHi{card.x + card.z, card.y + card.w};
        EXPECT_GT(cardLo.x, screen.size.x * 0.5f) << "the card sits on the right";
        EXPECT_GT(cardLo.y, screen.size.y * 0.5f) << "the card sits at the top";
        EXPECT_LE(cardHi.x, screen.size.x);
        EXPECT_LE(cardHi.y, screen.size.y);
        EXPECT_GE(card.w / screen.pixelsPerMm, 16.0f) << "a card a child can read on this screen";

        // The whole building shows and fills most of its card (which also frames the ground it stands on).
        const Bounds seen = OnScreen(*eye, *picture);
        EXPECT_GE(seen.lo.x, cardLo.x);
        EXPECT_GE(seen.lo.y, cardLo.y);
        EXPECT_LE(seen.hi.x, cardHi.x);
        EXPECT_LE(seen.hi.y, cardHi.y);
        EXPECT_GT(std::max(seen.size().x / card.z, seen.size().y / card.w), 0.7f)
            << "the building fills its card";

        // From a little above, so the sides of the shapes show as well as their tops...
        const Vec3 look = eye->transform().forward();
        const float down = AngleBetweenVectors(look, Vec3(look.x, 0, look.z));
        EXPECT_LT(look.y, 0.0f) << "looking down";
        EXPECT_GT(down, 10.0f);
        EXPECT_LT(down, 40.0f);
        // ...from the child's side of the table, turned far enough that two sides of a box show.
        Vec3 child = table->transform().forward();
        child.y = 0;
        const float turn = AngleBetweenVectors(Vec3(look.x, 0, look.z), child);
        EXPECT_GT(turn, 20.0f);
        EXPECT_LT(turn, 50.0f);
        // The same side of the building as the child sees of the stack: a stack to the right of the
        // table's camera shows its left side, and so does the card.
        if (GameObject* stack = world.Find(name + "/The Stack")) {
            const Vec3 toStack = stack->transform().position() - table->transform().position();
            EXPECT_GT(
                glm::dot(toStack, table->transform().right()) * glm::dot(look, table->transform().right()),
                0.0f)
                << "the card shows the other side of the building than the stack";
        }
        // The finished building on the stack stays clear of the card, so the child sees the top shape
        // while placing and turning it. The picture is that building, built the same way round the picture's
        // node as round the stack's.
        if (GameObject* stack = world.Find(name + "/The Stack")) {
            int under = 0;
            Vec2 worst{0, 0};
            for (Renderer* r : picture->GetComponentsInChildren<Renderer>())
                for (const Vec3& v : r->mesh()->positions) {
                    const Vec3 inPicture =
                        picture->transform().InverseTransformPoint(r->transform().TransformPoint(v));
                    const Vec2 p(table->WorldToScreenPoint(stack->transform().TransformPoint(inPicture)));
                    EXPECT_LE(p.x, screen.size.x) << "the building on the stack runs off the screen";
                    if (p.x > cardLo.x && p.y > cardLo.y) {
                        ++under;
                        worst = glm::max(worst, p - cardLo);
                    }
                }
            // On the smallest screens the card, at its smallest, may still touch a corner of the tallest
            // buildings, but never covers a shape.
            EXPECT_LT(std::max(std::min(worst.x, worst.y), 0.0f), 0.1f * card.w)
                << "the building on the stack reaches under the card at " << under << " points, by up to "
                << worst.x << " x " << worst.y << " px";
        }
    }
    GameData::paused = true;
}

// The table reaches past every corner of the screen: where it ended, a wedge of the background showed
// beside the card on wide screens.
class PuzzleTableTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PuzzleTableTest, FillsEveryScreen) {
    const auto [level, sub] = GetParam();
    const std::string name = "Level " + std::to_string(level) + "-" + std::to_string(sub);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(name + " on a " + screen.name);
        World world;
        test::LogCapture quiet;
        auto* framing = OpenPuzzle(world, name, screen.size, 1);
        // One-net puzzles stand on "Ground", buildings on a "Table".
        GameObject* ground = nullptr;
        for (const std::string what : {"Ground", "Table"})
            for (const std::string& path : {name + "/" + what, what})
                if (!ground) ground = world.Find(path);
        ASSERT_TRUE(framing && ground);
        const Camera* table = framing->GetComponent<Camera>();
        ASSERT_TRUE(table);
        const Mat4 toGround = glm::inverse(ground->transform().worldMatrix());
        for (Vec2 corner : {Vec2(0, 0), Vec2(screen.size.x, 0), screen.size, Vec2(0, screen.size.y)}) {
            const Ray ray = table->ScreenPointToRay(corner);
            const Vec3 o = Vec3(toGround * Vec4(ray.origin, 1)), d = Vec3(toGround * Vec4(ray.direction, 0));
            ASSERT_LT(d.y, 0) << "the corner at " << corner.x << "," << corner.y << " looks at the table";
            const Vec3 hit = o + d * (-o.y / d.y);
            EXPECT_LE(std::max(std::abs(hit.x), std::abs(hit.z)), 5.0f)
                << "the table ends inside the corner at " << corner.x << "," << corner.y;
        }
    }
}

std::string PuzzleName(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
    return "Level" + std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
}

std::vector<std::pair<int, int>> AllPuzzles() {
    std::vector<std::pair<int, int>> all;
    for (int l = 1; l <= kPuzzleLevels; ++l)
        for (int s = 1; s <= kPuzzlesPerLevel; ++s) all.push_back({l, s});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PictureCardTest, ::testing::ValuesIn(AllPuzzles()), PuzzleName);

INSTANTIATE_TEST_SUITE_P(Shipped, PuzzleTableTest, ::testing::ValuesIn(AllPuzzles()), PuzzleName);

}  // namespace
}  // namespace nf
