/*
 * Loads the intro story, steps it at 0.04 s a frame and compares its first moments with its last.
 * The flat net, the absent roof and Rivet's place are read at the start; after the story's length
 * the same objects must be folded, present and in place, under a black fader.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/core/Log.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "menus/IntroStory.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"

namespace nf {
namespace {

// The story the build films, played headless: the same scene a designer edits, checked without filming.
TEST(IntroStoryTest, TheStoryPlaysThroughAndEndsInBlack) {
    GameData::ResetForNewProcess();
    World w;
    w.time().fixedStep = 0.04f;
    w.setScreenSize({1280, 720});
    w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    // Must stand before the load, because the loop below searches the captured lines for
    // complaints that name the scene file.
    test::LogCapture logs;
    w.scenes().LoadSceneNow("Intro Story");
    ASSERT_NE(w.FindObjectOfType<IntroStory>(), nullptr);
    for (const std::string& line : logs.lines)
        EXPECT_EQ(line.find("Intro Story.json"), std::string::npos) << "the scene loads cleanly: " << line;

    Shape* net = w.Find("Net")->GetComponent<Shape>();
    ASSERT_FALSE(net->folds.empty());
    EXPECT_FALSE(net->folds.front()->isFolded()) << "the net starts flat";
    GameObject* rivet = w.Find("Rivet");
    // Taken before the first frame, so it is the place written in the scene, and the story must
    // bring Rivet back to it.
    const float rivetX = rivet->transform().localPosition().x;
    w.Frame(0.04f);
    EXPECT_EQ(w.Find("House Roof"), nullptr) << "the house is not there yet";

    // 23 s at 0.04 s is 575 frames; the five extra ones carry the story past its last moment.
    test::RunFrames(w, int(23 / 0.04f) + 5, 0.04f);
    for (const Ref<Fold>& f : net->folds) EXPECT_TRUE(f->isFolded()) << f->gameObject().name();
    GameObject* roof = w.Find("House Roof");
    ASSERT_NE(roof, nullptr);
    EXPECT_NEAR(roof->transform().position().y, 1.3f, 1e-3) << "the roof sits on the cube";
    EXPECT_NEAR(rivet->transform().localPosition().x, rivetX, 0.5f) << "Rivet has arrived";
    EXPECT_NEAR(w.FindObjectOfType<Fader>()->alpha(), 1.0f, 1e-3) << "the story ends in black";
    EXPECT_TRUE(logs.Contains("IntroStory: the end"));
    GameData::ResetForNewProcess();
}

}  // namespace
}  // namespace nf
