// The two test puzzles as shipped (assets/scenes): they load without errors, their stand-in level manager
// starts them, and a player bot finishes each through the same touches a child would make.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/audio/AudioDevice.h"
#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/SceneFile.h"
#include "common/render/Camera.h"
#include "common/sprite/SlicedSprite.h"
#include "demo/PuzzleStandIn.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "support/PlayerBot.h"
#include "views/LevelView.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"

namespace nf {
namespace {

struct TestPuzzle {
    World world;
    PlayerBot bot{world};
    test::LogCapture quiet;
    PuzzleStandIn* manager = nullptr;
    bool loaded = false;
    int completions() const { return manager ? manager->completions : 0; }
    int count(const std::string& line) const {
        int n = 0;
        for (auto& l : quiet.lines) n += l.find(line) != std::string::npos;
        return n;
    }

    explicit TestPuzzle(const std::string& name) {
        GameData::levelIndex = 0;
        world.time().fixedStep = 1.0f / 60.0f;
        world.setScreenSize({1280, 720});
        world.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
        loaded = world.scenes().LoadSceneNow(name);
        manager = world.FindObjectOfType<PuzzleStandIn>();
    }
    ~TestPuzzle() { GameData::paused = true; }

    void Seconds(float s) { bot.Frames(int(s * 60 + 0.5f)); }
    void Drag(Vec2 from, Vec2 to) { bot.Drag(from, to); }
};

// Library slot k's hit area as the scene lays it out (2D units are pixels on this screen).
Rect2 SlotArea(World& world, int k) {
    GameObject* slot = world.Find("Library/Slot" + std::to_string(k + 1));
    Vec2 corner(slot->transform().position());
    return {corner, corner + slot->GetComponent<SlicedSprite>()->dimensions()};
}
Vec2 SlotCentre(World& world, int k) {
    Rect2 r = SlotArea(world, k);
    return 0.5f * (r.min + r.max);
}

// Shift and the mouse turn the whole stack about the turn point from `from` to `to`; what the turn did is
// checked while the finger is still down.
void ShiftTurn(TestPuzzle& t, MultiShapeLevelView* level, Vec2 from, Vec2 to, float* turned) {
    InputBuilder& in = t.bot.input();
    Quat before = level->TheStack()->transform().localRotation();
    in.KeyEvent(Key::LeftShift, true);
    t.bot.Press(from);
    t.bot.Frame();
    for (int k = 1; k <= 20; ++k) {
        t.bot.MoveTo(glm::mix(from, to, float(k) / 20.0f));
        t.bot.Frame();
    }
    EXPECT_TRUE(level->IsRotatingStack());
    *turned = AngleBetween(level->TheStack()->transform().localRotation(), before);
    EXPECT_TRUE(RotationsEqual(level->preview->transform().localRotation(),
                               level->TheStack()->transform().localRotation()));
    t.bot.Release(to);
    t.bot.Frame();
    in.KeyEvent(Key::LeftShift, false);
    t.bot.Frame();
}

// The house: a cube, a long block across it and a roof along the block, with a pyramid that is not in
// the picture.
TEST(TestPuzzlesTest, TheHouseIsBuiltByTouch) {
    TestPuzzle t("Test Building");
    ASSERT_TRUE(t.loaded);
    ASSERT_TRUE(t.manager);
    auto* level = t.world.FindObjectOfType<MultiShapeLevelView>();
    ASSERT_TRUE(level);
    ASSERT_EQ(level->shapeViews.size(), 4u);
    ASSERT_EQ(level->ignoreStackedShapeViews.size(), 1u);
    t.Seconds(3.5f);
    ASSERT_EQ(level->GetState(), LevelStates::Initial);
    ShapeView* cube = level->shapeViews[0].get();
    ShapeView* block = level->shapeViews[1].get();
    ShapeView* roof = level->shapeViews[2].get();
    // Each library slot's hit area covers where its thumbnail is drawn.
    for (int i = 0; i < 4; ++i) {
        Vec2 thumb = t.bot.OnScreen(level->libraryNets[std::size_t(i)]->transform().position());
        Rect2 area = SlotArea(t.world, i);
        EXPECT_TRUE(thumb.x >= area.min.x && thumb.x < area.max.x && thumb.y >= area.min.y &&
                    thumb.y < area.max.y)
            << "slot " << i + 1 << " misses its thumbnail at " << thumb.x << "," << thumb.y;
    }

    // The roof first, then the block, then the cube: each net brought to the folding position sends the
    // shapes on the stack back to the library, so the cube ends alone on the stack.
    std::string failure;
    t.bot.Tap(t.bot.OnScreen(roof->netShape->transform().position()));
    t.Seconds(0.6f);
    ASSERT_EQ(level->ActiveShapeView(), roof);
    ASSERT_TRUE(t.bot.FoldNet(*roof->netShape, &failure)) << failure;
    t.Seconds(2);
    ASSERT_EQ(level->GetState(), LevelStates::Stacking);
    for (ShapeView* v : {block, cube}) {
        t.Drag(SlotCentre(t.world, level->IndexOfShapeView(v)), t.bot.OnScreen(v->originalPosition));
        t.Seconds(0.6f);
        ASSERT_EQ(level->ActiveShapeView(), v) << v->gameObject().name();
        ASSERT_TRUE(t.bot.FoldNet(*v->netShape, &failure)) << failure;
        t.Seconds(2);
    }
    ASSERT_EQ(level->ShapesOnStack().size(), 1u);
    ASSERT_EQ(level->ShapesOnStack()[0].get(), level->stackedShapeViews[0].get());

    // A double tap on the cube sends it back to the library; from there it goes onto the stack again.
    Vec2 cubeOnStack = t.bot.OnScreen(level->stackedShapeViews[0]->transform().position());
    t.bot.Tap(cubeOnStack);
    t.bot.Tap(cubeOnStack);
    t.Seconds(1);
    ASSERT_TRUE(level->ShapesOnStack().empty());
    EXPECT_EQ(cube->GetState(), ShapeViewState::Library);
    t.Drag(SlotCentre(t.world, 0), t.bot.OnScreen(level->TheStack()->transform().position()));
    t.Seconds(1);
    ASSERT_EQ(level->ShapesOnStack().size(), 1u);

    // The block onto the cube: in order, but lying across the picture. The coaching asks for the top shape
    // to be turned, and five seconds later the picture flashes.
    t.Drag(SlotCentre(t.world, 1), t.bot.OnScreen(level->TheStack()->transform().position()));
    t.Seconds(1);
    ASSERT_EQ(level->ShapesOnStack().size(), 2u);
    StackedShapeView* stackedBlock = level->stackedShapeViews[1].get();
    EXPECT_FALSE(stackedBlock->IsRotatedCorrectly());
    EXPECT_EQ(t.count("heard RotateTop"), 1);
    Shape* pictureBlock = level->previewShapes[1]->GetComponent<Shape>();
    ASSERT_TRUE(pictureBlock);
    t.Seconds(3.5f);
    EXPECT_FALSE(pictureBlock->flashing);
    t.Seconds(1);
    EXPECT_TRUE(pictureBlock->flashing);
    t.Seconds(2.5f);

    // Shift and the mouse turn the whole stack and the picture with it, and back again.
    Vec2 centre(640, 720 * 0.333f);
    float turned = 0;
    ShiftTurn(t, level, centre + Vec2(150, 0), centre + Vec2(0, 150), &turned);
    EXPECT_GT(turned, 20.0f);
    ShiftTurn(t, level, centre + Vec2(0, 150), centre + Vec2(150, 0), &turned);
    EXPECT_NEAR(NormalizeAngle180(level->TheStack()->transform().localEulerAngles().y), 0, 0.5f);

    // Dragging across the block turns it until it snaps into place: the snap, and the second shape of
    // three is in.
    Vec2 blockAt = t.bot.OnScreen(stackedBlock->transform().position());
    for (int attempt = 0; attempt < 4 && !stackedBlock->IsRotatedCorrectly(); ++attempt) {
        t.bot.Drag(blockAt, blockAt + Vec2(-300, 0), 40);
        t.Seconds(0.5f);
    }
    EXPECT_TRUE(stackedBlock->IsRotatedCorrectly());
    EXPECT_EQ(t.count("heard PlaySnapSound"), 1);
    EXPECT_EQ(t.count("heard SecondShapeSnapped"), 1);
    EXPECT_EQ(level->GetState(), LevelStates::Stacking);
    EXPECT_EQ(t.completions(), 0);

    // The roof along the block finishes the house.
    t.Drag(SlotCentre(t.world, 2), t.bot.OnScreen(level->TheStack()->transform().position()));
    t.Seconds(1.5f);
    EXPECT_EQ(level->GetState(), LevelStates::Complete);
    EXPECT_EQ(t.completions(), 1);
    EXPECT_EQ(t.count("heard PlayBuildingCompleteSound"), 1);
    EXPECT_EQ(t.world.Service<AudioSystem>().device().VoicesOf("building_complete"), 1)
        << "the building's jingle plays once, not twice at once";
}

TEST(TestPuzzlesTest, TheSingleCubeIsFoldedByTouch) {
    TestPuzzle t("Test Single");
    ASSERT_TRUE(t.loaded);
    auto* view = t.world.FindObjectOfType<LevelView>();
    ASSERT_TRUE(view);
    t.Seconds(3.5f);
    // Shift and the mouse turn the whole table about the turn point; the net takes no fold from it.
    Vec2 centre(640, 720 * 0.333f);
    Quat before = view->transform().localRotation();
    std::vector<Quat> faces;
    for (auto& f : view->shape->folds) faces.push_back(f->transform().localRotation());
    InputBuilder& in = t.bot.input();
    in.KeyEvent(Key::LeftShift, true);
    t.bot.Press(centre + Vec2(150, 0));
    t.bot.Frame();
    for (int k = 1; k <= 20; ++k) {
        t.bot.MoveTo(glm::mix(centre + Vec2(150, 0), centre + Vec2(0, 150), float(k) / 20.0f));
        t.bot.Frame();
    }
    // While the finger is still down: the table turned, and no face moved with it (a face dragged by
    // mistake would drop back open at the release and hide it).
    EXPECT_GT(AngleBetween(view->transform().localRotation(), before), 20.0f);
    EXPECT_FALSE(Fold::AnyBeingDragged(t.world));
    for (std::size_t i = 0; i < faces.size(); ++i)
        EXPECT_TRUE(RotationsEqual(view->shape->folds[i]->transform().localRotation(), faces[i])) << i;
    t.bot.Release(centre + Vec2(0, 150));
    t.bot.Frame();
    in.KeyEvent(Key::LeftShift, false);
    EXPECT_TRUE(view->HasRotated());
    t.Seconds(0.5f);
    std::string failure;
    ASSERT_TRUE(t.bot.FoldNet(*view->shape, &failure)) << failure;
    EXPECT_EQ(t.completions(), 1);
    // The cube is the whole puzzle: its jingle alone, not the shape's sound under it.
    AudioDevice& sound = t.world.Service<AudioSystem>().device();
    EXPECT_EQ(sound.VoicesOf("building_complete"), 1);
    EXPECT_EQ(sound.VoicesOf("shape_complete"), 0);
    t.Seconds(3);
    EXPECT_TRUE(PositionsEqual(view->shape->transform().localPosition(),
                               view->complete->transform().localPosition()));
}

// R starts the puzzle again at any moment; whatever was moving then (a net gliding to the folding
// position, a face under the finger, a finished shape gliding onto the stack) must leave nothing behind that
// calls into the puzzle that is gone, and the new one plays from the start.
TEST(TestPuzzlesTest, ARestartInTheMiddleOfAMoveLeavesAFreshPuzzle) {
    struct Case {
        const char* what;
        // Plays up to the moment of the restart; false when it could not get there.
        bool (*until)(TestPuzzle&, MultiShapeLevelView&);
    } cases[] = {
        {"a net gliding to the folding position",
         [](TestPuzzle& t, MultiShapeLevelView& level) {
             t.bot.Tap(t.bot.OnScreen(level.shapeViews[1]->netShape->transform().position()));
             t.Seconds(0.15f);
             return true;
         }},
        {"a face held half-way",
         [](TestPuzzle& t, MultiShapeLevelView& level) {
             Shape* roof = level.shapeViews[1]->netShape.get();
             t.bot.Tap(t.bot.OnScreen(roof->transform().position()));
             t.Seconds(1);
             Fold* face = roof->folds.empty() ? nullptr : roof->folds[0].get();
             if (!face) return false;
             Vec2 at = t.bot.OnScreen(face->transform().TransformPoint({0.3f, 0, 0}));
             t.bot.input().MouseMove(at);
             t.bot.input().MouseButton(0, true);
             t.bot.Frames(2);
             t.bot.input().MouseMove(at + Vec2(0, 80));
             t.bot.Frames(3);
             return true;
         }},
        {"a finished shape gliding onto the stack",
         [](TestPuzzle& t, MultiShapeLevelView& level) {
             Shape* roof = level.shapeViews[1]->netShape.get();
             t.bot.Tap(t.bot.OnScreen(roof->transform().position()));
             t.Seconds(0.6f);
             if (!t.bot.FoldNet(*roof)) return false;
             t.Seconds(0.4f);
             return true;
         }},
    };
    for (const Case& c : cases) {
        TestPuzzle t("Test Building");
        ASSERT_TRUE(t.loaded);
        auto* level = t.world.FindObjectOfType<MultiShapeLevelView>();
        ASSERT_TRUE(level);
        t.Seconds(3.5f);
        ASSERT_TRUE(c.until(t, *level)) << c.what;
        Ref<MultiShapeLevelView> before(level);
        t.bot.input().KeyEvent(Key::R, true);
        t.bot.Frame();
        t.bot.input().KeyEvent(Key::R, false);
        t.bot.input().MouseButton(0, false);
        t.Seconds(4);
        auto* fresh = t.world.FindObjectOfType<MultiShapeLevelView>();
        ASSERT_TRUE(fresh) << c.what;
        EXPECT_FALSE(before) << c.what << ": the puzzle started again";
        EXPECT_EQ(fresh->GetState(), LevelStates::Initial) << c.what;
        EXPECT_TRUE(fresh->ShapesOnStack().empty()) << c.what;
        // The new puzzle answers: the roof goes to be folded and folds.
        Shape* roof = fresh->shapeViews[1]->netShape.get();
        t.bot.Tap(t.bot.OnScreen(roof->transform().position()));
        t.Seconds(0.6f);
        EXPECT_EQ(fresh->ActiveShapeView(), fresh->shapeViews[1].get()) << c.what;
        std::string failure;
        EXPECT_TRUE(t.bot.FoldNet(*roof, &failure)) << c.what << ": " << failure;
    }
}

}  // namespace
}  // namespace nf
