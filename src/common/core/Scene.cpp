#include "common/core/Scene.h"

#include <algorithm>
#include <filesystem>

#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/Memory.h"
#include "common/core/SceneFile.h"
#include "common/core/World.h"

namespace nf {

SceneManager::SceneManager(World& world) : world_(world) {
    persistentHolder_ = std::make_unique<Scene>("DontDestroyOnLoad", 0);
    persistentHolder_->loaded_ = true;
    persistent_ = persistentHolder_.get();
}

SceneManager::~SceneManager() = default;

void SceneManager::AddSearchFolder(std::string folder) { folders_.push_back(std::move(folder)); }

void SceneManager::RegisterBuilder(std::string name, SceneBuilder builder) {
    builders_.emplace_back(std::move(name), std::move(builder));
}

std::string SceneManager::FindSceneFile(const std::string& name) const {
    // Scene names come from the game's own data, but keep them to plain file names all the same.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return {};
    for (const std::string& f : folders_) {
        std::filesystem::path p = std::filesystem::path(f) / (name + ".json");
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

namespace {
bool HasBuilder(const std::vector<std::pair<std::string, SceneBuilder>>& b, const std::string& name) {
    return std::any_of(b.begin(), b.end(), [&](auto& e) { return e.first == name; });
}
}  // namespace

bool SceneManager::HasScene(const std::string& name) const {
    return HasBuilder(builders_, name) || !FindSceneFile(name).empty();
}

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    if (!HasBuilder(builders_, name) && FindSceneFile(name).empty()) {
        log::Error("Scene not found: " + name);
        return false;
    }
    pending_.push_back(Pending{name, mode, 0, nullptr});
    return true;
}

AsyncOperation SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    AsyncOperation op;
    if (!HasBuilder(builders_, name) && FindSceneFile(name).empty()) {
        log::Error("Scene not found: " + name);
        op.state_->done = true;
        return op;
    }
    pending_.push_back(Pending{name, mode, 1, op.state_});
    return op;
}

bool SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    if (!HasBuilder(builders_, name) && FindSceneFile(name).empty()) {
        log::Error("Scene not found: " + name);
        return false;
    }
    // Inside a frame the objects being updated must not vanish under the caller: finish it first.
    if (world_.isInFrame()) {
        log::Warning("Scene " + name + " requested during a frame; it loads at the end of the frame");
        pending_.push_back(Pending{name, mode, 0, nullptr});
        return true;
    }
    return DoLoad(name, mode);
}

void SceneManager::FinishPendingLoads() {
    if (framesToTrim_ > 0 && --framesToTrim_ == 0) ReturnFreedMemory();
    if (pending_.empty()) return;
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->framesToWait <= 0) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            --it->framesToWait;
            ++it;
        }
    }
    for (Pending& p : due) {
        bool ok = DoLoad(p.name, p.mode);
        if (p.op) {
            p.op->done = true;
            p.op->succeeded = ok;
        }
    }
}

Scene& SceneManager::CreateScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name, nextHandle_++));
    Scene& s = *scenes_.back();
    s.loaded_ = true;
    active_ = &s;
    return s;
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

void SceneManager::UnloadScene(const std::string& name) {
    Scene* s = GetSceneByName(name);
    if (!s) return;
    world_.DestroyScene(*s);
    if (active_ == s) active_ = nullptr;
    scenes_.erase(std::find_if(scenes_.begin(), scenes_.end(), [s](auto& u) { return u.get() == s; }));
    if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
    ReleaseUnusedAssets();
}

void SceneManager::LoadAssetsAhead(const std::string& name) {
    if (HasBuilder(builders_, name)) return;
    std::string file = FindSceneFile(name);
    if (file.empty()) return;
    RunAhead([file, scan = std::make_shared<const SceneAssetScan>(SceneAssetScan::Take())] {
        std::vector<std::string> madeInCode;
        for (const auto& [type, asset] : scan->AssetsNamedBy(file, &madeInCode)) LoadAssetAhead(type, asset);
        // After the pictures and sounds are on their way (queued behind this), the prefabs made in code.
        RunAhead([scan, madeInCode] { scan->PrepareAhead(madeInCode); });
    });
}

bool SceneManager::DoLoad(const std::string& name, LoadSceneMode mode) {
    if (world_.time().fixedStep > 0) FinishLoadsAhead();
    if (mode == LoadSceneMode::Single) {
        std::vector<std::unique_ptr<Scene>> old;
        old.swap(scenes_);
        active_ = nullptr;
        for (auto& s : old) world_.DestroyScene(*s);
    }
    Scene* previousActive = active_;
    scenes_.push_back(std::make_unique<Scene>(name, nextHandle_++));
    Scene& scene = *scenes_.back();
    // Objects created while the scene is read belong to it.
    active_ = &scene;
    bool ok = true;
    world_.BeginBatch();
    auto b = std::find_if(builders_.begin(), builders_.end(), [&](auto& e) { return e.first == name; });
    if (b != builders_.end()) {
        ok = b->second(world_, scene);
    } else {
        SceneLoadReport report = LoadSceneFile(world_, scene, FindSceneFile(name));
        ok = report.ok();
    }
    scene.loaded_ = true;
    if (mode == LoadSceneMode::Additive && previousActive) active_ = previousActive;
    world_.EndBatch();
    // What only the scenes replaced used goes now; what the new one uses again stays loaded. Handing the
    // freed memory back to the system (a millisecond or more of page unmapping, holding the allocator's
    // lock) waits for a light frame while the new scene fades in, not the one that shows it first.
    if (mode == LoadSceneMode::Single) {
        ReleaseUnusedAssets();
        framesToTrim_ = kFramesBeforeTrim;
    }
    log::Info("Loaded scene " + name);
    return ok;
}

}  // namespace nf
