// The picture card of every shipped puzzle: the building the child makes, on a card in the top right
// corner, seen from the child's side of the table a little from above and turned, large enough to read
// on a phone; and the table behind the puzzle, which fills the whole screen.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "TestSupport.h"
#include "common/core/GameObject.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Shape.h"
#include "level/LevelManager.h"
#include "level/Scaffolding.h"
#include "level/ScaffoldingLine.h"
#include "progress/GameData.h"
#include "puzzles/Puzzle.h"
#include "support/CaseName.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/PuzzleFraming.h"
#include "views/ShapeView.h"
#include "voice/PeekingHost.h"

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
    world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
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

// The card leaves in view everything the child has to see and touch as the puzzle starts: no face of a
// net lying flat where it waits, and no library slot, is under the card or its rim, whatever the screen's
// shape. (Faces hidden under the card could not be seen, nor folded.)
struct CardScreen {
    const char* name;
    Vec2 size;
};
const CardScreen kCardScreens[] = {{"window 1280x720", {1280, 720}},
                                   {"phone 2400x1080", {2400, 1080}},
                                   {"tablet 2048x1536", {2048, 1536}},
                                   {"old tablet 1024x768", {1024, 768}},
                                   {"long phone 2960x1440", {2960, 1440}}};

// A sliced sprite's rectangle on the screen (pixels, from the bottom left), through its layer's 2D camera.
bool SpriteOnScreen(World& world, GameObject& node, Vec2& lo, Vec2& hi) {
    auto* sprite = node.GetComponent<SlicedSprite>();
    Camera2D* ui = Camera2D::ForLayer(world, node.layer());
    if (!sprite || !ui) return false;
    const Vec2 a = ui->WorldToScreen(node.transform().TransformPoint({0, 0, 0}));
    const Vec2 d = sprite->dimensions();
    const Vec2 b = ui->WorldToScreen(node.transform().TransformPoint({d.x, d.y, 0}));
    lo = glm::min(a, b);
    hi = glm::max(a, b);
    return true;
}

// Whether a screen triangle reaches more than half a pixel into the rectangle [lo, hi]: no axis of
// either separates them.
bool TriangleInRect(const Vec2 (&t)[3], Vec2 lo, Vec2 hi) {
    const Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    std::vector<Vec2> axes = {{1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        const Vec2 e = t[(i + 1) % 3] - t[i];
        if (glm::length(e) > 1e-4f) axes.push_back(glm::normalize(Vec2(-e.y, e.x)));
    }
    for (Vec2 n : axes) {
        float tLo = 1e9f, tHi = -1e9f, rLo = 1e9f, rHi = -1e9f;
        for (Vec2 p : t) tLo = std::min(tLo, glm::dot(p, n)), tHi = std::max(tHi, glm::dot(p, n));
        for (Vec2 p : corners) rLo = std::min(rLo, glm::dot(p, n)), rHi = std::max(rHi, glm::dot(p, n));
        if (tHi <= rLo + 0.5f || rHi <= tLo + 0.5f) return false;
    }
    return true;
}

// The nets the child folds in the puzzle.
std::vector<Shape*> NetsToFold(World& world) {
    std::vector<Shape*> nets;
    if (auto* building = world.FindObjectOfType<MultiShapeLevelView>())
        for (auto& v : building->shapeViews)
            if (ShapeView* view = v.get(); view && view->netShape) nets.push_back(view->netShape.get());
    if (auto* single = world.FindObjectOfType<LevelView>(); single && single->shape)
        nets.push_back(single->shape.get());
    return nets;
}

// The first face of the net seen through `table` that reaches into the screen rectangle, or "".
std::string FaceUnder(const Camera& table, Shape& net, Vec2 lo, Vec2 hi) {
    for (Renderer* r : net.gameObject().GetComponentsInChildren<Renderer>()) {
        const Mesh* mesh = r->mesh();
        if (!mesh) continue;
        for (const auto& indices : mesh->submeshes)
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                Vec2 t[3];
                for (std::size_t k = 0; k < 3; ++k)
                    t[k] = Vec2(table.WorldToScreenPoint(
                        r->transform().TransformPoint(mesh->positions[indices[i + k]])));
                if (TriangleInRect(t, lo, hi)) return r->gameObject().path();
            }
    }
    return "";
}

