// The two test puzzles as shipped (assets/scenes): they load without errors, their stand-in level manager
// starts them, and a player bot finishes each through the same touches a child would make.
#include <gtest/gtest.h>

#include "TestSupport.h"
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

TEST(TestPuzzlesTest, TheHouseIsBuiltByTouch) {
    TestPuzzle t("Test Building");
    ASSERT_TRUE(t.loaded);
    ASSERT_TRUE(t.manager);
    auto* level = t.world.FindObjectOfType<MultiShapeLevelView>();
    ASSERT_TRUE(level);
    t.Seconds(3.5f);
    ASSERT_EQ(level->state, LevelStates::Initial);
    ShapeView* cube = level->shapeViews[0].get();
    ShapeView* roof = level->shapeViews[1].get();
    Shape* cubeNet = cube->netShape.get();
    Shape* roofNet = roof->netShape.get();
    // Each library slot's hit area covers where its thumbnail is drawn.
    for (int i = 0; i < 3; ++i) {
        Vec2 thumb = t.bot.OnScreen(level->libraryNets[std::size_t(i)]->transform().position());
        Rect2 area = SlotArea(t.world, i);
        EXPECT_TRUE(thumb.x >= area.min.x && thumb.x < area.max.x && thumb.y >= area.min.y &&
                    thumb.y < area.max.y)
            << "slot " << i + 1 << " misses its thumbnail at " << thumb.x << "," << thumb.y;
    }

    // The roof first; it waits on the stack until the cube needs the folding position.
    t.bot.Tap(t.bot.OnScreen(roofNet->transform().position()));
    t.Seconds(0.6f);
    ASSERT_EQ(level->activeShapeView.get(), roof);
    std::string failure;
    ASSERT_TRUE(t.bot.FoldNet(*roofNet, &failure)) << failure;
    t.Seconds(2);
    ASSERT_EQ(level->state, LevelStates::Stacking);

    t.Drag(SlotCentre(t.world, 0), t.bot.OnScreen(cube->originalPosition));
    t.Seconds(0.6f);
    ASSERT_EQ(level->activeShapeView.get(), cube);
    ASSERT_TRUE(t.bot.FoldNet(*cubeNet, &failure)) << failure;
    t.Seconds(2);
    ASSERT_EQ(level->shapesOnStack.size(), 1u);

    // A double tap on the cube sends it back to the library; from there it goes onto the stack again.
    Vec2 cubeOnStack = t.bot.OnScreen(level->stackedShapeViews[0]->transform().position());
    t.bot.Tap(cubeOnStack);
    t.bot.Tap(cubeOnStack);
    t.Seconds(1);
    ASSERT_TRUE(level->shapesOnStack.empty());
    EXPECT_EQ(cube->GetState(), ShapeViewState::Library);
    t.Drag(SlotCentre(t.world, 0), t.bot.OnScreen(level->theStack->transform().position()));
    t.Seconds(1);
    ASSERT_EQ(level->shapesOnStack.size(), 1u);

    // The roof, finished, from the library onto the cube: it lands turned away from the picture.
    t.Drag(SlotCentre(t.world, 1), t.bot.OnScreen(level->theStack->transform().position()));
    t.Seconds(1);
    ASSERT_EQ(level->shapesOnStack.size(), 2u);
    ASSERT_EQ(level->state, LevelStates::Stacking);
    StackedShapeView* stackedRoof = level->stackedShapeViews[1].get();
    EXPECT_FALSE(stackedRoof->IsRotatedCorrectly());
    EXPECT_EQ(t.completions(), 0);

    // Shift and the mouse turn the whole stack and the picture with it.
    Vec2 centre(640, 720 * 0.333f);
    Quat stackBefore = level->theStack->transform().localRotation();
    t.bot.Drag(centre + Vec2(150, 0), centre + Vec2(0, 150), 20, /*shift=*/true);
    t.Seconds(0.5f);
    EXPECT_GT(AngleBetween(level->theStack->transform().localRotation(), stackBefore), 20.0f);
    EXPECT_TRUE(RotationsEqual(level->preview->transform().localRotation(),
                               level->theStack->transform().localRotation()));

    // Dragging across the roof turns it until it snaps into place, which finishes the house.
    Vec2 roofAt = t.bot.OnScreen(stackedRoof->transform().position());
    for (int attempt = 0; attempt < 4 && level->state != LevelStates::Complete; ++attempt) {
        t.bot.Drag(roofAt, roofAt + Vec2(-300, 0), 40);
        t.Seconds(0.5f);
    }
    EXPECT_EQ(level->state, LevelStates::Complete);
    EXPECT_EQ(t.completions(), 1);
    EXPECT_EQ(t.count("heard PlayBuildingCompleteSound"), 1);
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
    t.bot.Drag(centre + Vec2(150, 0), centre + Vec2(0, 150), 20, /*shift=*/true);
    EXPECT_GT(AngleBetween(view->transform().localRotation(), before), 20.0f);
    EXPECT_TRUE(view->HasRotated());
    for (auto& f : view->shape->folds) EXPECT_FALSE(f->isFolded());
    t.Seconds(0.5f);
    std::string failure;
    ASSERT_TRUE(t.bot.FoldNet(*view->shape, &failure)) << failure;
    EXPECT_EQ(t.completions(), 1);
    t.Seconds(3);
    EXPECT_TRUE(PositionsEqual(view->shape->transform().localPosition(),
                               view->complete->transform().localPosition()));
}

}  // namespace
}  // namespace nf
