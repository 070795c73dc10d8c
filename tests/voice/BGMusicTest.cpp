/*
 * Drives the background music player through scene changes, track requests, fades and muting, and
 * checks what its audio source plays and how loudly. The fixture loads a title scene that holds
 * the player, then swaps in small scenes that look it up and ask for their track. A requested
 * track change takes about two seconds of simulated time, so the tests step the world by set
 * amounts and sample clip, volume and position on the way. The mute flag is static in GameData, so
 * the fixture resets it around every test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/core/SceneFile.h"
#include "common/sprite/Button.h"
#include "common/tween/Tween.h"
#include "progress/GameData.h"
#include "voice/BGMusic.h"
#include "voice/MuteButton.h"
#include "voice/VoiceTestSupport.h"

namespace nf {
namespace {

using test::Clip;
using test::kStep;
using test::RunSeconds;
using test::RunUntil;

// A sixtieth of a second plus a little for rounding. Twice this, about 0.0335 s, is the tolerance
// on when a new track starts.
constexpr double kFrame = 1.0 / 60.0 + 1e-4;

// The title scene holds the player; the other screens only ask it for their track. Each scene is built
// from the same JSON a scene file would hold.
struct BGMusicTest : ::testing::Test {
    World w;
    test::LogCapture logs;

    void SetUp() override {
        GameData::ResetForNewProcess();
        // The assets go by paths such as "music/test-title", while the clips themselves carry the
        // short names that playing() returns. At 30 seconds they outlast the listening time of
        // every test here.
        for (const char* name : {"title", "select", "level0", "level1", "level2"})
            AddAsset<AudioClip>(std::string("music/test-") + name, Clip(name, 30.0));
        Register("title", R"([
          { "name": "BGMusic", "components": [
              { "type": "AudioSource", "volume": 0.8 },
              { "type": "BGMusic", "titleMusic": "music/test-title", "levelSelectMusic": "music/test-select",
                "levelMusic": ["music/test-level0", "music/test-level1", "music/test-level2"] } ] } ])");
        Register("levelSelect", R"([
          { "name": "Mute", "components": [ { "type": "Button" }, { "type": "MuteButton", "button": "Mute" } ],
            "children": [ { "name": "muteSlash" } ] } ])");
        Register("level", R"([ { "name": "LevelManager" } ])");
        ASSERT_TRUE(w.scenes().LoadSceneNow("title"));
        w.Frame(kStep);
    }
    void TearDown() override { GameData::ResetForNewProcess(); }
    void Register(const std::string& name, std::string json) {
        // The builder runs later, at every load of the scene, so it holds its own copies of the
        // text and the name. References to the parameters would dangle by then.
        w.scenes().RegisterBuilder(name, [json, name](World& world, Scene&) {
            return InstantiateJson(world, nlohmann::json::parse(json), nullptr, name + ".json").ok();
        });
    }
    void Load(const std::string& scene) {
        ASSERT_TRUE(w.scenes().LoadScene(scene));
        // Callers look for the new scene's objects straight after Load, so the load has to be
        // carried through by this frame.
        w.Frame(kStep);
    }
    BGMusic* music() { return BGMusic::Find(w); }
    AudioSource* source() { return music()->audioSource(); }
    std::string playing() { return source()->isPlaying() ? source()->clip->name : "(silence)"; }
};

TEST_F(BGMusicTest, TheTitleTrackStartsAtOnceAndTheSourceLoops) {
    ASSERT_NE(music(), nullptr);
    EXPECT_TRUE(BGMusic::created);
    EXPECT_EQ(playing(), "title");
    EXPECT_TRUE(source()->loop);
    EXPECT_FLOAT_EQ(music()->originalVolume, 0.8f);
    EXPECT_FLOAT_EQ(source()->volume(), 0.8f);
}

TEST_F(BGMusicTest, ChangingTrackFadesOutOverASecondThenStartsTheNewOneAtFullVolume) {
    Load("levelSelect");
    ASSERT_NE(music(), nullptr) << "the player survives the scene change";
    music()->PlayLevelSelect();
    RunSeconds(w, 0.5);
    EXPECT_EQ(playing(), "title");
    // Half way through a one-second fade from 0.8 the volume is about 0.4. By 1.05 s it has
    // reached zero.
    EXPECT_NEAR(source()->volume(), 0.4f, 0.1f);
    RunSeconds(w, 0.55);
    EXPECT_NEAR(source()->volume(), 0.0f, 1e-3);
    double started = RunUntil(
        w, [&] { return playing() == "select"; }, 3);
    // 1.05 s had already been run when the wait began. The new track is due two seconds after the
    // request: one second of fading, then another before it starts.
    EXPECT_NEAR(1.05 + started, 2.0, 2 * kFrame);
    EXPECT_FLOAT_EQ(source()->volume(), 0.8f);
    // Asking again for the track that plays changes nothing.
    music()->PlayLevelSelect();
    // Had the repeated request begun a fade, the volume would be near 0.4 by now.
    RunSeconds(w, 0.5);
    EXPECT_FLOAT_EQ(source()->volume(), 0.8f);
    EXPECT_FALSE(music()->IsRoutineRunning("playClip"));
}

TEST_F(BGMusicTest, TheSameTrackAfterAScreenChangeComesBackUpWithoutStartingOver) {
    Load("levelSelect");
    music()->PlayLevelSelect();
    RunSeconds(w, 3);
    ASSERT_EQ(playing(), "select");
    // The fader takes the music down while the next screen loads; that screen wants the same track.
    Tween::VolumeTo(&music()->gameObject(), 0, 1);
    RunSeconds(w, 1.1);
    ASSERT_NEAR(source()->volume(), 0.0f, 1e-3);
    Load("levelSelect");
    // The track began two seconds into the three, so it is now a little over two seconds in.
    // Starting over would leave the position near 1.1 at the end, not at + 1.1.
    float at = source()->time();
    music()->PlayLevelSelect();
    RunSeconds(w, 0.5);
    EXPECT_GT(source()->volume(), 0.1f);
    EXPECT_LT(source()->volume(), 0.7f);
    RunSeconds(w, 0.6);
    EXPECT_FLOAT_EQ(source()->volume(), 0.8f);
    EXPECT_EQ(playing(), "select");
    EXPECT_NEAR(source()->time(), at + 1.1f, 0.05) << "the track goes on where it was";
}

TEST_F(BGMusicTest, PuzzlesPlayTheLevelTracksInTurn) {
    std::vector<std::string> heard;
    for (int puzzle = 0; puzzle < 4; ++puzzle) {
        Load("level");
        music()->PlayLevel();
        // Just past the two seconds a track change takes, so the new track is already sounding.
        RunSeconds(w, 2.1);
        heard.push_back(playing());
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"level0", "level1", "level2", "level0"}));
    // The index names the track to play next. Four requests move it 0, 1, 2, 0, 1.
    EXPECT_EQ(music()->levelTrackIndex, 1);
}

TEST_F(BGMusicTest, MuteLastsAcrossScenesUntilSwitchedBackOn) {
    Load("levelSelect");
    music()->PlayLevelSelect();
    RunSeconds(w, 2.1);
    auto* button = w.Find("Mute")->GetComponent<MuteButton>();
    GameObject* slash = button->muteSlash.get();
    ASSERT_NE(slash, nullptr);
    EXPECT_FALSE(slash->activeSelf());
    button->ToggleBackgroundMusic();
    w.Frame(kStep);
    EXPECT_TRUE(GameData::muteMusic);
    EXPECT_EQ(playing(), "(silence)");
    EXPECT_TRUE(slash->activeSelf()) << "the slash shows while no music plays";

    // Into a puzzle: its track is set but not played.
    Load("level");
    music()->PlayLevel();
    RunSeconds(w, 2.5);
    // The clip is checked by itself because playing() hides its name while the source is silent.
    EXPECT_EQ(source()->clip->name, "level0");
    EXPECT_EQ(playing(), "(silence)");
    Load("levelSelect");
    // The earlier button belonged to the scene that was replaced, so it has to be looked up again.
    button = w.Find("Mute")->GetComponent<MuteButton>();
    RunSeconds(w, 0.1);
    EXPECT_TRUE(button->muteSlash->activeSelf());
    SendMessage(w.Find("Mute"), "ToggleBackgroundMusic");
    w.Frame(kStep);
    EXPECT_FALSE(GameData::muteMusic);
    // No track was requested for this scene, so unmuting starts the one set while muted.
    EXPECT_EQ(playing(), "level0");
    EXPECT_FALSE(button->muteSlash->activeSelf());

    // Muting and unmuting during a track resumes it where it was.
    RunSeconds(w, 1);
    float at = source()->time();
    music()->Toggle();
    RunSeconds(w, 1);
    music()->Toggle();
    // A second passed while muted. If the position had run on, it would be near at + 1.
    EXPECT_NEAR(source()->time(), at, 0.05);

    // A disabled button ignores presses and leaves its slash alone.
    SendMessage(w.Find("Mute"), "Disable");
    EXPECT_FALSE(button->enabled());
    EXPECT_FALSE(w.Find("Mute")->GetComponent<Button>()->enabled());
}

TEST_F(BGMusicTest, ASecondTitleVisitKeepsTheOnePlayerAndItsTrack) {
    Load("levelSelect");
    music()->PlayLevelSelect();
    RunSeconds(w, 2.1);
    Load("title");
    RunSeconds(w, 0.5);
    int players = 0;
    // The title scene brings a second player along. One already marked for destruction may still
    // be found, so it is left out of the count.
    for (auto* m : w.FindObjectsOfType<BGMusic>()) players += !m->gameObject().isDestroyPending();
    EXPECT_EQ(players, 1);
    EXPECT_EQ(playing(), "select");
}

TEST_F(BGMusicTest, AfterStopMusicTheNextTrackStartsAtOnce) {
    music()->StopMusic();
    RunSeconds(w, 0.5);
    EXPECT_EQ(playing(), "title");
    RunSeconds(w, 0.55);
    EXPECT_EQ(playing(), "(silence)");
    music()->PlayLevelSelect();
    w.Frame(kStep);
    // One frame is enough here: with nothing left to fade out, the usual two seconds are skipped,
    // and the volume is back at 0.8 after the fade to silence.
    EXPECT_EQ(playing(), "select");
    EXPECT_FLOAT_EQ(source()->volume(), 0.8f);
}

TEST(BGMusicWithoutPlayer, TheMuteButtonDoesNothing) {
    GameData::ResetForNewProcess();
    World w;
    // A bare scene in place of the title scene, so no player exists to be found.
    w.scenes().CreateScene("test");
    GameObject* g = w.CreateObject("Mute");
    auto* button = g->AddComponent<MuteButton>();
    GameObject* slash = w.CreateObject("muteSlash", g);
    RunSeconds(w, 0.1);
    EXPECT_FALSE(slash->activeSelf());
    button->ToggleBackgroundMusic();
    RunSeconds(w, 0.1);
    // Without a player a press must not set the mute flag either, or music would be muted with no
    // slash showing it.
    EXPECT_FALSE(GameData::muteMusic);
    EXPECT_FALSE(slash->activeSelf());
    EXPECT_EQ(BGMusic::Find(w), nullptr);
}

}  // namespace
}  // namespace nf