// The library slots that show a frame, where they lie on the screen.
struct SlotOnScreen {
    std::string path;
    Vec2 lo, hi;
};
std::vector<SlotOnScreen> SlotsShown(World& world) {
    std::vector<SlotOnScreen> out;
    for (int k = 1; k <= 4; ++k) {
        GameObject* slot = world.Find("Library/Slot" + std::to_string(k));
        if (!slot) continue;
        bool shown = false;
        for (Transform* child : slot->transform().children())
            shown = shown || child->gameObject().activeSelf();
        SlotOnScreen s{slot->path(), {}, {}};
        if (shown && SpriteOnScreen(world, *slot, s.lo, s.hi)) out.push_back(s);
    }
    return out;
}

bool Apart(Vec2 aLo, Vec2 aHi, Vec2 bLo, Vec2 bHi) {
    return aHi.x <= bLo.x || aLo.x >= bHi.x || aHi.y <= bLo.y || aLo.y >= bHi.y;
}

class PictureCardClearTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureCardClearTest, CoversNoNetNorSlotAtTheStart) {
    const std::string name = GetParam();
    for (const CardScreen& screen : kCardScreens) {
        SCOPED_TRACE(name + " on a " + screen.name);
        World world;
        test::LogCapture quiet;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize(screen.size);
        world.scenes().AddSearchFolder(std::string(NETFOLD_CONTENT_DIR) + "/scenes");
        world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
        int level = 0, sub = 0;
        if (std::sscanf(name.c_str(), "Level %d-%d", &level, &sub) == 2) {
            // As the game opens it: inside the level, until the puzzle is in and play has begun.
            GameData::levelIndex = level - 1;
            GameData::subLevelIndex = sub - 1;
            ASSERT_TRUE(world.scenes().LoadSceneNow("level"));
            for (int i = 0; i < 300; ++i) {
                world.Frame(1.0f / 60.0f);
                if (auto* manager = world.FindObjectOfType<LevelManager>(); manager && manager->ready())
                    break;
            }
        } else {
            ASSERT_TRUE(world.scenes().LoadSceneNow(name));
        }
        for (int i = 0; i < 30; ++i) world.Frame(1.0f / 60.0f);
        auto* framing = world.FindObjectOfType<PuzzleFraming>();
        ASSERT_TRUE(framing && framing->previewFrame);
        const Camera* table = framing->GetComponent<Camera>();
        ASSERT_TRUE(table);
        Vec2 cardLo, cardHi;
        ASSERT_TRUE(SpriteOnScreen(world, *framing->previewFrame, cardLo, cardHi));

        // The nets the child folds, where they lie as play begins.
        const std::vector<Shape*> nets = NetsToFold(world);
        ASSERT_FALSE(nets.empty());
        for (Shape* net : nets) {
            const std::string covered = FaceUnder(*table, *net, cardLo, cardHi);
            EXPECT_TRUE(covered.empty()) << covered << " lies under the card (" << cardLo.x << "," << cardLo.y
                                         << " to " << cardHi.x << "," << cardHi.y << ")";
        }
        const std::vector<SlotOnScreen> slots = SlotsShown(world);
        for (const SlotOnScreen& slot : slots)
            EXPECT_TRUE(Apart(slot.lo, slot.hi, cardLo, cardHi)) << slot.path << " lies under the card";

        // Nor do the hosts who peek in at a bottom corner while they speak: each says a line of its own, and
        // its head's box over the whole peek (coming up, overshooting, swaying, settling) with a small rim
        // leaves every net face and every slot in view.
        auto* coach = world.FindObjectOfType<Scaffolding>();
        if (!coach) continue;
        const std::vector<PeekingHost*> hosts = world.FindObjectsOfType<PeekingHost>();
        EXPECT_FALSE(hosts.empty()) << "the level's hosts";
        for (PeekingHost* host : hosts) {
            SCOPED_TRACE(host->speakerName() + " peeking in");
            ScaffoldingLine said = ScaffoldingLine::NONE;
            for (ScaffoldingLine line : Scaffolding::PlayableLines())
                if (auto who = test::ShippedSpeakers().find(Name(line));
                    said == ScaffoldingLine::NONE && who != test::ShippedSpeakers().end() &&
                    who->second == host->speakerName())
                    said = line;
            ASSERT_NE(said, ScaffoldingLine::NONE) << "a line this host says";
            coach->PlayLine(said);
            Bounds head;
            float highest = 0;
            for (int i = 0; i < 90; ++i) {
                world.Frame(1.0f / 60.0f);
                if (host->peek() <= 0) continue;
                highest = std::max(highest, host->peek());
                Camera2D* ui = Camera2D::ForLayer(world, host->gameObject().layer());
                const auto* sprite = host->GetComponent<SpriteBase>();
                ASSERT_TRUE(ui && sprite);
                const Rect2 b = sprite->bounds();
                for (Vec2 c : {b.min, b.max, Vec2(b.min.x, b.max.y), Vec2(b.max.x, b.min.y)})
                    head.Add(ui->WorldToScreen(host->transform().TransformPoint(Vec3(c, 0))));
            }
            coach->StopPlaying();
            ASSERT_GT(highest, 0.95f) << "the host came all the way up";
            const Vec2 rim(0.01f * screen.size.y);
            const Vec2 lo = head.lo - rim, hi = head.hi + rim;
            for (Shape* net : nets) {
                const std::string covered = FaceUnder(*table, *net, lo, hi);
                EXPECT_TRUE(covered.empty()) << covered << " lies under the host (" << lo.x << "," << lo.y
                                             << " to " << hi.x << "," << hi.y << ")";
            }
            for (const SlotOnScreen& slot : slots)
                EXPECT_TRUE(Apart(slot.lo, slot.hi, lo, hi)) << slot.path << " lies under the host";
            for (int i = 0; i < 60 && host->peek() > 0; ++i) world.Frame(1.0f / 60.0f);
        }
    }
    GameData::paused = true;
}

