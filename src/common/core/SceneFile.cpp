/*
 * Turns scene and prefab JSON into live objects, collecting faults in a report instead of stopping
 * at the first. A load takes its parsed file from a shared cache, then a Loader makes the objects,
 * applies their properties and components, and resolves references by path last, when the objects
 * they name exist. Each prefab file gets a Loader of its own that shares the outer one's object
 * budget and hands its errors up. A separate scan walks the same JSON before the load, makes no
 * objects, lists the assets named and leaves the parsed files in the cache.
 */
#include "common/core/SceneFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_map>

#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"

namespace nf {

FileStamp FileStamp::Of(const std::string& path) {
    FileStamp s;
    // Each call clears its error code when it succeeds, so a single shared one would lose a failed
    // size query as soon as the time query worked.
    std::error_code sizeError, timeError;
    s.size = std::filesystem::file_size(path, sizeError);
    s.written = std::filesystem::last_write_time(path, timeError);
    s.known = !sizeError && !timeError;
    return s;
}

namespace {

// Keyed by the text before the first colon of a prefab name: "ship:red" looks up "ship" and passes
// "red" to the source. Made on first use, so a registration that runs before main finds the map
// ready.
std::map<std::string, PrefabSource>& prefabSources() {
    static std::map<std::string, PrefabSource> s;
    return s;
}
std::unordered_map<std::string, PrefabSourceAhead>& prefabSourcesAhead() {
    static std::unordered_map<std::string, PrefabSourceAhead> s;
    return s;
}
// Searched in the order added; the first folder that holds the file wins.
std::vector<std::string>& prefabFolders() {
    static std::vector<std::string> f;
    return f;
}

// How many objects and components one load has left to make, shared with the prefabs it pulls in.
struct Budget {
    // Counts down across a scene and its nested prefabs together, so many small prefabs cannot add
    // up to more than one scene may hold.
    int left = SceneLimits::kMaxObjects;
    bool reported = false;
};

// The deepest nesting of a JSON value, walked without recursion; stops counting past `limit`.
int ValueDepth(const nlohmann::json& root, int limit) {
    // A lone number has depth 1. For [[1]] the outer list is 1, the inner list 2 and the number 3,
    // so the result is 3. An explicit stack is used because the input may nest deeper than the
    // call stack could follow.
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        // A child is one deeper than its parent, so the value returned here is limit + 1; callers
        // need only compare with the limit.
        if (deepest > limit) return deepest;
        if (v->is_structured())
            for (const auto& child : *v) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Reads a scene or prefab file whole, refusing anything larger than a scene can be.
bool ReadFileText(const std::string& path, std::string& text, std::string& error) {
    // Asking for the size first keeps a huge file out of memory. If the size cannot be had, the
    // open below decides, and ParseSceneText measures the text again once it is read.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > SceneLimits::kMaxFileBytes) {
        error = "is " + std::to_string(size) + " bytes, more than a scene may be (" +
                std::to_string(SceneLimits::kMaxFileBytes) + ")";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Parses scene text, checking its size and nesting; false with `error` set when it is not usable.
bool ParseSceneText(const std::string& text, nlohmann::json& j, std::string& error) {
    if (text.size() > SceneLimits::kMaxFileBytes) {
        error = "is " + std::to_string(text.size()) + " bytes, more than a scene may be (" +
                std::to_string(SceneLimits::kMaxFileBytes) + ")";
        return false;
    }
    try {
        // The arguments after the text mean no callback, throw on bad input, and skip comments, so
        // scene files may carry C++ style comments.
        j = nlohmann::json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    if (ValueDepth(j, SceneLimits::kMaxValueDepth) > SceneLimits::kMaxValueDepth) {
        error = "nests values more than " + std::to_string(SceneLimits::kMaxValueDepth) + " levels deep";
        j = nullptr;
        return false;
    }
    return true;
}

// A scene or prefab file as read and parsed, with what went wrong when it could not be.
struct ParsedFile {
    std::shared_ptr<const nlohmann::json> json;  // null on failure
    // At most one is set: a file that cannot be read is never parsed. Callers use this to choose
    // which message to show.
    std::string readError, parseError;
};

// Files parsed once and shared: prefabs (one file is used by many objects and scenes) are kept; a scene file
// read ahead on the loading worker, while the screen fades out to it, waits here for the load that asks for
// it and is handed over once. An entry is used only while the file on disk is the one that was read (same
// size and time of writing), so a file changed since reads again.
class ParsedFiles {
  public:
    static ParsedFiles& Shared() {
        static ParsedFiles files;
        return files;
    }

    // The parsed file; read and parsed now when not here. `keep`: remember it for the next use (prefabs);
    // otherwise a copy parsed ahead is handed over and forgotten.
    ParsedFile Get(const std::string& path, bool keep) {
        // The stamp is taken before the file is read. If the file changes in between, the new
        // content is stored under the old stamp, the next lookup finds a mismatch and reads again;
        // a stamp taken afterwards could pass old content off as current.
        const FileStamp stamp = FileStamp::Of(path);
        {
            // The lock covers only the lookup, so parsing a large file on one thread does not hold
            // up the other. Two threads may then parse the same file at once, and the later Store
            // replaces the earlier result. The entry pointer must not be used after this block.
            std::lock_guard<std::mutex> lock(mutex_);
            if (Entry* e = Current(path, stamp)) {
                ParsedFile found = e->file;
                // The caller's copy shares the JSON, so erasing the entry does not free it. The
                // path may linger in order_; Store removes it there before adding it again, and
                // trimming passes over names that have no entry.
                if (!keep && !e->kept) entries_.erase(path);
                return found;
            }
        }
        ParsedFile made = ReadAndParse(path);
        if (keep) Store(path, stamp, made, true);
        return made;
    }

    // Reads and parses a file for a load still to come (on the worker), and gives it to look into.
    ParsedFile ParseAhead(const std::string& path, bool keep) {
        const FileStamp stamp = FileStamp::Of(path);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Entry* e = Current(path, stamp)) {
                // Keeping only ever turns on: a file first read as a scene and later as a prefab
                // stays from then on.
                e->kept = e->kept || keep;
                return e->file;
            }
        }
        ParsedFile made = ReadAndParse(path);
        // A failed parse is stored too, so the load that follows gets the same error without
        // reading the file again. Nothing is reported from here.
        Store(path, stamp, made, keep);
        return made;
    }

  private:
    struct Entry {
        FileStamp stamp;
        ParsedFile file;
        bool kept = false;
    };
    // Scene files read ahead and not yet loaded: the few latest (a fade that was turned back leaves one).
    static constexpr std::size_t kAheadKept = 4;

    // The entry of the file as it is on disk now, if any; with the lock held.
    Entry* Current(const std::string& path, const FileStamp& stamp) {
        auto it = entries_.find(path);
        return it != entries_.end() && stamp.known && it->second.stamp == stamp ? &it->second : nullptr;
    }

    static ParsedFile ReadAndParse(const std::string& path) {
        ParsedFile f;
        std::string text;
        if (!ReadFileText(path, text, f.readError)) return f;
        auto j = std::make_shared<nlohmann::json>();
        if (ParseSceneText(text, *j, f.parseError)) f.json = std::move(j);
        return f;
    }

    void Store(const std::string& path, const FileStamp& stamp, ParsedFile file, bool keep) {
        // Without a known stamp a later change to the file could not be noticed, so nothing is
        // remembered; Current likewise matches no unknown stamp, and such a file is read at each
        // use.
        if (!stamp.known) return;
        std::lock_guard<std::mutex> lock(mutex_);
        Entry& e = entries_[path];
        e.stamp = stamp;
        e.file = std::move(file);
        e.kept = e.kept || keep;
        if (e.kept) return;
        // A scene read ahead again moves to the back, so it counts as the newest and is not listed
        // twice.
        order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
        order_.push_back(path);
        // With A, B, C and D waiting, storing E makes five names: A leaves the list and its entry
        // is erased. The check for kept matters because ParseAhead may have turned A into a kept
        // prefab while its name was still listed here.
        while (order_.size() > kAheadKept) {
            if (auto old = entries_.find(order_.front()); old != entries_.end() && !old->second.kept)
                entries_.erase(old);
            order_.erase(order_.begin());
        }
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> order_;  // scene files read ahead, oldest first
};

// Reads one file's objects; collects errors instead of stopping at the first.
class Loader : public FieldReader {
  public:
    // A prefab's Loader takes the outer one's budget, while a load that starts from nothing makes
    // a fresh one. The outer Loader must outlive this one, which holds because MakePrefab creates
    // the inner one as a local.
    Loader(World& world, Scene* scene, std::string file, const Loader* outer = nullptr)
        : world_(world),
          scene_(scene),
          file_(std::move(file)),
          outer_(outer),
          budget_(outer ? outer->budget_ : std::make_shared<Budget>()) {}

    SceneLoadReport report;

    void Error(const std::string& objectPath, const std::string& field, const std::string& what) {
        std::string line = file_ + ": object '" + objectPath + "'";
        if (!field.empty()) line += ", field '" + field + "'";
        line += ": " + what;
        log::Error(line);
        report.errors.push_back(line);
    }

    void ResolveObjectLater(const std::string& path, std::function<void(GameObject*)> assign) override {
        // The object and field being read are saved with the reference: by the time Resolve runs,
        // both have moved on, and an error must still name where the path was written.
        pending_.push_back(PendingRef{path, std::move(assign), currentObject_, currentField_});
    }

    std::shared_ptr<void> LoadAsset(const std::type_info& type, const std::string& name) override {
        std::string error;
        // The nf:: is needed: unqualified, the name would find this method instead of the one in
        // the namespace. On failure the error is recorded and the setter receives null.
        auto asset = nf::LoadAsset(std::type_index(type), name, &error);
        if (!asset) Error(currentObject_, currentField_, error);
        return asset;
    }

    // `depth` counts the objects above the list's, from this file's root.
    void InstantiateList(const nlohmann::json& list, GameObject* parent, int depth) {
        if (!list.is_array()) {
            Error(parent ? parent->path() : "", "objects", "expected a list of objects");
            return;
        }
        // Root objects have depth 0, so objects may sit at depths 0 to kMaxObjectDepth - 1. This
        // also bounds the recursion between here and Instantiate. A prefab file starts again at 0,
        // and its own nesting is bounded by kMaxPrefabDepth.
        if (depth >= SceneLimits::kMaxObjectDepth) {
            Error(parent ? parent->path() : "", "children",
                  "objects nest more than " + std::to_string(SceneLimits::kMaxObjectDepth) +
                      " deep; the deeper ones are left out");
            return;
        }
        for (const auto& o : list) Instantiate(o, parent, depth);
    }

    // Makes one object and all it lists; null when nothing was made, and then its children are
    // left out too. The order matters: the object comes first because children need a parent, and
    // overrides come after children, so their paths can also reach children listed beside them.
    // Its own active flag is applied last, when everything below it is in place.
    GameObject* Instantiate(const nlohmann::json& o, GameObject* parent, int depth) {
        const bool named = o.is_object() && o.contains("name") && o["name"].is_string();
        // A path for error messages before any object exists; a nameless entry under Ship reads
        // "Ship/?".
        std::string where =
            (parent ? parent->path() + "/" : std::string()) + (named ? o["name"].get<std::string>() : "?");
        if (!o.is_object()) {
            Error(where, "", "expected an object, got " + Brief(o));
            return nullptr;
        }
        // Paid before anything is made. An entry that uses a prefab file costs at least two: one
        // here and one when the inner Loader makes the prefab's root.
        if (!Spend(where)) return nullptr;
        GameObject* g = nullptr;
        if (o.contains("prefab")) {
            g = MakePrefab(o["prefab"], parent, where);
            if (!g) return nullptr;
        } else {
            // A name of the wrong type is reported by ApplyObject; the object keeps the default one.
            g = world_.CreateObject(named ? o["name"].get<std::string>() : std::string("GameObject"), parent);
        }
        ApplyObject(*g, o, /*fromPrefab=*/o.contains("prefab"));
        if (o.contains("children")) InstantiateList(o["children"], g, depth + 1);
        if (o.contains("overrides")) ApplyOverrides(*g, o["overrides"], depth);
        if (o.contains("active")) {
            if (o["active"].is_boolean())
                g->SetActive(o["active"].get<bool>());
            else
                Error(g->path(), "active", "expected true or false");
        }
        return g;
    }

    // Must run after the objects are made, since a reference may point to one further down the
    // file. A prefab's Loader runs it as soon as that prefab is done, so its references reach only
    // objects that exist by then.
    void Resolve() {
        for (PendingRef& r : pending_) {
            GameObject* target = FindPath(r.path);
            if (!target) Error(r.object, r.field, "reference '" + r.path + "' does not name an object");
            // Called with null as well, so the waiting field gets its answer whether or not the
            // path was found.
            r.assign(target);
        }
        // The indexes hold plain pointers and names as they are now; objects made, renamed or
        // destroyed later would make them wrong.
        pending_.clear();
        found_.clear();
        rootIndex_.clear();
        childIndex_.clear();
    }

  private:
    struct PendingRef {
        std::string path;
        std::function<void(GameObject*)> assign;
        std::string object, field;
    };

    // One more object or component; false (reported once) when the load has made as many as a scene may.
    bool Spend(const std::string& where) {
        if (budget_->left > 0) {
            --budget_->left;
            return true;
        }
        if (!budget_->reported) {
            budget_->reported = true;
            Error(where, "",
                  "more than " + std::to_string(SceneLimits::kMaxObjects) +
                      " objects and components; the rest are left out");
        }
        return false;
    }

    // Paths resolve through name indexes built once per Resolve, so a scene with many references
    // loads in time proportional to its size. Same answers as searching the roots and
    // Transform::Find in order: the first root, then the first child, of each name.
    GameObject* FindPath(const std::string& path) {
        // A stored null is an answer too: a path that failed once is not searched for again.
        if (auto it = found_.find(path); it != found_.end()) return it->second;
        // "Ship/Turret/Gun" splits into the root name "Ship" and the rest "Turret/Gun"; a path
        // with no slash names a root itself.
        auto slash = path.find('/');
        std::string first = path.substr(0, slash);
        std::string rest = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        if (rootIndex_.empty()) {
            // The loading scene's roots go in first, so a name that also exists elsewhere resolves
            // to the object in this scene. A root that appears in both lists is merely tried
            // twice.
            std::vector<GameObject*> roots;
            if (scene_) roots = scene_->roots();
            for (GameObject* r : world_.AllRoots()) roots.push_back(r);
            for (GameObject* r : roots) rootIndex_[r->name()].push_back(r);
        }
        GameObject* result = nullptr;
        if (auto it = rootIndex_.find(first); it != rootIndex_.end()) {
            // Roots may share a name. Plain "Ship" takes the first, while "Ship/Gun" goes on to
            // the next Ship if the first has no Gun.
            for (GameObject* root : it->second) {
                if (slash == std::string::npos) {
                    result = root;
                    break;
                }
                if (Transform* t = FindBelow(root->transform(), rest)) {
                    result = &t->gameObject();
                    break;
                }
            }
        }
        found_.emplace(path, result);
        return result;
    }

    Transform* FindBelow(Transform& from, std::string_view path) {
        Transform* at = &from;
        while (at && !path.empty()) {
            auto slash = path.find('/');
            std::string part(path.substr(0, slash));
            // A transform's children are indexed on the first visit only. try_emplace leaves an
            // existing key alone, so among children of the same name the first one counts.
            auto [entry, made] = childIndex_.try_emplace(at);
            if (made)
                for (Transform* c : at->children()) entry->second.try_emplace(c->gameObject().name(), c);
            auto hit = entry->second.find(part);
            // There is no going back: if the first child called A has no B, "A/B" fails even when
            // a second A has one. A miss sets null, which ends the loop.
            at = hit == entry->second.end() ? nullptr : hit->second;
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
        return at;
    }

    // Whether the prefab file is already being made further out: a prefab that includes itself.
    bool IsBeingMade(const std::string& file, std::string& chain) const {
        bool found = false;
        // The walk goes on past a match so that the message shows the whole chain. If level uses
        // a, a uses b, and b asks for a again, the chain grows from "b" to "a > b" to "level > a >
        // b", and the caller adds the last "a".
        for (const Loader* l = this; l; l = l->outer_) {
            chain = std::filesystem::path(l->file_).stem().string() + (chain.empty() ? "" : " > ") + chain;
            found = found || l->file_ == file;
        }
        return found;
    }
    // 0 in the file a load starts from, 1 inside a prefab it uses, 2 inside a prefab of that one.
    int PrefabDepth() const {
        int d = 0;
        for (const Loader* l = outer_; l; l = l->outer_) ++d;
        return d;
    }

    GameObject* MakePrefab(const nlohmann::json& prefab, GameObject* parent, const std::string& where) {
        if (!prefab.is_string()) {
            Error(where, "prefab", "expected a prefab name");
            return nullptr;
        }
        std::string name = prefab.get<std::string>();
        // A colon marks a prefab made by code, not read from a file. Only the first one splits the
        // name: "ship:red:big" asks the source "ship" for "red:big".
        auto colon = name.find(':');
        if (colon != std::string::npos) {
            auto it = prefabSources().find(name.substr(0, colon));
            if (it == prefabSources().end()) {
                Error(where, "prefab", "unknown prefab source '" + name.substr(0, colon) + "'");
                return nullptr;
            }
            std::string error;
            GameObject* g = it->second(world_, name.substr(colon + 1), parent, error);
            if (!g) Error(where, "prefab", error.empty() ? "could not be made" : error);
            return g;
        }
        std::string file;
        for (const std::string& f : prefabFolders()) {
            auto p = std::filesystem::path(f) / (name + ".json");
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) {
                file = p.string();
                break;
            }
        }
        if (file.empty()) file = FindContentFile("prefabs/" + name + ".json");
        // A name that contains ".." counts as not found even when one of the searches above hit a
        // file; the scan ahead passes over such names as well.
        if (file.empty() || name.find("..") != std::string::npos) {
            Error(where, "prefab", "prefab '" + name + "' not found");
            return nullptr;
        }
        // Checked before the file is parsed and made, since a prefab that includes itself would
        // otherwise go on until the depth limit stopped it with a less helpful message.
        if (std::string chain; IsBeingMade(file, chain)) {
            Error(where, "prefab", "prefab '" + name + "' includes itself (" + chain + " > " + name + ")");
            return nullptr;
        }
        // The one is for the prefab about to be made, which has no Loader yet.
        if (PrefabDepth() + 1 > SceneLimits::kMaxPrefabDepth) {
            Error(where, "prefab",
                  "prefabs nest more than " + std::to_string(SceneLimits::kMaxPrefabDepth) + " deep");
            return nullptr;
        }
        // This copy shares ownership of the JSON, so the tree stays alive while it is walked, even
        // if the cache replaces the entry meanwhile.
        const ParsedFile parsed = ParsedFiles::Shared().Get(file, /*keep=*/true);
        if (!parsed.json) {
            Error(where, "prefab",
                  file + " " + (parsed.readError.empty() ? parsed.parseError : parsed.readError));
            return nullptr;
        }
        Loader inner(world_, scene_, file, this);
        GameObject* g = inner.Instantiate(*parsed.json, parent, 0);
        inner.Resolve();
        // The inner Loader has already logged these lines under the prefab's file name, so they
        // are only copied; passing them through Error would log them twice.
        report.errors.insert(report.errors.end(), inner.report.errors.begin(), inner.report.errors.end());
        return g;
    }

    // Serves new objects, prefab instances and overrides alike. A property with a bad value is
    // reported and skipped, and the rest still apply.
    void ApplyObject(GameObject& g, const nlohmann::json& o, bool fromPrefab) {
        currentObject_ = g.path();
        if (o.contains("name")) {
            if (o["name"].is_string())
                g.setName(o["name"].get<std::string>());
            else
                Error(g.path(), "name", "expected a string");
            // The path contains the name, so it has to be taken again after a rename for later
            // errors to point at the right object.
            currentObject_ = g.path();
        }
        if (o.contains("tag")) {
            if (o["tag"].is_string())
                g.setTag(o["tag"].get<std::string>());
            else
                Error(g.path(), "tag", "expected a string");
        }
        if (o.contains("layer")) {
            const auto& l = o["layer"];
            if (long long layer = 0; IntegerInRange(l, 0, 31, layer))
                g.setLayer(int(layer));
            else
                Error(g.path(), "layer", "expected a layer number 0..31, got " + Brief(l));
        }
        if (o.contains("transform")) ApplyTransform(g, o["transform"]);
        if (o.contains("components")) {
            const auto& list = o["components"];
            if (!list.is_array()) {
                Error(g.path(), "components", "expected a list");
            } else {
                // On a prefab, a listed component of a type it already had is adjusted, not added again.
                std::unordered_map<const ComponentType*, Component*> had;
                // If the prefab has two components of one type, the later one ends up in the map
                // and is the one adjusted. Components added from this list are not entered: on an
                // object without a given type, listing it twice adds two, while on a prefab that
                // has it both listings adjust the same one.
                if (fromPrefab)
                    for (auto& existing : g.components()) had[&existing->type()] = existing.get();
                for (const auto& c : list) ApplyComponent(g, c, had);
            }
        }
        static const char* kKnown[] = {"name",     "tag",        "layer",  "active",    "transform",
                                       "children", "components", "prefab", "overrides", "comment"};
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : kKnown) known = known || it.key() == k;
            // "path" belongs to override entries, which come through here too, so it is let
            // through instead of being reported.
            if (!known && it.key() != "path") Error(g.path(), it.key(), "unknown object property");
        }
    }

    void ApplyTransform(GameObject& g, const nlohmann::json& t) {
        if (!t.is_object()) {
            Error(g.path(), "transform", "expected an object");
            return;
        }
        for (auto it = t.begin(); it != t.end(); ++it) {
            // The try sits inside the loop so that a bad position, say, is reported while rotation
            // and scale are still applied.
            try {
                if (it.key() == "position")
                    g.transform().setLocalPosition(ReadVec3(*it));
                else if (it.key() == "rotation")
                    g.transform().setLocalRotation(ReadRotation(*it));
                else if (it.key() == "scale")
                    g.transform().setLocalScale(ReadVec3(*it));
                else
                    Error(g.path(), "transform." + it.key(), "unknown transform property");
            } catch (const FieldError& e) {
                Error(g.path(), "transform." + it.key(), e.what());
            }
        }
    }

    void ApplyComponent(GameObject& g, const nlohmann::json& c,
                        const std::unordered_map<const ComponentType*, Component*>& had) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            Error(g.path(), "components", "each component needs a \"type\"");
            return;
        }
        std::string typeName = c["type"].get<std::string>();
        const ComponentType* type = ComponentType::FindByName(typeName);
        if (!type) {
            Error(g.path(), "components", "unknown component type '" + typeName + "'");
            return;
        }
        Component* comp = nullptr;
        if (auto it = had.find(type); it != had.end()) comp = it->second;
        if (!comp) {
            // Only a component that is really added uses up the budget; adjusting one the prefab
            // brought is free.
            if (!Spend(g.path())) return;
            comp = g.AddComponent(*type);
        }
        if (c.contains("enabled")) {
            if (c["enabled"].is_boolean())
                comp->setEnabled(c["enabled"].get<bool>());
            else
                Error(g.path(), typeName + ".enabled", "expected true or false");
        }
        // The JSON library keeps an object's keys sorted, so fields are set in alphabetical order,
        // not in the order written. A custom setter must not count on a field being set before it
        // because it stands first in the file.
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key() == "type" || it.key() == "enabled" || it.key() == "comment") continue;
            const auto* setter = type->FindField(it.key());
            if (!setter) {
                Error(g.path(), typeName + "." + it.key(), "unknown field");
                continue;
            }
            // Set before the setter runs because the setter may call back into ResolveObjectLater
            // or LoadAsset, which take the object and field for their messages from here.
            currentField_ = typeName + "." + it.key();
            currentObject_ = g.path();
            try {
                (*setter)(*comp, *it, *this);
            } catch (const FieldError& e) {
                Error(g.path(), currentField_, e.what());
            } catch (const nlohmann::json::exception& e) {
                Error(g.path(), currentField_, e.what());
            }
            currentField_.clear();
        }
    }

    void ApplyOverrides(GameObject& root, const nlohmann::json& list, int depth) {
        if (!list.is_array()) {
            Error(root.path(), "overrides", "expected a list");
            return;
        }
        for (const auto& o : list) {
            if (!o.is_object() || !o.contains("path") || !o["path"].is_string()) {
                Error(root.path(), "overrides", "each override needs a \"path\"");
                continue;
            }
            // The path starts below the instance's root, without the root's own name:
            // "Turret/Gun", not "Ship/Turret/Gun".
            Transform* t = root.transform().Find(o["path"].get<std::string>());
            if (!t) {
                Error(root.path(), "overrides", "no child '" + o["path"].get<std::string>() + "'");
                continue;
            }
            // Treated as coming from a prefab, so a listed component the child already has is
            // adjusted instead of added a second time.
            ApplyObject(t->gameObject(), o, true);
            if (o.contains("children")) InstantiateList(o["children"], &t->gameObject(), depth + 1);
            if (o.contains("active") && o["active"].is_boolean())
                t->gameObject().SetActive(o["active"].get<bool>());
        }
    }

    World& world_;
    // May be null; references are then looked up among the world's roots alone.
    Scene* scene_;
    std::string file_;
    const Loader* outer_;  // the file whose prefab this is
    std::shared_ptr<Budget> budget_;
    std::string currentObject_, currentField_;
    std::vector<PendingRef> pending_;
    std::unordered_map<std::string, GameObject*> found_;
    std::unordered_map<std::string, std::vector<GameObject*>> rootIndex_;
    std::unordered_map<const Transform*, std::unordered_map<std::string, Transform*>> childIndex_;
};

