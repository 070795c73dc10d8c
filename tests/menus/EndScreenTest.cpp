/*
 * Plays the end scene for counted stretches of time and checks where the hosts and the panel are,
 * where the back key and the reset lead, and when the fireworks bang. The fixture swaps the two
 * scenes that follow for builders that leave a marker object, which Arrived looks for. The bang
 * test loads no scene: it wires a manager to four emitters, records the audio device and reads the
 * number of bangs off the loudness. Progress and the key-value store are shared by the whole
 * process, so the fixture resets them before it loads the scene.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "common/audio/AudioDevice.h"
#include "common/audio/AudioSource.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/particles/ParticleEmitter.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "common/store/KeyValueStore.h"
#include "menus/EndScreenManager.h"
#include "progress/GameData.h"
#include "support/CaseName.h"
#include "support/PlayerBot.h"
#include "transitions/Fader.h"

namespace nf {
namespace {

// The shipped end scene, with stand-ins for where it leads.
struct EndScreen {
    World w;
    PlayerBot bot{w};
    // Built before the constructor's body runs, so it already catches what loading the scene logs.
    test::LogCapture quiet;
    EndScreenManager* manager = nullptr;

    explicit EndScreen(Vec2 screen = {2400, 1080}) {
        GameData::ResetForNewProcess();
        KeyValueStore::OpenDefault("");
        w.time().fixedStep = 1.0f / 60.0f;
        w.setScreenSize(screen);
        w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
        // The builders must be registered before a test leaves the end scene. Each lambda copies
        // the name pointer, which points to a literal and so outlives the loop.
        for (const char* name : {"title", "levelSelect"})
            w.scenes().RegisterBuilder(name, [name](World& world, Scene&) {
                world.CreateObject(std::string("Arrived in ") + name);
                return true;
            });
        w.scenes().LoadSceneNow("end");  // voice clips still to come are logged
        manager = w.FindObjectOfType<EndScreenManager>();
        EXPECT_NE(manager, nullptr);
    }
    ~EndScreen() { GameData::ResetForNewProcess(); }
    // Rounds to the nearest whole frame: 0.75 s is 45 frames, and a product that lands a hair
    // below a whole number does not lose one.
    void Seconds(float s) { bot.Frames(int(s * 60 + 0.5f)); }
    // Press and release get a frame each, so the scene sees the key go down and a later call can
    // press it afresh.
    void Back() {
        bot.input().KeyEvent(Key::Escape, true);
        bot.Frame();
        bot.input().KeyEvent(Key::Escape, false);
        bot.Frame();
    }
    bool Arrived(const std::string& scene) { return w.Find("Arrived in " + scene) != nullptr; }
};

TEST(EndScreenTest, FireworksFirstThenTheHostsStepAsideAndThePanelRises) {
    EndScreen s;
    GameObject* rivet = s.w.Find("Rivet");
    GameObject* sprocket = s.w.Find("Sprocket");
    // Read before the first frame, as the hosts' later places are measured against where the scene
    // put them.
    const float rivetX = rivet->transform().position().x, sprocketX = sprocket->transform().position().x;
    s.Seconds(0.1f);
    EXPECT_NE(s.w.Find("Fireworks/Blue"), nullptr) << "the fireworks are on from the start";
    EXPECT_EQ(s.w.Find("Call To Action"), nullptr) << "the panel waits";
    // The waits add up: the hosts still stand at 21.6 s, the panel is on its way at 22.35 s, the
    // hosts are gone at 23.15 s and the panel rests at 24.35 s. Changing one wait moves all the
    // checks after it.
    s.Seconds(21.5f);
    EXPECT_FLOAT_EQ(rivet->transform().position().x, rivetX);
    s.Seconds(0.75f);
    GameObject* panel = s.w.Find("Call To Action");
    ASSERT_NE(panel, nullptr);
    EXPECT_LT(panel->transform().position().y, -200) << "rising from below";
    s.Seconds(0.8f);
    EXPECT_LE(rivet->transform().position().x, rivetX - 700 + 0.5f) << "Rivet leaves to the left";
    EXPECT_GE(sprocket->transform().position().x, sprocketX + 600 - 0.5f) << "Sprocket to the right";
    s.Seconds(1.2f);
    EXPECT_NEAR(panel->transform().position().y, -60, 0.5f) << "where the scene put it";
}

// Once the panel is up, the hosts have left the stage: no half a host peeks in at a side, on any screen.
struct Screen {
    const char* name;
    Vec2 size;
};

class EndScreenLayoutTest : public ::testing::TestWithParam<Screen> {};

TEST_P(EndScreenLayoutTest, TheHostsLeaveTheScreenWholly) {
    EndScreen s(GetParam().size);
    Camera2D* cam = Camera2D::ForLayer(s.w, 5);
    ASSERT_NE(cam, nullptr);
    // Carries two opposite corners of the sprite's local bounds through its transform and the
    // camera. The min and max put the corners in order again, whichever way the screen's axes run.
    // The sprite is looked up on each call, so the result follows the host as it moves.
    auto onScreen = [&](const std::string& path) {
        const SpriteBase* sprite = s.w.Find(path)->GetComponent<SpriteBase>();
        Rect2 b = sprite->bounds();
        Vec2 a = cam->WorldToScreen(sprite->transform().TransformPoint({b.min.x, b.min.y, 0}));
        Vec2 c = cam->WorldToScreen(sprite->transform().TransformPoint({b.max.x, b.max.y, 0}));
        return Rect2{glm::min(a, c), glm::max(a, c)};
    };
    s.Seconds(1);
    for (const char* host : {"Rivet", "Sprocket"}) {
        const Rect2 r = onScreen(host);
        EXPECT_GE(r.min.x, 0) << host << " stands wholly on the stage at first";
        EXPECT_LE(r.max.x, GetParam().size.x) << host;
    }
    // With the first second this makes 25 s, later than the moment when the test above finds the
    // panel at rest.
    s.Seconds(24);
    EXPECT_LE(onScreen("Rivet").max.x, 0) << "Rivet has gone off the left side";
    EXPECT_GE(onScreen("Sprocket").min.x, GetParam().size.x) << "Sprocket off the right";
}

// The shapes run from 4:3 to 20:9. The wide one is the hardest to leave, since its edges lie
// furthest out for the same height.
INSTANTIATE_TEST_SUITE_P(Screens, EndScreenLayoutTest,
                         ::testing::Values(Screen{"Phone720p", {1280, 720}},
                                           Screen{"WidePhone", {2400, 1080}}, Screen{"Tablet", {2048, 1536}}),
                         test::CaseName());

TEST(EndScreenTest, TheBackKeyWaitsForTheFadeThenGoesOnToTheLevelSelect) {
    EndScreen s;
    s.Seconds(0.3f);
    s.Back();
    // Waiting this long shows that the early press was dropped and not merely put off until the
    // fade ended; the second press then needs only 1.2 s to arrive.
    s.Seconds(1.5f);
    EXPECT_FALSE(s.Arrived("levelSelect")) << "ignored during the fade in";
    s.Back();
    s.Seconds(1.2f);
    EXPECT_TRUE(s.Arrived("levelSelect"));
}

TEST(EndScreenTest, StartingAgainClearsEveryBestTimeAndTheIntroPlaysAgain) {
    EndScreen s;
    GameData::SetupLevels();
    // Stores a time of 30 for all 40 puzzles. The check that the store holds something gives the
    // later check for an empty store its meaning.
    for (int l = 0; l < 8; ++l)
        for (int sl = 0; sl < 5; ++sl) GameData::CompleteSubLevel(l, sl, 30);
    GameData::seenIntro = true;
    ASSERT_GT(KeyValueStore::Default().size(), 0u);
    s.Seconds(1.2f);
    s.manager->ResetGame();
    s.manager->ResetGame();  // a second tap during the fade changes nothing
    // No frame has run since the calls, so the store and the table have to be cleared at once and
    // not when the fade ends.
    EXPECT_EQ(KeyValueStore::Default().size(), 0u);
    EXPECT_FALSE(GameData::seenIntro);
    EXPECT_TRUE(GameData::levels[0].unlocked);
    for (int l = 1; l < 8; ++l) EXPECT_FALSE(GameData::levels[std::size_t(l)].unlocked) << "level " << l + 1;
    s.Seconds(1.2f);
    EXPECT_TRUE(s.Arrived("title"));
}

// Four firework systems made in code, so the test decides when their sparks go out.
TEST(EndScreenTest, EachBurstThatGoesOutBangsOnce) {
    struct Step {
        const char* name;
        std::vector<int> dropping;  // systems (blue, green, pink, red) whose sparks go out this frame
        int bangs;
    };
    const Step steps[] = {
        {"nothing changes", {}, 0},
        {"blue goes out", {0}, 1},
        {"pink and red go out together", {2, 3}, 2},
    };
    for (const Step& step : steps) {
        World w;
        auto* manager = w.CreateObject("End Manager")->AddComponent<EndScreenManager>();
        w.FindObjectOfType<EndScreenManager>()->gameObject().AddComponent<AudioSource>();
        // The last argument is the loudness of one bang, from which the expected value at the end
        // is worked out, so the two must change together.
        manager->explodeClip = test::Tone(44100, 1, 0.1, 300, 0.25);
        std::vector<ParticleEmitter*> systems;
        for (const char* colour : {"Blue", "Green", "Pink", "Red"}) {
            auto* p = w.CreateObject(colour)->AddComponent<ParticleEmitter>();
            // With no rate, no start of their own and a long lifetime, the systems gain sparks
            // only through Emit and lose them only through Clear.
            p->rate = 0;
            p->playOnAwake = false;
            p->lifetime = 100;
            systems.push_back(p);
        }
        manager->blueFirework = Ref<ParticleEmitter>(systems[0]);
        manager->greenFirework = Ref<ParticleEmitter>(systems[1]);
        manager->pinkFirework = Ref<ParticleEmitter>(systems[2]);
        manager->redFirework = Ref<ParticleEmitter>(systems[3]);
        for (auto* p : systems) p->Emit(20);
        // These frames let the manager see 20 sparks in each system before the drop; without them
        // there would be no earlier count to fall from.
        test::RunFrames(w, 3);

        const std::string path = (std::filesystem::temp_directory_path() / "netfold-end-bangs.wav").string();
        AudioDevice& device = w.Service<AudioSystem>().device();
        // Recording starts before the sparks are cleared, so the bangs lie at the beginning of the
        // capture, where the loudness is measured.
        ASSERT_TRUE(device.StartCapture(path));
        for (int i : step.dropping) systems[std::size_t(i)]->Clear();
        // Green grows in each step, also in the one that expects silence, so a bang on growth
        // would fail there.
        systems[1]->Emit(5);  // a system that grows makes no sound
        test::RunFrames(w, 12);
        ASSERT_TRUE(device.StopCapture());
        std::string error;
        auto capture = AudioClip::LoadFile(path, &error);
        ASSERT_TRUE(capture) << error;
        std::filesystem::remove(path);
        // Bangs that start together add up: the loudness grows with their number.
        const double oneBang = 0.25 / std::sqrt(2.0);
        // A sine of amplitude 0.25 has an RMS of about 0.177, and two in step give about 0.354.
        // The tolerance of 0.02 is far below one bang, so the counts cannot be confused.
        EXPECT_NEAR(test::Rms(*capture, 0, 0, 4000), oneBang * step.bangs, 0.02) << step.name;
    }
}

}  // namespace
}  // namespace nf
