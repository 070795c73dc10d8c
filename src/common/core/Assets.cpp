#include "common/core/Assets.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace nf {
namespace {
// An installed game keeps its content beside the program (content/ and assets/ in the program's folder),
// so the folder can be moved anywhere; a development build reads the build's content and the sources.
std::vector<std::string> DefaultFolders() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::filesystem::path dir = program.parent_path();
        if (std::filesystem::is_directory(dir / "content", ec) &&
            std::filesystem::is_directory(dir / "assets", ec))
            return {(dir / "content").string(), (dir / "assets").string()};
    }
    return {NETFOLD_CONTENT_DIR, NETFOLD_ASSET_DIR};
}

using Key = std::pair<std::type_index, std::string>;

// Loaded ahead and not yet asked for: kept through this many releases, so the scene change in between
// (the one the next scene follows) does not throw away what was loaded for the next scene.
constexpr int kReleasesKeptAhead = 2;

// The cache is shared with the worker that loads ahead: every access holds `mutex`. An asset being loaded
// (by either thread) is in `loading`; whoever else wants it waits for that load instead of starting a
// second one. Loaders run without the lock (they may load other assets).
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;  // a load finished, or the worker finished a job
    std::unordered_map<std::type_index, AssetLoader> loaders;
    std::set<std::type_index> loadableAhead;
    std::map<Key, std::shared_ptr<void>> cache;
    std::set<Key> madeInCode;
    std::set<Key> loading;
    std::map<Key, int> aheadKept;  // releases each asset loaded ahead is still kept through
    std::vector<std::string> folders = DefaultFolders();

    // The worker, started by the first load ahead.
    std::deque<std::function<void()>> work;
    bool working = false;
    bool stopping = false;
    std::condition_variable wake;
    std::thread worker;

    ~Registry() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            work.clear();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }
};
Registry& registry() {
    static Registry r;
    return r;
}

thread_local bool tLoadingAhead = false;

void WorkerLoop() {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    for (;;) {
        r.wake.wait(lock, [&] { return r.stopping || !r.work.empty(); });
        if (r.stopping) return;
        std::function<void()> job = std::move(r.work.front());
        r.work.pop_front();
        r.working = true;
        lock.unlock();
        tLoadingAhead = true;
        try {
            job();
        } catch (...) {
            // Whatever failed is loaded again, and reported, by the LoadAsset that wants it.
        }
        tLoadingAhead = false;
        lock.lock();
        r.working = false;
        r.changed.notify_all();
    }
}

// The asset, from the cache or from its loader (unless another load of it is under way: then `wait`
// says whether to wait for that one or to give up). Null when it could not be had, with `err` saying why
// when this call tried. Called and returns with `lock` held.
std::shared_ptr<void> LoadLocked(Registry& r, std::unique_lock<std::mutex>& lock, const Key& key, bool wait,
                                 std::string& err) {
    for (;;) {
        if (auto it = r.cache.find(key); it != r.cache.end()) {
            if (wait) r.aheadKept.erase(key);  // asked for: in use from now on, or free to go
            return it->second;
        }
        if (!r.loading.count(key)) break;
        if (!wait) return nullptr;
        r.changed.wait(lock);
    }
    auto loader = r.loaders.find(key.first);
    if (loader == r.loaders.end()) {
        err = "no loader for this kind of asset";
        return nullptr;
    }
    AssetLoader load = loader->second;
    r.loading.insert(key);
    lock.unlock();
    std::shared_ptr<void> asset;
    try {
        asset = load(key.second, err);
    } catch (...) {
        lock.lock();
        r.loading.erase(key);
        r.changed.notify_all();
        throw;
    }
    lock.lock();
    r.loading.erase(key);
    if (asset) {
        r.cache[key] = asset;
        if (tLoadingAhead) r.aheadKept[key] = kReleasesKeptAhead;
    } else if (err.empty()) {
        err = "not found";
    }
    r.changed.notify_all();
    return asset;
}
}  // namespace

void RegisterAssetLoader(std::type_index type, AssetLoader loader) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.loaders[type] = std::move(loader);
}

void AllowLoadingAhead(std::type_index type) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.loadableAhead.insert(type);
}

std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& name, std::string* error) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    std::string err;
    std::shared_ptr<void> asset = LoadLocked(r, lock, Key(type, name), true, err);
    if (!asset && error) *error = "asset " + name + ": " + err;
    return asset;
}

void RunAhead(std::function<void()> work) {
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.stopping) return;
        r.work.push_back(std::move(work));
        if (!r.worker.joinable()) r.worker = std::thread(WorkerLoop);
    }
    r.wake.notify_one();
}

void LoadAssetAhead(std::type_index type, const std::string& name) {
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.loadableAhead.count(type) || r.cache.count(Key(type, name))) return;
    }
    RunAhead([type, name] {
        Registry& r = registry();
        std::unique_lock<std::mutex> lock(r.mutex);
        std::string ignored;
        LoadLocked(r, lock, Key(type, name), false, ignored);
    });
}

bool IsLoadingAhead() { return tLoadingAhead; }

bool LoadsAheadPending() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return !r.work.empty() || r.working;
}

void FinishLoadsAhead() {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait(lock, [&] { return r.work.empty() && !r.working; });
}

void CancelLoadsAhead() {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.work.clear();
    r.changed.wait(lock, [&] { return !r.working; });
}

void AddAsset(std::type_index type, const std::string& name, std::shared_ptr<void> asset) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.cache[Key(type, name)] = std::move(asset);
    r.madeInCode.insert(Key(type, name));
}

void ClearAssetCache() {
    // Nothing loaded ahead for the old contents may land in the cache after it is emptied.
    CancelLoadsAhead();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.cache.clear();
    r.madeInCode.clear();
    r.aheadKept.clear();
}

std::size_t ReleaseUnusedAssets() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.aheadKept.begin(); it != r.aheadKept.end();)
        it = --it->second < 0 ? r.aheadKept.erase(it) : std::next(it);
    std::size_t released = 0;
    for (auto it = r.cache.begin(); it != r.cache.end();) {
        if (it->second.use_count() == 1 && !r.madeInCode.count(it->first) && !r.aheadKept.count(it->first)) {
            it = r.cache.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

std::size_t LoadedAssetCount() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.cache.size();
}

std::size_t LoadedAssetCount(std::type_index type) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::size_t n = 0;
    for (const auto& [key, asset] : r.cache) n += key.first == type;
    return n;
}

std::vector<std::shared_ptr<void>> LoadedAssets(std::type_index type) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::shared_ptr<void>> out;
    for (const auto& [key, asset] : r.cache)
        if (key.first == type) out.push_back(asset);
    return out;
}

bool IsAssetLoaded(std::type_index type, const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.cache.count(Key(type, name)) > 0;
}

void SetContentFolders(std::vector<std::string> folders) {
    // The worker reads the folders as it loads: none of its loads may be under way.
    CancelLoadsAhead();
    registry().folders = std::move(folders);
}
const std::vector<std::string>& ContentFolders() { return registry().folders; }

std::string FindContentFile(const std::string& relative) {
    std::filesystem::path rel(relative);
    if (relative.empty() || rel.is_absolute()) return {};
    for (const auto& part : rel)
        if (part == "..") return {};
    for (const std::string& folder : registry().folders) {
        std::filesystem::path p = std::filesystem::path(folder) / rel;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

}  // namespace nf
