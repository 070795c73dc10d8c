// A host who peeks in at a bottom corner while it says a line: up only while the line plays, its mouth
// moving only while the words are heard, and gone again however the line ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/core/SceneFile.h"
#include "common/sprite/Camera2D.h"
#include "support/CaseName.h"
#include "voice/PeekingHost.h"
#include "voice/VoiceTestSupport.h"
#include "voice/VoiceoverSettings.h"

namespace nf {
namespace {

using test::Clip;
using test::kStep;
using test::RunSeconds;

// Wide open from a fifth of the clip, teeth from half way, closed for the last tenth.
constexpr const char* kRow = "0,0.0,4,0.2,8,0.5,0,0.9";

struct PeekingHostTest : ::testing::Test {
    World w;
    test::LogCapture logs;
    Camera2D* cam = nullptr;

    void SetUp() override {
        w.scenes().CreateScene("test");
        // The screen has the camera's native size here, and the camera stands at half of it on
        // both axes. The screen tests change the size afterwards.
        w.setScreenSize({1280, 720});
        GameObject* camera = w.CreateObject("UI Camera");
        camera->setLayer(5);
        camera->transform().setPosition({640, 360, -10});
        cam = camera->AddComponent<Camera2D>();
        cam->nativeResolution = {1280, 720};
        cam->fit = Camera2DFit::Height;
    }

    struct Peeker {
        test::Host host;
        PeekingHost* peeking = nullptr;
        float peek() const { return peeking->peek(); }
    };
    // Builds a host with its head sprite and scale in place before the PeekingHost is added, and
    // hands it the fixture's camera. The scale 0.62 is repeated in the screen test's expected
    // rectangles, so the two must change together.
    Peeker MakePeeker(const std::string& name) {
        Peeker p{test::MakeHost(w, name)};
        p.host.object->setLayer(5);
        auto* head = p.host.object->AddComponent<Sprite>();
        head->SetSprite(LoadAsset<SpriteCollection>("hosts"), "rivet-head");
        p.host.object->transform().setLocalScale({0.62f, 0.62f, 1});
        p.peeking = p.host.object->AddComponent<PeekingHost>();
        p.peeking->cam = cam;
        return p;
    }
    // Makes a line that stays silent until PlayVO is called. The clip is heard only after
    // startDelay, so with the default a 1.5 s clip ends about 1.75 s after PlayVO.
    VoiceoverSequence* MakeLine(const std::string& name, float seconds, float startDelay = 0.25f) {
        GameObject* o = w.CreateObject(name);
        o->AddComponent<AudioSource>();
        auto* seq = o->AddComponent<VoiceoverSequence>();
        seq->playAutomatically = false;
        seq->startDelay = startDelay;
        seq->clips = {Clip("voice/" + name, seconds)};
        return seq;
    }
    // A two-second line that the host has been saying for a second, so it is well up and talking.
    VoiceoverSequence* SpeakForASecond(Peeker& p) {
        VoiceoverSequence* line = MakeLine("DragUpTheSides", 2.0);
        line->PlayVO();
        p.peeking->Speak(*line, kRow);
        // After the 0.25 s delay the clip is about 0.75 s in, 0.375 of its length. That lies
        // between 0.2 and 0.5 in kRow, so the mouth is wide open when a test takes over.
        RunSeconds(w, 1.0);
        return line;
    }
    // False during the start delay too, since it asks the audio source and not the sequence.
    static bool Playing(VoiceoverSequence* seq) { return seq->GetComponent<AudioSource>()->isPlaying(); }
};

// How a line comes to an end, and when (seconds after it was started).
struct Ending {
    const char* name;
    enum { ByItself, StopVO, Leave } how;
    // Counted from PlayVO, so the start delay is included. ByItself never reads it.
    double at;
};

// Adds the parameter to the shared fixture in a class of its own, so the plain tests can go on
// using PeekingHostTest without one.
class PeekingHostEndingTest : public PeekingHostTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(PeekingHostEndingTest, UpWhileTheLinePlaysMouthOnlyWhileHeardThenGone) {
    const Ending e = GetParam();
    Peeker rivet = MakePeeker("Rivet");
    VoiceoverSequence* line = MakeLine("DragUpTheSides", 1.5);
    w.Frame(kStep);
    EXPECT_EQ(rivet.peek(), 0) << "out of sight before any line";

