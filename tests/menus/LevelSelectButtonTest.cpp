/*
 * Locks and unlocks a level button built in code and checks that its padlock, tint and taps
 * follow. The rig makes a new world each time, so no case inherits another's state. SetLocked is
 * called both before the first frame and after it, since the result must not depend on whether the
 * components have started.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/World.h"
#include "common/sprite/Button.h"
#include "common/sprite/Sprite.h"
#include "menus/LevelSelectButton.h"

namespace nf {
namespace {

// A level button as the level select holds it: a sprite, a button and a padlock child.
struct ButtonRig {
    World world;
    LevelSelectButton* level = nullptr;
    Sprite* sprite = nullptr;
    Button* button = nullptr;
    GameObject* lock = nullptr;

    ButtonRig() {
        world.scenes().CreateScene("levelSelect");
        GameObject* g = world.CreateObject("Level 2");
        sprite = g->AddComponent<Sprite>();
        button = g->AddComponent<Button>();
        // The padlock is made before LevelSelectButton is added, so the child is already there for
        // it to find.
        lock = world.CreateObject("Lock", g);
        level = g->AddComponent<LevelSelectButton>();
    }
};

TEST(LevelSelectButtonTest, ALockedLevelIsGreyShowsItsPadlockAndTakesNoTaps) {
    struct Case {
        const char* name;
        bool locked;
        Color tint;
    };
    for (const Case& c : {Case{"locked", true, {0.5f, 0.5f, 0.5f, 1}}, Case{"open", false, {1, 1, 1, 1}}}) {
        ButtonRig rig;
        rig.level->SetLocked(c.locked);  // before the button's own start-up, as the level select may
        // The chosen state has to outlast the start-up of all the components, which runs in these
        // frames.
        test::RunFrames(rig.world, 2);
        EXPECT_EQ(rig.level->locked(), c.locked) << c.name;
        EXPECT_EQ(rig.lock->activeSelf(), c.locked) << c.name;
        EXPECT_EQ(rig.sprite->color(), c.tint) << c.name;
        EXPECT_EQ(rig.button->enabled(), !c.locked) << c.name;
    }
}

TEST(LevelSelectButtonTest, UnlockingLaterBringsItBack) {
    ButtonRig rig;
    test::RunFrames(rig.world, 1);
    EXPECT_FALSE(rig.lock->activeSelf()) << "the padlock is hidden until the level select locks it";
    rig.level->SetLocked(true);
    // No frame runs between the calls or before the checks, so each change must take effect at
    // once.
    rig.level->SetLocked(false);
    EXPECT_FALSE(rig.lock->activeSelf());
    EXPECT_TRUE(rig.button->enabled());
    EXPECT_EQ(rig.sprite->color(), Color(1, 1, 1, 1));
}

}  // namespace
}  // namespace nf
