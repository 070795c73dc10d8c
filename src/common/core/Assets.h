// Assets by name (meshes, materials, textures, clips, sprite collections, fonts), loaded once and shared.
// Each kind registers a loader from its own module; the content folders are searched in order: the
// build's generated content first, then the sources in assets/.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace nf {

using AssetLoader = std::function<std::shared_ptr<void>(const std::string& name, std::string& error)>;

void RegisterAssetLoader(std::type_index type, AssetLoader loader);
// Null (with `error` set) when the asset does not exist or cannot be read.
std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& name, std::string* error = nullptr);
template <class T>
std::shared_ptr<T> LoadAsset(const std::string& name, std::string* error = nullptr) {
    return std::static_pointer_cast<T>(LoadAsset(typeid(T), name, error));
}
template <class T>
void RegisterAssetLoader(
    std::function<std::shared_ptr<T>(const std::string& name, std::string& error)> loader) {
    RegisterAssetLoader(typeid(T), [loader](const std::string& n, std::string& e) -> std::shared_ptr<void> {
        return loader(n, e);
    });
}
// Puts an asset made in code under a name (built-in meshes, test fixtures).
void AddAsset(std::type_index type, const std::string& name, std::shared_ptr<void> asset);
template <class T>
void AddAsset(const std::string& name, std::shared_ptr<T> asset) {
    AddAsset(typeid(T), name, std::static_pointer_cast<void>(asset));
}
void ClearAssetCache();
// Forgets the loaded assets nothing uses any more (those put in with AddAsset stay): called once a scene
// has gone, so what only it used (its pictures, sounds, voice lines) goes with it. What was loaded ahead
// and not yet asked for stays through two of these (the scene change before the one it was loaded for).
// Returns how many.
std::size_t ReleaseUnusedAssets();
// How many loaded assets the cache holds (of one kind, or of all), and whether a named one is among them:
// what is still in memory after a scene change.
std::size_t LoadedAssetCount();
std::size_t LoadedAssetCount(std::type_index type);
bool IsAssetLoaded(std::type_index type, const std::string& name);
// Every loaded asset of a kind (to measure what they cost).
std::vector<std::shared_ptr<void>> LoadedAssets(std::type_index type);
template <class T>
std::vector<std::shared_ptr<T>> LoadedAssets() {
    std::vector<std::shared_ptr<T>> out;
    for (auto& a : LoadedAssets(typeid(T))) out.push_back(std::static_pointer_cast<T>(a));
    return out;
}
template <class T>
std::size_t LoadedAssetCount() {
    return LoadedAssetCount(typeid(T));
}
template <class T>
bool IsAssetLoaded(const std::string& name) {
    return IsAssetLoaded(typeid(T), name);
}

// Loading ahead: an asset read and decoded on a worker thread while the game goes on (the next scene's
// pictures and sounds while the screen fades out), so the LoadAsset that later asks for it finds it ready
// or waits only for what is left of it. What is loaded is the same either way. Only kinds whose loader
// may run off the main thread are loaded ahead (AllowLoadingAhead); a failed load ahead is silent, and the
// LoadAsset that follows tries again and reports. Loads ahead run one at a time, in the order asked.
void AllowLoadingAhead(std::type_index type);
void LoadAssetAhead(std::type_index type, const std::string& name);
// Runs `work` on the same worker, after what was asked before it (reading what a scene names, say).
void RunAhead(std::function<void()> work);
// True on the worker while it loads ahead.
bool IsLoadingAhead();
// True while any load ahead asked so far is not done yet (a screen can go on drawing meanwhile).
bool LoadsAheadPending();
// Waits until every load ahead asked so far is done (runs that must be repeatable frame by frame).
void FinishLoadsAhead();
// Drops the loads ahead not yet started and waits for the one under way.
void CancelLoadsAhead();

// Content folders, searched in order. The defaults are the build's content folder and the source assets.
void SetContentFolders(std::vector<std::string> folders);
const std::vector<std::string>& ContentFolders();
// The first existing file "<folder>/<relative>", or empty. Relative paths may not climb out of a folder.
std::string FindContentFile(const std::string& relative);

}  // namespace nf