// Where even the smallest card would cover a net, the table moves aside from the card's corner instead:
// sideways only, so every face keeps its size, and never so far that the table's area leaves the part of
// the screen kept for it. A card too big for any such move stays where it is and says so.
// Every corner of the framing's table area lies in the part of the screen kept for it (within a pixel).
void ExpectAreaWithinInsets(const PuzzleFraming& framing, const Camera& table, Vec2 screen) {
    const Vec4 in = framing.insets;
    for (float y : {0.0f, framing.areaHeight})
        for (float x : {framing.area.x, framing.area.z})
            for (float z : {framing.area.y, framing.area.w}) {
                const Vec3 p = table.WorldToScreenPoint({x, y, z});
                EXPECT_GE(p.x, in.x * screen.x - 1);
                EXPECT_GE(p.y, in.y * screen.y - 1);
                EXPECT_LE(p.x, (1 - in.z) * screen.x + 1);
                EXPECT_LE(p.y, (1 - in.w) * screen.y + 1);
            }
}

struct MoveCase {
    const char* name;
    Vec2 screen;
    float cardHeight;  // part of the screen's height, and no smaller
    bool clears;
};
const MoveCase kMoveCases[] = {
    {"BigCardInAWindow", {1280, 720}, 0.52f, true},
    {"BigCardOnAnUprightTablet", {1536, 2048}, 0.45f, true},
    {"CardTooBigForAnyMove", {1280, 720}, 0.9f, false},
};

class PictureCardMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(PictureCardMoveTest, MovesTheTableAsideWhenTheCardCannotShrink) {
    const MoveCase c = GetParam();
    struct PausedAfter {
        ~PausedAfter() { GameData::paused = true; }  // the game's state as the other puzzle tests leave it
    } pausedAfter;
    World world;
    test::LogCapture log;
    world.time().fixedStep = 1.0f / 60.0f;
    auto* framing = OpenPuzzle(world, "Test Single", c.screen, 3);
    ASSERT_TRUE(framing && framing->previewFrame);
    Camera* table = framing->GetComponent<Camera>();
    const std::vector<Shape*> nets = NetsToFold(world);
    ASSERT_TRUE(table && nets.size() == 1);
    Transform& eye = framing->transform();
    const Vec3 fitted = eye.position();

    framing->previewHeight = framing->previewMinHeight = c.cardHeight;
    framing->Layout();
    Vec2 cardLo, cardHi;
    ASSERT_TRUE(SpriteOnScreen(world, *framing->previewFrame, cardLo, cardHi));
    EXPECT_NEAR(framing->previewCard().w, c.cardHeight * c.screen.y, 0.5f);
    const Vec3 moved = eye.position();
    const bool warned = log.Contains("the picture card covers part of a net");
    if (!c.clears) {
        EXPECT_TRUE(warned);
        EXPECT_LT(glm::length(moved - fitted), 1e-4f) << "the table stays where it fits";
        return;
    }
    EXPECT_FALSE(warned);
    eye.setPosition(fitted);
    EXPECT_NE(FaceUnder(*table, *nets[0], cardLo, cardHi), "") << "the card would cover the net unmoved";
    eye.setPosition(moved);
    const std::string covered = FaceUnder(*table, *nets[0], cardLo, cardHi);
    EXPECT_EQ(covered, "") << covered << " lies under the card";
    // Sideways: no nearer to the table and no further from it.
    const Vec3 look = eye.forward();
    EXPECT_NEAR(glm::dot(moved - fitted, look), 0.0f, 1e-3f);
    // The area still shows whole in the part of the screen kept for it.
    ExpectAreaWithinInsets(*framing, *table, c.screen);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureCardMoveTest, ::testing::ValuesIn(kMoveCases), test::CaseName());