// Runs one load step; a fault nobody foresaw is reported like any other error, never thrown out of the
// loader.
template <class F>
void Shielded(Loader& loader, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        loader.Error("", "", std::string("could not be read: ") + e.what());
    }
}

}  // namespace

// Registering a prefix again replaces its source. A prefix that contains a colon would never be
// found, since names are cut at the first one.
void RegisterPrefabSource(const std::string& prefix, PrefabSource source) {
    prefabSources()[prefix] = std::move(source);
}

void RegisterPrefabSourceAhead(const std::string& prefix, PrefabSourceAhead ahead) {
    prefabSourcesAhead()[prefix] = std::move(ahead);
}

void AddPrefabFolder(const std::string& folder) { prefabFolders().push_back(folder); }

// Gathers the tables on the calling thread, so the worker that later runs the scan reads them from
// it and not from the live registries. The nf:: is needed because prefabFolders alone would name
// the member.
SceneAssetScan SceneAssetScan::Take() {
    return {ComponentType::AssetFieldsOfAllTypes(), nf::prefabFolders(), prefabSourcesAhead()};
}

void SceneAssetScan::PrepareAhead(const std::vector<std::string>& madeInCode) const {
    for (const std::string& prefab : madeInCode) {
        const auto colon = prefab.find(':');
        // A prefix with nothing registered for preparing ahead is passed over; the real load still
        // makes that prefab.
        if (auto it = prefabsAhead.find(prefab.substr(0, colon)); it != prefabsAhead.end() && it->second)
            it->second(prefab.substr(colon + 1));
    }
}

