// In the shipped level, the host who says a coaching line peeks in at the bottom right while the line
// plays, its mouth moving only while the words are heard, and goes away when the line ends or the game
// stops it: pause, help (whose own lines come with pictures, so no host comes up for them), completion
// and restart.
#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/render/Camera.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "folding/Picking.h"
#include "level/LevelFixture.h"
#include "level/LevelManager.h"
#include "level/Scaffolding.h"
#include "level/ScaffoldingLine.h"
#include "support/CaseName.h"
#include "support/PuzzleSolver.h"
#include "voice/PeekingHost.h"
#include "voice/VoiceoverSequence.h"

namespace nf {
namespace {

using leveltest::FreshProgress;
using leveltest::LevelRun;

struct Hosts {
    PeekingHost* rivet = nullptr;
    PeekingHost* sprocket = nullptr;
    AnimatedSprite* rivetMouth = nullptr;
    AnimatedSprite* sprocketMouth = nullptr;
    explicit Hosts(World& w) {
        rivet = PeekingHost::Find(w, "Rivet");
        sprocket = PeekingHost::Find(w, "Sprocket");
        if (rivet)
            rivetMouth =
                rivet->gameObject().transform().Find("Mouth")->gameObject().GetComponent<AnimatedSprite>();
        if (sprocket)
            sprocketMouth =
                sprocket->gameObject().transform().Find("Mouth")->gameObject().GetComponent<AnimatedSprite>();
    }
    bool ok() const { return rivet && sprocket && rivetMouth && sprocketMouth; }
    bool allDown() const {
        return rivet->peek() == 0 && sprocket->peek() == 0 && rivetMouth->frame() == 0 &&
               sprocketMouth->frame() == 0;
    }
};

bool Heard(LevelRun& r, ScaffoldingLine line) {
    VoiceoverSequence* vo = r.scaffolding->SequenceOf(line);
    return vo && vo->GetComponent<AudioSource>()->isPlaying();
}

// The line's sequence is running: its start delay, its clip or the gap after it.
bool Running(LevelRun& r, ScaffoldingLine line) {
    VoiceoverSequence* vo = r.scaffolding->SequenceOf(line);
    return vo && vo->IsRoutineRunning("PlayRoutine");
}

struct CoachingHostsTest : ::testing::Test {
    FreshProgress progress;
};

TEST_F(CoachingHostsTest, TheOpeningLineBringsUpRivetWhoseMouthMovesOnlyWhileHeHasTheWords) {
    LevelRun r(0, 0);
    ASSERT_TRUE(r.loaded);
    Hosts h(r.world);
    ASSERT_TRUE(h.ok()) << "the level has both peeking hosts";
    EXPECT_TRUE(h.allDown());
    ASSERT_TRUE(r.StartPlay());
    ASSERT_EQ(r.Lines(), (std::vector<std::string>{"Help1Combined"}));
    int heard = 0, openWhileHeard = 0, upWhileHeard = 0, openWhileSilent = 0, sprocketSeen = 0;
    bool wasSpeaking = false;
    for (int i = 0; i < 240; ++i) {
        r.bot.Frame();
        bool speaking = Heard(r, ScaffoldingLine::Help1Combined);
        heard += speaking;
        openWhileHeard += speaking && h.rivetMouth->frame() != 0;
        upWhileHeard += speaking && h.rivet->peek() > 0.95f;
        // The mouth follows the sound within a frame.
        openWhileSilent += !speaking && !wasSpeaking && h.rivetMouth->frame() != 0;
        wasSpeaking = speaking;
        sprocketSeen += h.sprocket->peek() > 0 || h.sprocketMouth->frame() != 0;
    }
    ASSERT_GT(heard, 30);
    EXPECT_GT(openWhileHeard, heard / 3) << "Rivet's mouth moves with the words";
    EXPECT_GT(upWhileHeard, heard * 2 / 3) << "Rivet is up while he talks";
    EXPECT_EQ(openWhileSilent, 0);
    EXPECT_EQ(sprocketSeen, 0) << "Sprocket has nothing to say";
    EXPECT_TRUE(h.allDown()) << "the line is over";
}

TEST_F(CoachingHostsTest, EachCoachingLineBringsUpTheHostWhoSaysIt) {
    LevelRun r(0, 0);
    Hosts h(r.world);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(r.StartPlay());
    for (ScaffoldingLine line : Scaffolding::PlayableLines()) {
        const std::string& name = Name(line);
        SCOPED_TRACE(name);
        ASSERT_TRUE(test::ShippedSpeakers().count(name)) << "lines.txt names its speaker";
        const bool rivetSpeaks = test::ShippedSpeakers().at(name) == "Rivet";
        PeekingHost* speaker = rivetSpeaks ? h.rivet : h.sprocket;
        PeekingHost* other = rivetSpeaks ? h.sprocket : h.rivet;
        AnimatedSprite* mouth = rivetSpeaks ? h.rivetMouth : h.sprocketMouth;
        r.scaffolding->PlayLine(line);
        int opened = 0;
        for (int i = 0; i < 60; ++i) {
            r.bot.Frame();
            opened += mouth->frame() != 0;
        }
        EXPECT_GT(speaker->peek(), 0.95f);
        EXPECT_EQ(other->peek(), 0);
        EXPECT_GT(opened, 5) << "its mouth moves";
    }
    r.scaffolding->StopPlaying();
    r.Seconds(0.5f);
    EXPECT_TRUE(h.allDown());
}

// What stops the opening line, half a second into it.
struct Stop {
    const char* name;
    void (*act)(LevelRun&);
    bool lineComesBack;  // a restart of a fresh level plays the opening line again
};

class CoachingHostsStopTest : public CoachingHostsTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(CoachingHostsStopTest, TheHostLeavesAndNothingIsLeftBehind) {
    const Stop s = GetParam();
    LevelRun r(0, 0);
    Hosts h(r.world);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(r.StartPlay());
    for (int i = 0; i < 120 && !Heard(r, ScaffoldingLine::Help1Combined); ++i) r.bot.Frame();
    ASSERT_TRUE(Heard(r, ScaffoldingLine::Help1Combined));
    r.Seconds(0.5f);
    ASSERT_GT(h.rivet->peek(), 0.95f);
    r.Mark();
    s.act(r);
    r.bot.Frame();
    EXPECT_EQ(h.rivetMouth->frame(), 0) << "the mouth closes at once";
    r.Seconds(0.5f);
    if (!s.lineComesBack) {
        EXPECT_TRUE(h.allDown()) << "down within half a second";
    }
    // Whatever plays next (the help slides' lines, nothing, or the opening line again), no host is left
    // up once it is over, and no host is up for a line it does not say.
    int wrongHostUp = 0, sinceOpening = 1000;
    for (int i = 0; i < 8 * 60; ++i) {
        r.bot.Frame();
        sinceOpening = Running(r, ScaffoldingLine::Help1Combined) ? 0 : sinceOpening + 1;
        // A host that has finished takes a few frames to drop.
        wrongHostUp += h.sprocket->peek() > 0 || (sinceOpening > 6 && h.rivet->peek() > 0.95f);
    }
    EXPECT_EQ(wrongHostUp, 0);
    EXPECT_TRUE(h.allDown());
    EXPECT_EQ(r.world.FindObjectsOfType<PeekingHost>().size(), 2u) << "no host was made twice";
    if (s.lineComesBack) {
        EXPECT_EQ(r.CountLines("Help1Combined"), 1) << "the opening line again, with its host";
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, CoachingHostsStopTest,
                         ::testing::Values(Stop{"Pause", [](LevelRun& r) { r.manager->PauseLevel(); }, false},
                                           Stop{"HelpWhoseSlidesSpeakWithoutAHost",
                                                [](LevelRun& r) { r.manager->ShowHelp(); }, false},
                                           Stop{"Completion", [](LevelRun& r) { r.manager->LevelComplete(); },
                                                false},
                                           Stop{"PauseThenRestart",
                                                [](LevelRun& r) {
                                                    r.manager->PauseLevel();
                                                    SendMessage(&r.manager->gameObject(), "RestartLevel");
                                                },
                                                true}),
                         test::CaseName());

// Where the host comes up it covers nothing the child touches or watches: the library, the picture card,
// the HUD, the nets where they start and the finished building on the stack.
struct Layout {
    const char* name;
    int level, subLevel;  // 0-based
    Vec2 screen;
};

class CoachingHostsLayoutTest : public CoachingHostsTest, public ::testing::WithParamInterface<Layout> {};

Rect2 Union(Rect2 a, Rect2 b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }
bool Overlap(Rect2 a, Rect2 b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// A sprite's rectangle on the screen, in pixels.
Rect2 ScreenRect(World& w, const SpriteBase& sprite) {
    Camera2D* cam = Camera2D::ForLayer(w, sprite.gameObject().layer());
    Rect2 b = sprite.bounds();
    const Transform& t = sprite.transform();
    Vec2 a = cam->WorldToScreen(t.TransformPoint({b.min.x, b.min.y, 0}));
    Vec2 c = cam->WorldToScreen(t.TransformPoint({b.max.x, b.max.y, 0}));
    return {glm::min(a, c), glm::max(a, c)};
}

// What the puzzle shows of its nets and shapes, each renderer's box as the folding camera sees it.
std::vector<std::pair<std::string, Rect2>> ShapesOnScreen(World& w, GameObject& puzzle) {
    Camera* cam = picking::FoldingCamera(w);
    std::vector<std::pair<std::string, Rect2>> out;
    if (!cam) return out;
    for (MeshRenderer* r : puzzle.GetComponentsInChildren<MeshRenderer>()) {
        const Mesh* m = r->mesh();
        if (!m || !r->isActiveAndEnabled() || r->gameObject().name() == "Ground") continue;  // the table
        Rect2 box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (int i = 0; i < 8; ++i) {
            Vec3 corner(i & 1 ? m->boundsMax.x : m->boundsMin.x, i & 2 ? m->boundsMax.y : m->boundsMin.y,
                        i & 4 ? m->boundsMax.z : m->boundsMin.z);
            Vec2 p(cam->WorldToScreenPoint(r->transform().TransformPoint(corner)));
            box = Union(box, {p, p});
        }
        out.push_back({r->gameObject().path(), box});
    }
    return out;
}

TEST_P(CoachingHostsLayoutTest, TheHostCoversNothingTheChildTouchesOrWatches) {
    const Layout c = GetParam();
    LevelRun r(c.level, c.subLevel, c.screen);
    Hosts h(r.world);
    ASSERT_TRUE(h.ok());
    ASSERT_TRUE(r.StartPlay());
    const std::string puzzleName = r.manager->levelName;
    auto check = [&](PeekingHost* host, const std::string& when) {
        SCOPED_TRACE(when);
        ASSERT_GT(host->peek(), 0.95f);
        Rect2 head = ScreenRect(r.world, *host->GetComponent<SpriteBase>());
        EXPECT_GE(head.min.x, 0);
        EXPECT_LE(head.max.x, c.screen.x);
        EXPECT_GE(head.min.y, 0) << "the whole head is in view";
        std::vector<std::pair<std::string, Rect2>> keepClear;
        for (const char* path : {"HUD/Pause Button", "HUD/Help Button", "HUD/Timer/Pill"})
            if (GameObject* g = r.world.Find(path))
                keepClear.push_back({path, ScreenRect(r.world, *g->GetComponent<SpriteBase>())});
        for (SpriteBase* s : r.world.FindObjectsOfType<SpriteBase>()) {
            const std::string path = s->gameObject().path();
            if (path.find("Library/Slot") != std::string::npos ||
                path.find("Preview Frame") != std::string::npos)
                keepClear.push_back({path, ScreenRect(r.world, *s)});
        }
        GameObject* puzzle = r.world.Find(puzzleName);
        ASSERT_TRUE(puzzle);
        for (auto& shape : ShapesOnScreen(r.world, *puzzle)) keepClear.push_back(shape);
        EXPECT_GT(keepClear.size(), 4u);
        for (auto& [what, rect] : keepClear) EXPECT_FALSE(Overlap(head, rect)) << "over " << what;
    };
    auto speak = [&](ScaffoldingLine line) {
        r.scaffolding->PlayLine(line);
        r.Seconds(0.7f);
        return test::ShippedSpeakers().at(Name(line)) == "Rivet" ? h.rivet : h.sprocket;
    };
    check(speak(ScaffoldingLine::DragUpTheSides), "with the nets where they start");

    r.scaffolding->StopPlaying();
    PuzzleSolver solver(r.world, r.bot);
    std::string failure;
    ASSERT_TRUE(solver.Solve(&failure)) << failure;
    // The level's own completion coaching is left out: only the layout is looked at.
    r.manager->StopAllRoutines();
    check(speak(ScaffoldingLine::SwipeTheGround), "with the puzzle done");
}

INSTANTIATE_TEST_SUITE_P(Screens, CoachingHostsLayoutTest,
                         ::testing::Values(Layout{"TallBuildingPhone720p", 7, 0, {1280, 720}},
                                           Layout{"TallBuildingWidePhone", 7, 0, {2400, 1080}},
                                           Layout{"TallBuildingTablet", 7, 0, {2048, 1536}},
                                           Layout{"FourNetsPhone720p", 6, 0, {1280, 720}},
                                           Layout{"FourNetsWidePhone", 6, 0, {2400, 1080}},
                                           Layout{"FourNetsTablet", 6, 0, {2048, 1536}},
                                           Layout{"OneNetWidePhone", 0, 0, {2400, 1080}},
                                           Layout{"OneNetTablet", 0, 0, {2048, 1536}}),
                         test::CaseName());

}  // namespace
}  // namespace nf
