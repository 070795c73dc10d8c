// The running game: every scene object, the scenes, game time, this frame's input and the services that
// advance with the frame (tweens, audio, ...). One world runs at a time; tests make their own.
//
// One frame (Frame), in this order:
//   1. the platform (or a script) has put this frame's input into input();
//   2. components created since the last frame get Start (Awake ran when they were created);
//   3. Update of every enabled component on every active object, scene by scene in load order, objects
//      depth first in child order, components in the order they were added;
//   4. timed routines whose wait is over resume, in the same order;
//   5. services advance (tweens with their update and completion calls, audio positions, particles);
//   6. objects and components marked for destruction are destroyed; pending scene loads finish;
//   7. (the app, after Frame returns) every camera renders, by depth.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/core/GameObject.h"
#include "common/core/MessageArg.h"
#include "common/core/Registry.h"
#include "common/core/Scene.h"
#include "common/core/Time.h"
#include "common/input/Input.h"
#include "common/routine/Routine.h"

namespace nf {

class World;

// Something that advances once per frame after routines (tweens, audio, particles), found by type.
class WorldService {
  public:
    virtual ~WorldService() = default;
    virtual void Advance(World&) {}
    // Order among services: lower first.
    virtual int order() const { return 0; }
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running (the last one created while none is running).
    static World* Current();

    // --- objects
    // A new active object at the scene root (of the active scene), or under a parent.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Marks the object, its children and their components for destruction at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Keeps a root object (and its children) across scene loads.
    void DontDestroyOnLoad(GameObject* object);

    // Active objects only, like a player would see them. A name with '/' is a path from a scene root.
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* root : AllRoots())
            if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* root : AllRoots()) {
            auto part = root->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    // Every scene's roots in scene order (the persistent scene first).
    std::vector<GameObject*> AllRoots() const;
    std::size_t objectCount() const { return objects_.size(); }

    // --- named messages: the method of that name on every component of the object that has one
    void SendMessage(GameObject* target, std::string_view message, const MessageArg& arg = {});
    void SendMessage(GameObject* target, MessageId message, const MessageArg& arg = {});
    // The object, then each of its ancestors.
    void SendMessageUpwards(GameObject* target, std::string_view message, const MessageArg& arg = {});

    // --- frame
    void Frame(float deltaTime);
    // A scene was loaded during the last frame: its components start in the next one, so until then its
    // objects stand as its file lays them out (overlays on the screen, the fader not yet over it). The
    // renderer shows the frame before once more rather than that.
    bool loadedSceneInFrame() const { return loadedSceneInFrame_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    // The size of the screen (drawable pixels) that cameras and pointer positions refer to.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 size) { screenSize_ = size; }
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    SceneManager& scenes() { return *scenes_; }

    // --- services, made on first use
    template <class S>
    S& Service() {
        auto it = services_.find(typeid(S));
        if (it != services_.end()) return static_cast<S&>(*it->second);
        auto made = std::make_unique<S>(*this);
        S& ref = *made;
        AddService(typeid(S), std::move(made));
        return ref;
    }
    template <class S>
    S* FindService() const {
        auto it = services_.find(typeid(S));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }

    // --- used by GameObject, Component and the scene loader
    void OnComponentAdded(Component& c);
    void OnActiveChanged(GameObject& object, bool wasActive);
    void OnEnabledChanged(Component& c, bool wasEnabled);
    void RemoveRoot(GameObject& object);
    void AddRoot(GameObject& object, Scene* scene, int index = -1);
    // Awake and OnEnable for components created while a scene file was being read.
    void BeginBatch();
    void EndBatch();
    void DestroyNow(GameObject* object);
    void DestroyScene(Scene& scene);
    bool isInFrame() const { return inFrame_; }
    const RoutineClock& routineClock() const { return clock_; }

  private:
    void AddService(std::type_index type, std::unique_ptr<WorldService> service);
    void Awaken(Component& c);
    void CollectComponents(std::vector<Component*>& out) const;
    void FlushDestroyed();
    void MakeCurrent();

    std::unordered_map<std::uint64_t, std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> toStart_;
    std::vector<Component*> frameList_;
    std::uint64_t frameListVersion_ = 0;
    bool frameListValid_ = false;
    std::vector<Component*> awakeBatch_;
    int batchDepth_ = 0;
    bool destroyQueued_ = false;
    std::unordered_map<std::type_index, std::unique_ptr<WorldService>> services_;
    std::vector<WorldService*> serviceOrder_;
    std::unique_ptr<SceneManager> scenes_;
    Time time_;
    RoutineClock clock_;
    Input input_;
    Vec2 screenSize_{1280, 720};
    bool quitRequested_ = false;
    bool inFrame_ = false;
    bool loadedSceneInFrame_ = false;
    std::uint64_t nextId_ = 1;
    World* previous_ = nullptr;
};

// Shorthands for game code, on the running world.
inline void SendMessage(GameObject* target, std::string_view message, const MessageArg& arg = {}) {
    if (target) target->world().SendMessage(target, message, arg);
}
inline void SendMessageUpwards(GameObject* target, std::string_view message, const MessageArg& arg = {}) {
    if (target) target->world().SendMessageUpwards(target, message, arg);
}

}  // namespace nf