// Returns each pair of asset kind and name once, in the order first met, and fills madeInCode,
// when given, with the distinct prefab names that contain a colon. It follows the file format as
// the Loader does but touches no world, so it can run on a worker while a scene is showing.
std::vector<std::pair<std::type_index, std::string>> SceneAssetScan::AssetsNamedBy(
    const std::string& path, std::vector<std::string>* madeInCode) const {
    std::vector<std::pair<std::type_index, std::string>> found;
    std::set<std::pair<std::type_index, std::string>> seen;
    std::set<std::string> filesRead, codePrefabs;
    // The scan's own count, apart from a load's Budget. It counts objects only, and once it is
    // used up the remaining ones are silently passed over.
    int budget = SceneLimits::kMaxObjects;
    // Each file once (a prefab used many times names the same assets; one that includes itself ends);
    // bad files are left to the real load to report.
    // What it parses stays for the load that follows (the scene once, its prefabs for good).
    auto readFile = [&](const std::string& file, bool prefab) -> std::shared_ptr<const nlohmann::json> {
        if (!filesRead.insert(file).second) return nullptr;
        return ParsedFiles::Shared().ParseAhead(file, prefab).json;
    };
    auto name = [&](std::type_index type, const nlohmann::json& v) {
        // The kind is part of the key, so one name used for two kinds of asset is listed twice.
        // Values that are not strings are left for the load to report.
        if (v.is_string() && seen.emplace(type, v.get<std::string>()).second)
            found.emplace_back(type, v.get<std::string>());
    };
    // A std::function because the lambda calls itself for children and prefabs. Unlike in the
    // Loader, the depth runs on through prefabs instead of starting again at 0.
    std::function<void(const nlohmann::json&, int)> object = [&](const nlohmann::json& o, int depth) {
        if (!o.is_object() || depth > SceneLimits::kMaxObjectDepth || --budget < 0) return;
        if (auto p = o.find("prefab"); p != o.end() && p->is_string()) {
            const std::string prefab = p->get<std::string>();
            if (prefab.find(':') != std::string::npos) {
                if (madeInCode && codePrefabs.insert(prefab).second) madeInCode->push_back(prefab);
            } else if (prefab.find("..") == std::string::npos) {
                std::string file;
                for (const std::string& f : prefabFolders) {
                    std::error_code ec;
                    auto candidate = std::filesystem::path(f) / (prefab + ".json");
                    if (std::filesystem::is_regular_file(candidate, ec)) {
                        file = candidate.string();
                        break;
                    }
                }
                if (file.empty()) file = FindContentFile("prefabs/" + prefab + ".json");
                // The pointer lives as long as the if statement, which keeps the prefab's JSON
                // alive during the walk through it.
                if (auto inner = file.empty() ? nullptr : readFile(file, true)) object(*inner, depth + 1);
            }
        }
        if (auto c = o.find("components"); c != o.end() && c->is_array())
            for (const auto& component : *c) {
                if (!component.is_object() || !component.contains("type") || !component["type"].is_string())
                    continue;
                auto type = fields.find(component["type"].get<std::string>());
                // The table holds only types with asset fields, so a component without them ends
                // here, as does one of an unknown type.
                if (type == fields.end()) continue;
                for (const auto& [field, kind] : type->second) {
                    auto v = component.find(field);
                    if (v == component.end()) continue;
                    if (v->is_array())
                        for (const auto& each : *v) name(kind, each);
                    else
                        name(kind, *v);
                }
            }
        // Override entries hold components and children in the same form as objects do, so the
        // same walk finds the assets they name.
        for (const char* list : {"children", "overrides"})
            if (auto l = o.find(list); l != o.end() && l->is_array())
                for (const auto& child : *l) object(child, depth + 1);
    };
    if (auto scene = readFile(path, false);
        scene && scene->is_object() && scene->contains("objects") && (*scene)["objects"].is_array())
        for (const auto& o : (*scene)["objects"]) object(o, 0);
    return found;
}

