// Scenes: named groups of root objects, loaded by name in place of the others or on top of them, at once or
// over a later frame. Objects marked to survive loads live in a scene of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nf {

class GameObject;
class World;

class Scene {
  public:
    Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<GameObject*>& roots() const { return roots_; }

  private:
    friend class World;
    friend class SceneManager;
    std::string name_;
    int handle_;
    bool loaded_ = false;
    std::vector<GameObject*> roots_;
};

enum class LoadSceneMode { Single, Additive };

// Waitable result of an asynchronous scene load: a routine can `co_await` it.
class AsyncOperation {
  public:
    AsyncOperation() : state_(std::make_shared<State>()) {}
    bool isDone() const { return state_->done; }
    bool succeeded() const { return state_->succeeded; }

  private:
    friend class SceneManager;
    struct State {
        bool done = false;
        bool succeeded = false;
    };
    std::shared_ptr<State> state_;
};

// Builds a scene's content in code (tests, tools); a scene file is looked up when no builder has the name.
using SceneBuilder = std::function<bool(World&, Scene&)>;

class SceneManager {
  public:
    explicit SceneManager(World& world);
    ~SceneManager();

    // Folders searched for "<name>.json", in order (generated content first, then sources).
    void AddSearchFolder(std::string folder);
    const std::vector<std::string>& searchFolders() const { return folders_; }
    void RegisterBuilder(std::string name, SceneBuilder builder);
    // Where the file of a scene is, or empty.
    std::string FindSceneFile(const std::string& name) const;
    // A builder or a file of that name exists.
    bool HasScene(const std::string& name) const;

    // Takes effect at the end of this frame (after destruction), like any change that removes objects
    // the caller may still be using. Returns false if no scene of that name exists.
    bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads at the end of the next frame; the operation is done from then on.
    AsyncOperation LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads right now (start-up, tools, tests). False when the scene is missing or had faults (logged);
    // a scene with faults is still loaded as far as it could be.
    bool LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(const std::string& name);
    // Starts reading and decoding, on a worker thread, the pictures and sounds a scene's file names, while
    // the present scene still shows (as the screen fades out to it): the scene's load then finds them
    // ready instead of decoding them in the frame that shows it. Scenes made by a builder are left alone.
    // In runs with a fixed step a load waits for every load ahead asked before it, so they repeat exactly.
    void LoadAssetsAhead(const std::string& name);

    Scene* activeScene() const { return active_; }
    // How many scenes have been loaded or made so far.
    int scenesMade() const { return nextHandle_ - 1; }
    Scene* GetSceneByName(const std::string& name) const;
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene& persistentScene() const { return *persistent_; }
    // A fresh empty scene, made active (the starting point of tests and code-built scenes).
    Scene& CreateScene(const std::string& name);

    // Called by the world at the end of each frame.
    void FinishPendingLoads();

  private:
    struct Pending {
        std::string name;
        LoadSceneMode mode;
        int framesToWait;
        std::shared_ptr<AsyncOperation::State> op;
    };
    bool DoLoad(const std::string& name, LoadSceneMode mode);

    World& world_;
    std::vector<std::string> folders_;
    std::vector<std::pair<std::string, SceneBuilder>> builders_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistentHolder_;
    Scene* persistent_ = nullptr;
    Scene* active_ = nullptr;
    std::vector<Pending> pending_;
    int nextHandle_ = 1;
    // Frames until the memory the last scene change freed goes back to the system (0: nothing to give).
    static constexpr int kFramesBeforeTrim = 12;
    int framesToTrim_ = 0;
};

}  // namespace nf
