/*
 * Sets up a headless run of the level scene for one test, drives it and reads back what happened.
 * FreshProgress gives the store a file of its own and resets the static game data, so it must
 * exist before LevelRun, which writes the chosen puzzle into that data and then loads the scene.
 * Seconds, StartPlay and the input helpers move the world on through the bot. What was said or
 * played comes from the captured log, filtered by prefix from the last mark.
 */
#include "level/LevelFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/audio/AudioClip.h"
#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/sprite/Camera2D.h"
#include "common/store/KeyValueStore.h"
#include "level/LevelManager.h"
#include "level/LevelTimer.h"
#include "level/Scaffolding.h"
#include "level/ScaffoldingLine.h"
#include "progress/GameData.h"
#include "transitions/Fader.h"
#include "voice/VoiceoverLine.h"

namespace nf::leveltest {

// Only the first call has an effect: a later one with another length changes nothing. The clips
// are silent, 8000 samples for the default second.
void ProvideVoiceClips(float seconds) {
    static bool done = false;
    if (done) return;
    done = true;
    auto add = [seconds](const std::string& name) {
        std::vector<int16_t> samples(std::size_t(seconds * 8000), 0);
        AddAsset(typeid(AudioClip), "voice/" + name,
                 AudioClip::FromSamples("voice/" + name, 8000, 1, samples));
    };
    for (const std::string& n : ScaffoldingLineNames()) add(n);
    for (const std::string& n : VoiceoverLineNames()) add(n);
}

// Process id and test name keep parallel runs apart. It needs a running test, since gtest has no
// current test info otherwise. Two objects in one test share the path, so the second begins by
// removing the file.
FreshProgress::FreshProgress() {
    file = (std::filesystem::temp_directory_path() /
            ("netfold-level-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".store"))
               .string();
    std::filesystem::remove(file);
    Reopen();
}

FreshProgress::~FreshProgress() {
    KeyValueStore::OpenDefault("");
    std::filesystem::remove(file);
    GameData::ResetForNewProcess();
}

// Keeps the file but drops the static state, so only what was stored survives.
void FreshProgress::Reopen() {
    KeyValueStore::OpenDefault(file);
    GameData::ResetForNewProcess();
}

LevelRun::LevelRun(int level, int subLevel, Vec2 screen, std::vector<std::string> onlyScenes) {
    ProvideVoiceClips();
    GameData::levelIndex = level;
    GameData::subLevelIndex = subLevel;
    world.time().fixedStep = kStep;
    world.setScreenSize(screen);
    std::vector<std::string> folders;
    for (const std::string& f : ContentFolders()) folders.push_back(f + "/scenes");
    folders.push_back(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    if (!onlyScenes.empty()) {
        // A folder of copies of just those scenes, searched alone.
        ownScenes_ = (std::filesystem::temp_directory_path() /
                      ("netfold-scenes-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                         .string();
        std::filesystem::create_directories(ownScenes_);
        onlyScenes.push_back("level");
        // The first folder that has a scene wins, in the search order of a normal run. A name
        // found nowhere is skipped.
        for (const std::string& name : onlyScenes)
            for (const std::string& f : folders)
                if (std::filesystem::exists(f + "/" + name + ".json")) {
                    std::filesystem::copy_file(f + "/" + name + ".json", ownScenes_ + "/" + name + ".json",
                                               std::filesystem::copy_options::overwrite_existing);
                    break;
                }
        folders = {ownScenes_};
    }
    for (const std::string& f : folders) world.scenes().AddSearchFolder(f);
    loaded = world.scenes().LoadSceneNow("level");
    manager = world.FindObjectOfType<LevelManager>();
    scaffolding = world.FindObjectOfType<Scaffolding>();
    timer = world.FindObjectOfType<LevelTimer>();
}

LevelRun::~LevelRun() {
    GameData::paused = true;
    if (!ownScenes_.empty()) std::filesystem::remove_all(ownScenes_);
}

// Rounds to whole frames: 0.1 s is 6 frames, even if the division comes out just below 6.
void LevelRun::Seconds(float s) { bot.Frames(int(s / kStep + 0.5f)); }

bool LevelRun::StartPlay(float limit) {
    for (float t = 0; t < limit; t += kStep) {
        bot.Frame();
        if (manager && manager->ready()) return true;
    }
    return false;
}

// rfind with position 0 matches only at the start of the line: "Scaffolding plays ToStack" yields
// "ToStack".
std::vector<std::string> LevelRun::After(const std::string& prefix) const {
    std::vector<std::string> out;
    for (std::size_t i = mark_; i < log.lines.size(); ++i)
        if (log.lines[i].rfind(prefix, 0) == 0) out.push_back(log.lines[i].substr(prefix.size()));
    return out;
}

std::vector<std::string> LevelRun::Lines() const { return After("Scaffolding plays "); }
std::vector<std::string> LevelRun::Sounds() const { return After("LevelManager plays "); }

int LevelRun::CountLines(const std::string& line) const {
    int n = 0;
    for (auto& l : Lines()) n += l == line;
    return n;
}

int LevelRun::CountSounds(const std::string& clip) const {
    int n = 0;
    for (auto& s : Sounds()) n += s == clip;
    return n;
}

// Returns {-1, -1} when the object or its camera is not found, which Press reports through its
// check on x.
Vec2 LevelRun::ScreenPointOf(const std::string& objectPath) const {
    GameObject* g = world.Find(objectPath);
    Camera2D* cam = g ? Camera2D::ForLayer(const_cast<World&>(world), g->layer()) : nullptr;
    if (!g || !cam) return {-1, -1};
    return cam->WorldToScreen(g->transform().position());
}

void LevelRun::Press(const std::string& objectPath) {
    Vec2 p = ScreenPointOf(objectPath);
    EXPECT_GE(p.x, 0) << objectPath << " is not on the screen";
    bot.Tap(p);
}

// Key down and key up each get a frame of their own, so two frames pass.
void LevelRun::BackKey() {
    bot.input().KeyEvent(Key::Escape, true);
    bot.Frame();
    bot.input().KeyEvent(Key::Escape, false);
    bot.Frame();
}

std::string LevelRun::LeavingFor() const {
    Fader* f = Fader::Find(const_cast<World&>(world));
    return f ? f->gotoSceneID : "";
}

}  // namespace nf::leveltest
