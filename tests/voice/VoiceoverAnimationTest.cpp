/*
 * Checks how timing rows become mouth frames: the lookup at a fraction of the clip, hosts playing
 * lines in a world stepped at 1/60 s, the text format of the table, and the separate
 * TimedAnimation. Playing a line loads its row into keys and times, and the mouth then follows the
 * position of the host's audio source as frames are stepped. A new host is given one frame before
 * its first line, so that its mouth is found.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

#include "common/render/Mesh.h"
#include "common/sprite/Gui.h"
#include "voice/TimedAnimation.h"
#include "voice/VoiceTestSupport.h"
#include "voice/VoiceoverSettings.h"

namespace nf {
namespace {

using test::Clip;
using test::Host;
using test::kStep;
using test::MakeHost;
using test::RunSeconds;

// Rivet_OneStar's row: 0 until 0.1, 8 until 0.25, 5 until 0.45, 4 until 0.7, 2 until 0.9, then 0.
const std::vector<float> kOneStarTimes = {0.05f, 0.1f, 0.25f, 0.45f, 0.7f, 0.9f};
// Paired by index with the times above: key 8 belongs to 0.1 and shows once that fraction is
// passed, so both lists must keep the same length and order.
const std::vector<int> kOneStarKeys = {0, 8, 5, 4, 2, 0};

TEST(VoiceoverAnimationFrames, EachPairTakesOverOnceItsTimeIsPassed) {
    // Boundaries are tried from both sides because a time counts as passed only when exceeded: 0.1
    // still gives 0, while 0.1001 gives 8. After 0.9 the last key holds to the end.
    struct Case {
        float p;
        int frame;
    } cases[] = {{0.0f, 0},  {0.04f, 0}, {0.1f, 0},  {0.1001f, 8}, {0.25f, 8},  {0.2501f, 5}, {0.45f, 5},
                 {0.46f, 4}, {0.7f, 4},  {0.71f, 2}, {0.9f, 2},    {0.901f, 0}, {1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VoiceoverAnimation::FrameAt(kOneStarTimes, kOneStarKeys, c.p), c.frame) << "p = " << c.p;
    // The first pair's key holds from the very start, whatever its own time.
    EXPECT_EQ(VoiceoverAnimation::FrameAt({0.5f, 0.6f}, {3, 7}, 0.0f), 3);
    EXPECT_EQ(VoiceoverAnimation::FrameAt({}, {}, 0.5f), 0);
}

struct VoiceoverAnimationTest : ::testing::Test {
    World w;
    test::LogCapture logs;
    Host rivet;
    void SetUp() override {
        w.scenes().CreateScene("test");
        rivet = MakeHost(w, "Rivet");
        w.Frame(kStep);  // Start finds the mouth
    }
    // The mouth frame after playing until `seconds` into the clip (counted from the PlayAndAnimate call).
    int FrameAfter(double seconds) {
        while (rivet.source->time() < seconds - 1e-4 && rivet.source->isPlaying()) w.Frame(kStep);
        // Time only moves forward here, so successive calls need rising targets; one already
        // reached returns the current frame at once. The small tolerance absorbs rounding in the
        // summed steps, and a source that stops ends the loop instead of hanging it.
        return rivet.frame();
    }
};

TEST_F(VoiceoverAnimationTest, TheMouthFollowsTheRowOverATwoSecondClip) {
    ASSERT_EQ(rivet.animation->animatedSprite.get(), rivet.mouth) << "found among the children";
    rivet.animation->PlayAndAnimate(Clip("one-star", 2.0), VoiceoverLine::Rivet_OneStar);
    EXPECT_TRUE(rivet.heard());
    EXPECT_EQ(rivet.animation->keys, kOneStarKeys);
    EXPECT_EQ(rivet.animation->times, kOneStarTimes);
    // Fractions are seconds divided by 2: 0.5 s is 0.25, where 8 still holds, and 0.52 s is 0.26,
    // where 5 has taken over. The steps share one playback, so they must stay in rising order.
    struct Step {
        double at;
        int frame;
    } steps[] = {{0.1, 0},  {0.2, 0},  {0.22, 8}, {0.5, 8}, {0.52, 5},
                 {0.92, 4}, {1.42, 2}, {1.82, 0}, {1.98, 0}};
    for (const Step& s : steps) EXPECT_EQ(FrameAfter(s.at), s.frame) << "at " << s.at << " s";
    RunSeconds(w, 0.2);
    EXPECT_FALSE(rivet.source->isPlaying());
    EXPECT_EQ(rivet.frame(), 0) << "a finished clip leaves the mouth closed";
}

TEST_F(VoiceoverAnimationTest, StoppingInMidClipClosesTheMouthOnTheNextFrame) {
    rivet.animation->PlayAndAnimate(Clip("one-star", 2.0), VoiceoverLine::Rivet_OneStar);
    // 0.6 s of 2 s is 0.3, inside the stretch of 5, so the mouth is open before the stop and
    // closing it is a real change.
    ASSERT_EQ(FrameAfter(0.6), 5);
    rivet.animation->StopAnimation();
    w.Frame(kStep);
    EXPECT_EQ(rivet.frame(), 0);
    EXPECT_FALSE(rivet.source->isPlaying());
}

TEST_F(VoiceoverAnimationTest, MutedHostMovesItsMouthWithoutBeingHeard) {
    Host sprocket = MakeHost(w, "Sprocket");
    w.Frame(kStep);
    auto clip = Clip("together", 2.0);
    rivet.animation->PlayAndAnimate(clip, VoiceoverLine::Rivet_OneStar);
    sprocket.animation->MuteAndAnimate(clip, VoiceoverLine::Sprocket_YouDidIt);
    EXPECT_TRUE(rivet.heard());
    EXPECT_TRUE(sprocket.source->isPlaying());
    EXPECT_TRUE(sprocket.source->mute);
    // Sprocket's own row: frame 8 between 0.078 and 0.118 of the clip, where Rivet still shows 0.
    EXPECT_EQ(FrameAfter(0.2), 0);
    // Both sources started together, so stepping until Rivet's reaches 0.2 s puts Sprocket's at
    // the same fraction, 0.1.
    EXPECT_EQ(sprocket.frame(), 8);
    // A later PlayAndAnimate on the muted host is heard again.
    sprocket.animation->PlayAndAnimate(clip, VoiceoverLine::Sprocket_YouDidIt);
    EXPECT_TRUE(sprocket.heard());
}

TEST_F(VoiceoverAnimationTest, EmptyRowsAndMissingMouthsOnlyPlayTheClip) {
    rivet.animation->PlayAndAnimate(Clip("two-stars", 1.0), VoiceoverLine::Rivet_TwoStars);
    EXPECT_TRUE(rivet.animation->loaded);
    EXPECT_TRUE(rivet.animation->keys.empty());
    // 50 frames are about 0.83 s, so the one-second clip is still playing when heard() is checked
    // below.
    for (int i = 0; i < 50; ++i) {
        w.Frame(kStep);
        ASSERT_EQ(rivet.frame(), 0);
    }
    EXPECT_TRUE(rivet.heard());

    GameObject* head = w.CreateObject("Headless");
    auto* source = head->AddComponent<AudioSource>();
    auto* mouthless = head->AddComponent<VoiceoverAnimation>();
    w.Frame(kStep);
    mouthless->PlayAndAnimate(Clip("x", 1.0), VoiceoverLine::Rivet_OneStar);
    RunSeconds(w, 0.5);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(VoiceoverAnimationTest, BeforeItsFirstLineTheMouthKeepsTheSceneFrame) {
    rivet.mouth->SetFrame(4);
    RunSeconds(w, 0.2);
    EXPECT_EQ(rivet.frame(), 4);
    EXPECT_FALSE(rivet.animation->loaded);
    // A line out of the table is logged; the mouth stays closed while the clip plays.
    rivet.animation->PlayAndAnimate(Clip("x", 1.0), static_cast<VoiceoverLine>(99));
    w.Frame(kStep);
    EXPECT_EQ(rivet.frame(), 0);
    EXPECT_TRUE(logs.Contains("no timing row 99"));
}

// The shape of every row of the table: pairs of a mouth frame 0-9 and a start fraction, the fractions
// strictly increasing in [0, 1), the first frame closed; empty rows are the three star lines' and Blank.
TEST(VoiceoverSettingsTest, EveryRowKeepsTheFormat) {
    const auto& rows = VoiceoverSettings::pairsStrings();
    // Rows are indexed by the value of VoiceoverLine. The size is asserted because the fixed
    // indexes below would otherwise read out of range.
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(rows[3], "0,0.05,8,0.1,5,0.25,4,0.45,2,0.7,0,0.9");
    EXPECT_EQ(rows[17], "0,0.043,3,0.261,1,0.348,8,0.435,4,0.522,1,0.609,0,0.783");
    EXPECT_EQ(rows[8], "0,0.02,1,0.059,8,0.078,0,0.118,1,0.196,2,0.392,1,0.431,3,0.529,1,0.745");
    for (int i : {0, 4, 5}) EXPECT_EQ(rows[std::size_t(i)], "") << Name(VoiceoverLine(i));
    for (int i = 0; i < 29; ++i) {
        const std::string& row = rows[std::size_t(i)];
        SCOPED_TRACE(Name(VoiceoverLine(i)) + ": " + row);
        if (row.empty()) {
            EXPECT_EQ(VoiceoverSettings::kPairCounts[std::size_t(i)], 0);
            continue;
        }
        std::vector<std::string> parts;
        std::stringstream ss(row);
        for (std::string part; std::getline(ss, part, ',');) parts.push_back(part);
        // Asserted, since the loop below reads the part after each key. Row 3 splits into 12
        // parts, which makes 6 pairs.
        ASSERT_EQ(parts.size() % 2, 0u);
        EXPECT_EQ(int(parts.size() / 2), VoiceoverSettings::kPairCounts[std::size_t(i)]);
        float previous = -1;
        for (std::size_t p = 0; p < parts.size(); p += 2) {
            int key = -1;
            auto [kEnd, kErr] = std::from_chars(parts[p].data(), parts[p].data() + parts[p].size(), key);
            // The whole part must be consumed: for 8x the parser succeeds with 8 but stops at the
            // x, and only the end pointer shows it.
            ASSERT_TRUE(kErr == std::errc() && kEnd == parts[p].data() + parts[p].size()) << parts[p];
            EXPECT_TRUE(key >= 0 && key <= 9) << key;
            if (p == 0) {
                EXPECT_EQ(key, 0) << "every row starts with the closed mouth";
            }
            const std::string& t = parts[p + 1];
            EXPECT_NE(t.find('.'), std::string::npos) << t << " is written with a point";
            EXPECT_EQ(t.find_first_of("eE"), std::string::npos) << t << " has no exponent";
            float time = -1;
            auto [tEnd, tErr] =
                std::from_chars(t.data(), t.data() + t.size(), time, std::chars_format::fixed);
            ASSERT_TRUE(tErr == std::errc() && tEnd == t.data() + t.size()) << t;
            EXPECT_GE(time, 0.0f);
            EXPECT_LT(time, 1.0f);
            EXPECT_GT(time, previous) << "times strictly increase";
            previous = time;
        }
    }
}

// Literal numbers catch a row and its count being changed together, which the comparison in the
// test above would accept.
TEST(VoiceoverSettingsTest, PairCountsAreTheTablesOwn) {
    // Spot checks of the counts each row must have.
    EXPECT_EQ(VoiceoverSettings::kPairCounts[1], 35);
    EXPECT_EQ(VoiceoverSettings::kPairCounts[13], 60);
    EXPECT_EQ(VoiceoverSettings::kPairCounts[23], 42);
    EXPECT_EQ(VoiceoverSettings::kPairCounts[28], 21);
}

TEST(TimedAnimationTest, FollowsItsSourceAndWrapsAfterTheLastPair) {
    World w;
    w.scenes().CreateScene("test");
    GameObject* g = w.CreateObject("Face");
    auto* picture = g->AddComponent<GuiTexture>();
    auto* anim = g->AddComponent<TimedAnimation>();
    auto* source = g->AddComponent<AudioSource>();
    for (int i = 0; i < 10; ++i) {
        auto t = std::make_shared<Texture>();
        t->name = "mouth" + std::to_string(i);
        anim->keyFrames.push_back(t);
    }
    w.Frame(kStep);
    ASSERT_EQ(anim->times.size(), 22u);
    // A second frame shows that the component, although its times are filled in, leaves the
    // picture alone until PlayWithAudio is called.
    w.Frame(kStep);
    EXPECT_EQ(picture->texture, nullptr) << "nothing happens before it is handed a source";
    // The 5 s clip outlasts the 3.8 s checked below, so the return to key frame 0 comes from the
    // end of the table and not of the clip.
    source->clip = Clip("long", 5.0);
    source->Play();
    anim->PlayWithAudio(source);
    while (source->time() < 0.1f) w.Frame(kStep);
    // One more frame makes sure that the animation has updated with the source already past the
    // mark.
    w.Frame(kStep);
    ASSERT_NE(picture->texture, nullptr);
    EXPECT_EQ(picture->texture->name, "mouth8") << "the key of the first pair not yet passed";
    while (source->time() < 3.8f) w.Frame(kStep);
    w.Frame(kStep);
    EXPECT_EQ(anim->index, 0);
    EXPECT_EQ(picture->texture->name, "mouth0");
}

}  // namespace
}  // namespace nf
