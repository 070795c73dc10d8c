#include "common/core/SceneFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/core/Assets.h"
#include "common/core/Log.h"
#include "common/core/World.h"

namespace nf {
namespace {

std::map<std::string, PrefabSource>& prefabSources() {
    static std::map<std::string, PrefabSource> s;
    return s;
}
std::vector<std::string>& prefabFolders() {
    static std::vector<std::string> f;
    return f;
}

// Reads one file's objects; collects errors instead of stopping at the first.
class Loader : public FieldReader {
  public:
    Loader(World& world, Scene* scene, std::string file)
        : world_(world), scene_(scene), file_(std::move(file)) {}

    SceneLoadReport report;

    void Error(const std::string& objectPath, const std::string& field, const std::string& what) {
        std::string line = file_ + ": object '" + objectPath + "'";
        if (!field.empty()) line += ", field '" + field + "'";
        line += ": " + what;
        log::Error(line);
        report.errors.push_back(line);
    }

    void ResolveObjectLater(const std::string& path, std::function<void(GameObject*)> assign) override {
        pending_.push_back(PendingRef{path, std::move(assign), currentObject_, currentField_});
    }

    std::shared_ptr<void> LoadAsset(const std::type_info& type, const std::string& name) override {
        std::string error;
        auto asset = nf::LoadAsset(std::type_index(type), name, &error);
        if (!asset) Error(currentObject_, currentField_, error);
        return asset;
    }

    void InstantiateList(const nlohmann::json& list, GameObject* parent) {
        if (!list.is_array()) {
            Error(parent ? parent->path() : "", "objects", "expected a list of objects");
            return;
        }
        for (const auto& o : list) Instantiate(o, parent);
    }

    GameObject* Instantiate(const nlohmann::json& o, GameObject* parent) {
        std::string where =
            (parent ? parent->path() + "/" : std::string()) +
            (o.is_object() && o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>()
                                                                          : std::string("?"));
        if (!o.is_object()) {
            Error(where, "", "expected an object, got " + o.dump());
            return nullptr;
        }
        GameObject* g = nullptr;
        if (o.contains("prefab")) {
            g = MakePrefab(o["prefab"], parent, where);
            if (!g) return nullptr;
        } else {
            g = world_.CreateObject(o.value("name", std::string("GameObject")), parent);
        }
        ApplyObject(*g, o, /*fromPrefab=*/o.contains("prefab"));
        if (o.contains("children")) InstantiateList(o["children"], g);
        if (o.contains("overrides")) ApplyOverrides(*g, o["overrides"]);
        if (o.contains("active")) {
            if (o["active"].is_boolean())
                g->SetActive(o["active"].get<bool>());
            else
                Error(g->path(), "active", "expected true or false");
        }
        return g;
    }

    void Resolve() {
        for (PendingRef& r : pending_) {
            GameObject* target = FindPath(r.path);
            if (!target) Error(r.object, r.field, "reference '" + r.path + "' does not name an object");
            r.assign(target);
        }
        pending_.clear();
    }

  private:
    struct PendingRef {
        std::string path;
        std::function<void(GameObject*)> assign;
        std::string object, field;
    };

    GameObject* FindPath(const std::string& path) {
        auto slash = path.find('/');
        std::string first = path.substr(0, slash);
        auto search = [&](const std::vector<GameObject*>& roots) -> GameObject* {
            for (GameObject* root : roots) {
                if (root->name() != first) continue;
                if (slash == std::string::npos) return root;
                if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
            }
            return nullptr;
        };
        if (scene_)
            if (GameObject* g = search(scene_->roots())) return g;
        if (GameObject* g = search(world_.AllRoots())) return g;
        return nullptr;
    }

    GameObject* MakePrefab(const nlohmann::json& prefab, GameObject* parent, const std::string& where) {
        if (!prefab.is_string()) {
            Error(where, "prefab", "expected a prefab name");
            return nullptr;
        }
        std::string name = prefab.get<std::string>();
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
        if (file.empty() || name.find("..") != std::string::npos) {
            Error(where, "prefab", "prefab '" + name + "' not found");
            return nullptr;
        }
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(text.str(), nullptr, true, true);
        } catch (const nlohmann::json::exception& e) {
            Error(where, "prefab", file + " is not valid JSON: " + e.what());
            return nullptr;
        }
        Loader inner(world_, scene_, file);
        GameObject* g = inner.Instantiate(j, parent);
        inner.Resolve();
        report.errors.insert(report.errors.end(), inner.report.errors.begin(), inner.report.errors.end());
        return g;
    }