namespace {
// A scene from its parsed file, or the reason it could not be parsed (`error`).
SceneLoadReport LoadParsedScene(World& world, Scene& scene, const nlohmann::json* parsed,
                                const std::string& error, const std::string& fileName) {
    // Made before the checks so that a file that did not parse is logged and reported in the same
    // form as any other fault.
    Loader loader(world, &scene, fileName);
    if (!parsed) {
        loader.Error("", "", error);
        return loader.report;
    }
    const nlohmann::json& j = *parsed;
    if (!j.is_object() || !j.contains("objects")) {
        loader.Error("", "objects", "a scene file is an object with an \"objects\" list");
        return loader.report;
    }
    // Opened only after the early returns, so each begin meets its end. Shielded stops exceptions
    // before they can jump over EndBatch. When SceneManager loads a file this batch sits inside
    // the one it has already opened.
    world.BeginBatch();
    Shielded(loader, [&] { loader.InstantiateList(j["objects"], nullptr, 0); });
    // A step of its own, so that objects made before a failure in the first step still get their
    // references.
    Shielded(loader, [&] { loader.Resolve(); });
    world.EndBatch();
    return loader.report;
}
}  // namespace

// Loads from text in memory, without the cache for the scene itself; prefabs it names still go
// through it. The file name labels errors and takes part in the check for prefabs that include
// themselves.
SceneLoadReport LoadSceneJson(World& world, Scene& scene, const std::string& text,
                              const std::string& fileName) {
    nlohmann::json j;
    std::string error;
    const bool parsed = ParseSceneText(text, j, error);
    return LoadParsedScene(world, scene, parsed ? &j : nullptr, error, fileName);
}

