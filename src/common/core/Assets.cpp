#include "common/core/Assets.h"

#include <filesystem>
#include <map>
#include <set>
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

struct Registry {
    std::unordered_map<std::type_index, AssetLoader> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
    std::set<std::pair<std::type_index, std::string>> madeInCode;
    std::vector<std::string> folders = DefaultFolders();
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

void RegisterAssetLoader(std::type_index type, AssetLoader loader) {
    registry().loaders[type] = std::move(loader);
}

std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& name, std::string* error) {
    Registry& r = registry();
    auto key = std::make_pair(type, name);
    if (auto it = r.cache.find(key); it != r.cache.end()) return it->second;
    auto loader = r.loaders.find(type);
    std::string err;
    std::shared_ptr<void> asset;
    if (loader == r.loaders.end()) {
        err = "no loader for this kind of asset";
    } else {
        asset = loader->second(name, err);
        if (!asset && err.empty()) err = "not found";
    }
    if (!asset) {
        if (error) *error = "asset " + name + ": " + err;
        return nullptr;
    }
    r.cache[key] = asset;
    return asset;
}

void AddAsset(std::type_index type, const std::string& name, std::shared_ptr<void> asset) {
    registry().cache[std::make_pair(type, name)] = std::move(asset);
    registry().madeInCode.insert(std::make_pair(type, name));
}

void ClearAssetCache() {
    registry().cache.clear();
    registry().madeInCode.clear();
}

std::size_t ReleaseUnusedAssets() {
    Registry& r = registry();
    std::size_t released = 0;
    for (auto it = r.cache.begin(); it != r.cache.end();) {
        if (it->second.use_count() == 1 && !r.madeInCode.count(it->first)) {
            it = r.cache.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

std::size_t LoadedAssetCount() { return registry().cache.size(); }

std::size_t LoadedAssetCount(std::type_index type) {
    std::size_t n = 0;
    for (const auto& [key, asset] : registry().cache) n += key.first == type;
    return n;
}

std::vector<std::shared_ptr<void>> LoadedAssets(std::type_index type) {
    std::vector<std::shared_ptr<void>> out;
    for (const auto& [key, asset] : registry().cache)
        if (key.first == type) out.push_back(asset);
    return out;
}

bool IsAssetLoaded(std::type_index type, const std::string& name) {
    return registry().cache.count(std::make_pair(type, name)) > 0;
}

void SetContentFolders(std::vector<std::string> folders) { registry().folders = std::move(folders); }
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