    line->PlayVO();
    rivet.peeking->Speak(*line, kRow);
    int openWhileSilent = 0, framesHeard = 0, openWhileHeard = 0, upWhileHeard = 0;
    double t = 0;
    bool ended = false;
    // Four seconds leave the longest case, 0.25 s of delay and 1.5 s of clip, ample time for the
    // host to go down.
    for (; t < 4.0; t += kStep) {
        // The line is ended before the frame is stepped, so that same frame is already held to the
        // closed mouth.
        if (!ended && t >= e.at && e.how != Ending::ByItself) {
            if (e.how == Ending::StopVO) line->StopVO();
            if (e.how == Ending::Leave) rivet.peeking->Leave();
            ended = true;
        }
        w.Frame(kStep);
        // Both conditions are needed. Once a host told to leave has stopped speaking, its mouth
        // must be closed even if the clip is still playing.
        bool heard = Playing(line) && rivet.peeking->speaking();
        if (heard) {
            ++framesHeard;
            openWhileHeard += rivet.host.frame() != 0;
            upWhileHeard += rivet.peek() > 0.95f;
        } else {
            openWhileSilent += rivet.host.frame() != 0;
        }
    }
    EXPECT_EQ(openWhileSilent, 0) << "the mouth is closed whenever the words are not heard";
    if (e.at > 1.0) {
        EXPECT_GT(openWhileHeard, framesHeard / 2) << "the mouth moves with the words";
        EXPECT_GT(upWhileHeard, framesHeard * 3 / 4) << "the host is up while it talks";
    }
    EXPECT_FALSE(rivet.peeking->speaking());
    EXPECT_EQ(rivet.peek(), 0) << "out of sight again";
    EXPECT_EQ(rivet.host.frame(), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, PeekingHostEndingTest,
                         ::testing::Values(Ending{"ByItself", Ending::ByItself, 0},
                                           Ending{"StoppedMidClip", Ending::StopVO, 1.0},
                                           Ending{"StoppedInTheStartDelay", Ending::StopVO, 0.1},
                                           Ending{"ToldToLeaveMidClip", Ending::Leave, 1.0}),
                         test::CaseName());

TEST_F(PeekingHostTest, TheHeadIsDownWithinHalfASecondOfAStop) {
    Peeker rivet = MakePeeker("Rivet");
    VoiceoverSequence* line = SpeakForASecond(rivet);
    // Makes sure the host really came up. One that never rose would pass the checks below.
    ASSERT_GT(rivet.peek(), 0.95f);
    line->StopVO();
    w.Frame(kStep);
    EXPECT_EQ(rivet.host.frame(), 0) << "the mouth closes on the next frame";
    RunSeconds(w, 0.5);
    // Compared with exactly zero: the way down has to finish, not merely come close.
    EXPECT_EQ(rivet.peek(), 0);
}

TEST_F(PeekingHostTest, ALineThatGoesAwayTakesTheHostDownWithIt) {
    Peeker rivet = MakePeeker("Rivet");
    VoiceoverSequence* line = SpeakForASecond(rivet);
    ASSERT_GT(rivet.peek(), 0.95f);
    // Speak was given the line by reference, and now its object goes away in mid-clip. The host
    // has to notice this by itself, as neither StopVO nor Leave is called. The line pointer must
    // not be used after this.
    w.Destroy(&line->gameObject());
    RunSeconds(w, 0.5);
    EXPECT_FALSE(rivet.peeking->speaking());
    EXPECT_EQ(rivet.peek(), 0);
    EXPECT_EQ(rivet.host.frame(), 0);
}

TEST_F(PeekingHostTest, ALineWithoutARowKeepsTheMouthClosedButStillComesAndGoes) {
    Peeker rivet = MakePeeker("Rivet");
    VoiceoverSequence* line = MakeLine("NotTimed", 1.5);
    line->PlayVO();
    rivet.peeking->Speak(*line, "");
    float highest = 0;
    int open = 0;
    for (int i = 0; i < 240; ++i) {
        w.Frame(kStep);
        // The highest point is kept because the host has come and gone again by the end of the
        // loop.
        highest = std::max(highest, rivet.peek());
        open += rivet.host.frame() != 0;
    }
    EXPECT_GT(highest, 0.95f);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(rivet.peek(), 0);
    // An empty row is a valid way to say that a line has no mouth timing, so it must not be logged
    // as a malformed one.
    EXPECT_FALSE(logs.Contains("not numbers"));
}

TEST_F(PeekingHostTest, AHostWaitsForTheOtherToGoDownInTheSameCorner) {
    // Neither host is given a corner, so both use the default one and would overlap if up
    // together.
    Peeker rivet = MakePeeker("Rivet");
    Peeker sprocket = MakePeeker("Sprocket");
    VoiceoverSequence* first = MakeLine("First", 2.0);
    VoiceoverSequence* second = MakeLine("Second", 1.0);
    first->PlayVO();
    rivet.peeking->Speak(*first, kRow);
    RunSeconds(w, 1.0);
    ASSERT_GT(rivet.peek(), 0.95f);
    // The coach stops one line and starts the next in the same frame.
    first->StopVO();
    rivet.peeking->Leave();
    second->PlayVO();
    // Asked for while the first head is still up, so the second host has to hold back its rise and
    // yet not lose the request.
    sprocket.peeking->Speak(*second, kRow);
    int bothUp = 0;
    float sprocketHighest = 0;
    for (int i = 0; i < 120; ++i) {
        w.Frame(kStep);
        // Up to 0.02 of the way is let pass as out of sight, so the last sliver of one head may
        // meet the first of the other.
        bothUp += rivet.peek() > 0.02f && sprocket.peek() > 0.02f;
        sprocketHighest = std::max(sprocketHighest, sprocket.peek());
    }
    EXPECT_EQ(bothUp, 0) << "never two heads on top of each other";
    EXPECT_GT(sprocketHighest, 0.95f) << "the second host still comes up";
}

TEST_F(PeekingHostTest, ALongStartDelayKeepsTheHostDownUntilJustBeforeTheWords) {
    Peeker rivet = MakePeeker("Rivet");
    VoiceoverSequence* line = MakeLine("Slow", 1.0, 2.0f);
    line->PlayVO();
    rivet.peeking->Speak(*line, kRow);
    // Still half a second before the words, which begin at 2.0 s. At 2.2 s, below, the clip is 0.2
    // s in and the host must be more than half up.
    RunSeconds(w, 1.5);
    EXPECT_EQ(rivet.peek(), 0);
    RunSeconds(w, 0.7);
    EXPECT_GT(rivet.peek(), 0.5f);
}

// Outside the level nobody tells a host when to speak: it watches the lines it is given.
TEST_F(PeekingHostTest, AHostComesUpWheneverOneOfItsListedLinesPlays) {
    // The asset path and the clip's own name differ on purpose. The scene loads the clip by its
    // path, but the mouth row is looked up by the clip's name, so Rivet's row for PickOne is
    // found.
    AddAsset<AudioClip>("voice/TestPickOne", Clip("voice/Rivet_PickOne", 1.0));
    auto report = InstantiateJson(w, nlohmann::json::parse(R"([
      { "prefab": "Rivet", "name": "Rivet", "components": [ { "type": "PeekingHost", "lines": ["Pick One"] } ] },
      { "name": "Pick One", "components": [ { "type": "AudioSource" },
          { "type": "VoiceoverSequence", "playAutomatically": false, "startDelay": 0.5,
            "clips": ["voice/TestPickOne"] } ] }
    ])"),
                                  nullptr, "peek-test.json");
    // The first error is read only when the check fails, so an empty list is never indexed.
    ASSERT_TRUE(report.errors.empty()) << report.errors[0];
    auto* host = w.Find("Rivet")->GetComponent<PeekingHost>();
    auto* mouth = w.Find("Rivet/Mouth")->GetComponent<AnimatedSprite>();
    auto* line = w.Find("Pick One")->GetComponent<VoiceoverSequence>();
    w.Frame(kStep);
    EXPECT_EQ(host->peek(), 0);
    // The second round shows that the host goes on watching after a line has ended and comes up
    // again when it is replayed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SendMessage(&line->gameObject(), "PlayVO");
        int open = 0, openWhileSilent = 0;
        float highest = 0;
        bool was = false;
        for (int i = 0; i < 150; ++i) {
            w.Frame(kStep);
            const bool heard = Playing(line);
            open += heard && mouth->frame() != 0;
            // The host follows the line by watching it, so it may close its mouth one frame late.
            // If the clip is last heard in frame 80, an open mouth in frame 81 is excused because
            // was is still true, but one in frame 82 counts.
            openWhileSilent += !heard && !was && mouth->frame() != 0;
            was = heard;
            highest = std::max(highest, host->peek());
        }
        EXPECT_GT(highest, 0.95f);
        EXPECT_GT(open, 10) << "Rivet's own row for the line moves the mouth";
        EXPECT_EQ(openWhileSilent, 0);
        RunSeconds(w, 1.0);
        EXPECT_EQ(host->peek(), 0) << "down once the line is over";
    }
    // Sent away while the line still plays, the host stays down until it is played again.
    SendMessage(&line->gameObject(), "PlayVO");
    // The clip starts at 0.5 s and ends at 1.5 s. Leave is sent at 0.8 s and the last check falls
    // at 1.3 s, with the line still playing, so it is Leave that brings the host down and not the
    // end of the line.
    RunSeconds(w, 0.8);
    ASSERT_GT(host->peek(), 0.5f);
    SendMessage(&host->gameObject(), "Leave");
    RunSeconds(w, 0.5);
    EXPECT_EQ(host->peek(), 0);
}

// Expected rows are read from VoiceoverSettings, so retiming a line does not break the test. The
// PickOne row is taken by its position, 17, so reordering that table would. A clip with no row and
// a clip with an empty one both give an empty string.
TEST(PeekingHostRowsTest, ARowIsFoundByTheClipsName) {
    struct Case {
        const char* name;
        const char* clip;
        std::string row;
    } cases[] = {
        {"a VoiceoverLine", "voice/Rivet_PickOne", VoiceoverSettings::pairsStrings()[17]},
        {"a coaching line", "voice/DragUpTheSides",
         std::string(VoiceoverSettings::FindCoachingRow("DragUpTheSides")->row)},
        {"without its folder", "SwipeTheGround",
         std::string(VoiceoverSettings::FindCoachingRow("SwipeTheGround")->row)},
        {"an empty VoiceoverLine row", "voice/Rivet_TwoStars", ""},
        {"music", "music/title", ""},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PeekingHost::RowForClip(c.clip), c.row) << c.name;
}

// The shown head is fully on screen in its corner, and fully off it when hidden, whatever the screen, and
// whatever share of its size it is told to take (a puzzle whose nets reach into its corner makes it
// smaller there).
struct Screen {
    const char* name;
    Vec2 size;
    Anchor corner;
    // Cases that leave this out run at full size.
    float share = 1;
};

class PeekingHostScreenTest : public PeekingHostTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(PeekingHostScreenTest, InItsCornerWhenUpAndOutOfSightWhenDown) {
    const Screen s = GetParam();
    w.setScreenSize(s.size);
    Peeker rivet = MakePeeker("Rivet");
    rivet.peeking->corner = s.corner;
    VoiceoverSequence* line = MakeLine("Line", 2.0);
    // Works out the head's rectangle from its position and the expected scale, leaving out any
    // rotation. At a share of 0.7 the scale is 0.62 * 0.7 = 0.434.
    auto headRect = [&] {
        Rect2 b = rivet.host.object->GetComponent<Sprite>()->bounds();
        Vec3 p = rivet.host.object->transform().position();
        return Rect2{Vec2(p) + b.min * 0.62f * s.share, Vec2(p) + b.max * 0.62f * s.share};
    };
    w.Frame(kStep);
    rivet.peeking->FitInto(s.share);
    // Checked without another frame, so FitInto has to apply the new scale at once.
    EXPECT_NEAR(rivet.host.object->transform().localScale().x, 0.62f * s.share, 1e-4f);
    Rect2 view = cam->VisibleRect();
    EXPECT_LT(headRect().max.y, view.min.y) << "hidden below the screen";
    line->PlayVO();
    rivet.peeking->Speak(*line, kRow);
    // What the head covers on the screen as it comes up, pops past its place and sways: all of it inside
    // the box the host says it peeks into, and that box not much bigger.
    const Rect2 said = rivet.peeking->PeekOnScreen(s.share);
    // Starts inside out, with a huge minimum and a tiny maximum, so the first visible corner sets
    // both.
    Rect2 seen{Vec2(1e9f), Vec2(-1e9f)};
    const Rect2 b = rivet.host.object->GetComponent<Sprite>()->bounds();
    for (double t = 0; t < 1.0; t += kStep) {
        w.Frame(kStep);
        // All four corners are followed, since a swaying head is tilted and any of them may reach
        // furthest. TransformPoint takes in the rotation that headRect leaves out.
        for (Vec2 k : {b.min, b.max, Vec2(b.min.x, b.max.y), Vec2(b.max.x, b.min.y)}) {
            const Vec2 p = cam->WorldToScreen(rivet.host.object->transform().TransformPoint(Vec3(k, 0)));
            if (p.y < 0) continue;  // below the screen
            seen.min = glm::min(seen.min, p);
            seen.max = glm::max(seen.max, p);
        }
    }
    // A tenth of the seen height, used for the width as well. If 200 pixels of the head were seen,
    // the box could be at most 220 high. The half pixels below only absorb rounding.
    const float slack = 0.1f * seen.size().y;
    EXPECT_LE(said.min.x, seen.min.x + 0.5f);
    EXPECT_LE(said.min.y, seen.min.y + 0.5f);
    EXPECT_GE(said.max.x, seen.max.x - 0.5f);
    EXPECT_GE(said.max.y, seen.max.y - 0.5f) << "the top of the pop";
    EXPECT_LT(said.size().x, seen.size().x + slack);
    EXPECT_LT(said.size().y, seen.size().y + slack);
    Rect2 head = headRect();
    EXPECT_GE(head.min.y, view.min.y);
    EXPECT_GE(head.min.x, view.min.x);
    EXPECT_LE(head.max.x, view.max.x);
    // On a view 720 units high, the top of the head stays less than 216 above the lower edge.
    EXPECT_LT(head.max.y, view.min.y + 0.3f * view.size().y) << "small: in the bottom of the screen";
    // The middle of the head must lie in the outer fifth of the view on its corner's side, within
    // 256 units of the edge if the view is 1280 wide.
    const float centre = 0.5f * (head.min.x + head.max.x);
    if (s.corner == Anchor::LowerRight)
        EXPECT_GT(centre, view.max.x - 0.2f * view.size().x);
    else
        EXPECT_LT(centre, view.min.x + 0.2f * view.size().x);
    // Smaller, it keeps its margins in proportion: further into its corner, not adrift beside it.
    const float side = s.corner == Anchor::LowerRight ? view.max.x - head.max.x : head.min.x - view.min.x;
    // At a share of 0.7 a margin of 20 would shrink to 14. The rise is measured the same way, from
    // the bottom of the view to the lower edge of the head.
    EXPECT_NEAR(side, rivet.peeking->sideMargin * s.share, 0.5f);
    EXPECT_NEAR(head.min.y - view.min.y, rivet.peeking->rise * s.share, 0.5f);
}

// Covers 16:9, 20:9 and 4:3 screens, since the corner moves with the width of the view. Both
// corners are tried at full and at reduced size.
INSTANTIATE_TEST_SUITE_P(
    Screens, PeekingHostScreenTest,
    ::testing::Values(Screen{"Phone720p", {1280, 720}, Anchor::LowerRight},
                      Screen{"WidePhone", {2400, 1080}, Anchor::LowerRight},
                      Screen{"Tablet", {2048, 1536}, Anchor::LowerRight},
                      Screen{"TabletLeftCorner", {2048, 1536}, Anchor::LowerLeft},
                      Screen{"TabletMadeSmaller", {2048, 1536}, Anchor::LowerRight, 0.7f},
                      Screen{"OldTabletMadeSmallerOnTheLeft", {1024, 768}, Anchor::LowerLeft, 0.65f}),
    test::CaseName());

}  // namespace
}  // namespace nf