SceneLoadReport LoadSceneFile(World& world, Scene& scene, const std::string& path) {
    // Parsed ahead as the screen faded out to it, most often.
    const ParsedFile parsed = ParsedFiles::Shared().Get(path, /*keep=*/false);
    // Only a file that could not be read ends here; one that was read but not understood goes on
    // with null JSON and its parse error.
    if (!parsed.readError.empty()) {
        SceneLoadReport r;
        r.errors.push_back(path + ": " + parsed.readError);
        log::Error(r.errors.back());
        return r;
    }
    return LoadParsedScene(world, scene, parsed.json.get(), parsed.parseError, path);
}

SceneLoadReport InstantiateJson(World& world, const nlohmann::json& objects, GameObject* parent,
                                const std::string& fileName) {
    // With a parent, references are looked up first in the parent's scene; without one, in the
    // active scene.
    Loader loader(world, parent ? parent->scene() : world.scenes().activeScene(), fileName);
    // This JSON comes from the caller and has not been through ParseSceneText, so its nesting is
    // checked here before anything is made.
    if (ValueDepth(objects, SceneLimits::kMaxValueDepth) > SceneLimits::kMaxValueDepth) {
        loader.Error(
            "", "", "nests values more than " + std::to_string(SceneLimits::kMaxValueDepth) + " levels deep");
        return loader.report;
    }
    world.BeginBatch();
    Shielded(loader, [&] {
        // Takes either a list of objects or a single one. Both start at depth 0, however deep the
        // parent itself sits.
        if (objects.is_array())
            loader.InstantiateList(objects, parent, 0);
        else
            loader.Instantiate(objects, parent, 0);
    });
    Shielded(loader, [&] { loader.Resolve(); });
    world.EndBatch();
    return loader.report;
}

}  // namespace nf