    void ApplyObject(GameObject& g, const nlohmann::json& o, bool fromPrefab) {
        currentObject_ = g.path();
        if (o.contains("name")) {
            if (o["name"].is_string())
                g.setName(o["name"].get<std::string>());
            else
                Error(g.path(), "name", "expected a string");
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
            if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32)
                g.setLayer(l.get<int>());
            else
                Error(g.path(), "layer", "expected a layer number 0..31, got " + l.dump());
        }
        if (o.contains("transform")) ApplyTransform(g, o["transform"]);
        if (o.contains("components")) {
            const auto& list = o["components"];
            if (!list.is_array()) {
                Error(g.path(), "components", "expected a list");
            } else {
                for (const auto& c : list) ApplyComponent(g, c, fromPrefab);
            }
        }
        static const char* kKnown[] = {"name",     "tag",        "layer",  "active",    "transform",
                                       "children", "components", "prefab", "overrides", "comment"};
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : kKnown) known = known || it.key() == k;
            if (!known && it.key() != "path") Error(g.path(), it.key(), "unknown object property");
        }
    }

    void ApplyTransform(GameObject& g, const nlohmann::json& t) {
        if (!t.is_object()) {
            Error(g.path(), "transform", "expected an object");
            return;
        }
        for (auto it = t.begin(); it != t.end(); ++it) {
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

    void ApplyComponent(GameObject& g, const nlohmann::json& c, bool fromPrefab) {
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
        if (fromPrefab) {
            // On a prefab, a listed component that is already there is adjusted, not added again.
            for (auto& existing : g.components())
                if (&existing->type() == type) comp = existing.get();
        }
        if (!comp) comp = g.AddComponent(*type);
        if (c.contains("enabled")) {
            if (c["enabled"].is_boolean())
                comp->setEnabled(c["enabled"].get<bool>());
            else
                Error(g.path(), typeName + ".enabled", "expected true or false");
        }
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key() == "type" || it.key() == "enabled" || it.key() == "comment") continue;
            const auto* setter = type->FindField(it.key());
            if (!setter) {
                Error(g.path(), typeName + "." + it.key(), "unknown field");
                continue;
            }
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

    void ApplyOverrides(GameObject& root, const nlohmann::json& list) {
        if (!list.is_array()) {
            Error(root.path(), "overrides", "expected a list");
            return;
        }
        for (const auto& o : list) {
            if (!o.is_object() || !o.contains("path") || !o["path"].is_string()) {
                Error(root.path(), "overrides", "each override needs a \"path\"");
                continue;
            }
            Transform* t = root.transform().Find(o["path"].get<std::string>());
            if (!t) {
                Error(root.path(), "overrides", "no child '" + o["path"].get<std::string>() + "'");
                continue;
            }
            ApplyObject(t->gameObject(), o, true);
            if (o.contains("children")) InstantiateList(o["children"], &t->gameObject());
            if (o.contains("active") && o["active"].is_boolean())
                t->gameObject().SetActive(o["active"].get<bool>());
        }
    }

    World& world_;
    Scene* scene_;
    std::string file_;
    std::string currentObject_, currentField_;
    std::vector<PendingRef> pending_;
};

}  // namespace

void RegisterPrefabSource(const std::string& prefix, PrefabSource source) {
    prefabSources()[prefix] = std::move(source);
}

void AddPrefabFolder(const std::string& folder) { prefabFolders().push_back(folder); }

SceneLoadReport LoadSceneJson(World& world, Scene& scene, const std::string& text,
                              const std::string& fileName) {
    Loader loader(world, &scene, fileName);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::exception& e) {
        loader.Error("", "", std::string("not valid JSON: ") + e.what());
        return loader.report;
    }
    if (!j.is_object() || !j.contains("objects")) {
        loader.Error("", "objects", "a scene file is an object with an \"objects\" list");
        return loader.report;
    }
    world.BeginBatch();
    loader.InstantiateList(j["objects"], nullptr);
    loader.Resolve();
    world.EndBatch();
    return loader.report;
}

SceneLoadReport LoadSceneFile(World& world, Scene& scene, const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        SceneLoadReport r;
        r.errors.push_back(path + ": cannot be read");
        log::Error(r.errors.back());
        return r;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadSceneJson(world, scene, text.str(), path);
}

SceneLoadReport InstantiateJson(World& world, const nlohmann::json& objects, GameObject* parent,
                                const std::string& fileName) {
    Loader loader(world, parent ? parent->scene() : world.scenes().activeScene(), fileName);
    world.BeginBatch();
    if (objects.is_array())
        loader.InstantiateList(objects, parent);
    else
        loader.Instantiate(objects, parent);
    loader.Resolve();
    world.EndBatch();
    return loader.report;
}

}  // namespace nf