// Something shown over the table now and then in a bottom corner (a host peeking in while it speaks)
// covers no face either: the table moves out from under it where the area has room, and where it has
// not, the overlay is told to take less of its size, down to its smallest (and a warning says when even
// that covers a face).
struct OverlayCase {
    const char* name;
    Vec2 screen;
    Vec2 box;  // the overlay at its full size, parts of the screen's height, in the bottom right corner
    bool tableMoves;
    bool getsSmaller;
    bool warns;
};
const OverlayCase kOverlayCases[] = {
    {"NothingUnderItInAWindow", {1280, 720}, {0.05f, 0.05f}, false, false, false},
    {"TableMovesOnAWidePhone", {2400, 1080}, {0.8f, 0.6f}, true, false, false},
    {"SmallerOnATabletWithNoRoom", {2048, 1536}, {0.5f, 0.4f}, false, true, false},
    {"TooBigEvenAtItsSmallest", {2048, 1536}, {1.2f, 0.9f}, false, true, true},
};

class PuzzleFramingOverlayTest : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(PuzzleFramingOverlayTest, KeepsTheNetOutFromUnderIt) {
    const OverlayCase c = GetParam();
    struct PausedAfter {
        ~PausedAfter() { GameData::paused = true; }
    } pausedAfter;
    World world;
    test::LogCapture log;
    world.time().fixedStep = 1.0f / 60.0f;
    auto* framing = OpenPuzzle(world, "Test Single", c.screen, 3);
    ASSERT_TRUE(framing);
    Camera* table = framing->GetComponent<Camera>();
    const std::vector<Shape*> nets = NetsToFold(world);
    ASSERT_TRUE(table && nets.size() == 1);
    Transform& eye = framing->transform();
    const Vec3 fitted = eye.position();

    // The overlay grows from the screen's bottom right corner.
    auto boxAt = [&](float share) {
        const Vec2 size = c.box * c.screen.y * share;
        return Rect2{{c.screen.x - size.x, 0}, {c.screen.x, size.y}};
    };
    std::vector<float> told;
    framing->KeepClearOf({{boxAt, [&](float share) { told.push_back(share); }}});
    ASSERT_FALSE(told.empty()) << "told at once";
    const float share = told.back();
    const Rect2 box = boxAt(share);
    const Vec3 moved = eye.position();

    EXPECT_EQ(glm::length(moved - fitted) > 1e-3f, c.tableMoves);
    EXPECT_NEAR(glm::dot(moved - fitted, eye.forward()), 0.0f, 1e-3f) << "sideways only";
    if (c.getsSmaller) {
        EXPECT_LT(share, 1.0f);
        EXPECT_GE(share, PuzzleFraming::kSmallestOverlay);
    } else {
        EXPECT_EQ(share, 1.0f);
    }
    EXPECT_EQ(log.Contains("covers part of a net or a library slot even at its smallest"), c.warns);
    if (!c.warns) {
        const std::string covered = FaceUnder(*table, *nets[0], box.min, box.max);
        EXPECT_EQ(covered, "") << covered << " lies under the overlay";
    }
    // The area still shows whole in the part of the screen kept for it.
    ExpectAreaWithinInsets(*framing, *table, c.screen);
    // The picture card still covers nothing either.
    Vec2 cardLo, cardHi;
    ASSERT_TRUE(SpriteOnScreen(world, *framing->previewFrame, cardLo, cardHi));
    EXPECT_EQ(FaceUnder(*table, *nets[0], cardLo, cardHi), "");

    // Gone with its puzzle, the framing gives the overlay back its whole size.
    world.Destroy(&framing->gameObject());
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(told.back(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PuzzleFramingOverlayTest, ::testing::ValuesIn(kOverlayCases),
                         test::CaseName());

std::vector<std::string> EveryPuzzleScene() {
    std::vector<std::string> all;
    for (int l = 1; l <= kPuzzleLevels; ++l)
        for (int s = 1; s <= kPuzzlesPerLevel; ++s)
            all.push_back("Level " + std::to_string(l) + "-" + std::to_string(s));
    all.push_back("Test Building");
    all.push_back("Test Single");
    return all;
}

std::string SceneCaseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string out;
    for (char c : info.param) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PictureCardClearTest, ::testing::ValuesIn(EveryPuzzleScene()),
                         SceneCaseName);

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
