// Scene files: JSON (comments allowed) describing objects, their components and children.
//
// { "objects": [
//     { "name": "Main Camera", "tag": "FoldingCamera", "layer": 8, "active": true,
//       "transform": { "position": [0, 4, -8], "rotation": [25, 0, 0], "scale": [1, 1, 1] },
//       "components": [ { "type": "Camera", "fieldOfView": 40 } ],
//       "children": [ ... ] },
//     { "prefab": "net:cube_cross", "name": "Cube", "components": [ { "type": "Shape", "shapeColor": "Red" }
//     ],
//       "overrides": [ { "path": "Base", "layer": 9 } ] } ] }
//
// Rotations are Euler degrees applied z, x, y, or {"quat": [x, y, z, w]}. References to other objects are
// paths from a root of the same scene ("Library/Slot1"); assets are named. A prefab is either another
// file ("prefab": "Name" loads prefabs/Name.json) or made by a registered source ("net:cube_cross").
// Errors name the file, the object path and the field; the rest of the scene still loads. A prefab that
// includes itself, directly or through others, is reported and left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nf {

class GameObject;
class Scene;
class World;

// A file's size and time of writing: a file read and kept is used again only while its stamp is the same
// (a designer's edit, or a new build of the content, makes it read again).
struct FileStamp {
    bool known = false;  // false when the file could not be looked at (then nothing kept is trusted)
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
    static FileStamp Of(const std::string& path);
};

// What one scene file (with the prefabs it pulls in) may hold. Beyond these a file is not a scene a
// designer wrote; what exceeds them is reported and left out, and the rest still loads.
struct SceneLimits {
    static constexpr std::size_t kMaxFileBytes = 4u << 20;
    static constexpr int kMaxValueDepth = 100;  // JSON nesting of the whole file
    static constexpr int kMaxObjectDepth = 32;  // objects inside objects
    static constexpr int kMaxPrefabDepth = 8;   // prefabs inside prefabs
    static constexpr int kMaxObjects = 10000;   // objects and components described by one load
};

struct SceneLoadReport {
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// Builds the object tree a prefab source makes (for example a folding net from its data file). Returns the
// new root, created under `parent` (or at the scene root when null), or null after adding to `errors`.
using PrefabSource = std::function<GameObject*(World& world, const std::string& argument, GameObject* parent,
                                               std::string& error)>;
void RegisterPrefabSource(const std::string& prefix, PrefabSource source);
// Prepares on the loading worker what a prefab source will need for a scene still to load (a net's model
// and meshes), so that the load finds it ready. Must be safe to run beside the main thread. An empty
// function takes the preparation away.
using PrefabSourceAhead = std::function<void(const std::string& argument)>;
void RegisterPrefabSourceAhead(const std::string& prefix, PrefabSourceAhead ahead);

// Reads a scene file into `scene` (its objects become roots of that scene).
SceneLoadReport LoadSceneFile(World& world, Scene& scene, const std::string& path);
// The same from text already read; `fileName` is used in messages.
SceneLoadReport LoadSceneJson(World& world, Scene& scene, const std::string& text,
                              const std::string& fileName);
// Adds objects described by JSON under `parent` (used by prefabs and by tests).
SceneLoadReport InstantiateJson(World& world, const nlohmann::json& objects, GameObject* parent,
                                const std::string& fileName);

// Where prefab files live (searched in order).
void AddPrefabFolder(const std::string& folder);

// What a scene file names to load: for each asset its kind and name, in the order the file (and the prefab
// files it pulls in) gives them; prefabs made in code are not looked into. Reads files only, so it may run
// off the main thread; the field table and the prefab folders are taken on the main thread beforehand.
struct SceneAssetScan {
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::type_index>>> fields;
    std::vector<std::string> prefabFolders;
    std::unordered_map<std::string, PrefabSourceAhead> prefabsAhead;
    static SceneAssetScan Take();
    // `madeInCode`, when given, gets each prefab made by a source ("net:cube_cross") once.
    std::vector<std::pair<std::type_index, std::string>> AssetsNamedBy(
        const std::string& path, std::vector<std::string>* madeInCode = nullptr) const;
    // Runs the preparation ahead of each of those prefabs whose source has one.
    void PrepareAhead(const std::vector<std::string>& madeInCode) const;
};

}  // namespace nf
