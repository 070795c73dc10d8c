/*
 * Runs the game's object graph frame by frame: it owns every scene object, drives component
 * callbacks and decides when things are freed. New components pass through Awaken and then wait in
 * toStart_ until a Frame gives them Start. Destroy just sets flags, and FlushDestroyed acts on
 * them late in the frame, so raw pointers held during updates stay good. The flags awoken_,
 * started_ and enableNotified_ on each component record which callbacks it has had, which keeps
 * OnEnable and OnDisable paired. Every change to the structure is noted so that Frame knows when
 * its cached component list is stale.
 */
#include "common/core/World.h"

#include <algorithm>

#include "common/core/Assets.h"
#include "common/core/Log.h"

namespace nf {
namespace {
// The routine clock is switched together with this pointer, so routines read the time of the world
// that is current.
World* gCurrent = nullptr;

// A fault in one behaviour is logged and skipped for that call; the game goes on.
template <class F>
void Guarded(const Component& c, const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        log::Error(std::string(what) + " of " + c.typeName() + " on " + c.gameObject().path() +
                   " failed: " + e.what());
    } catch (...) {
        log::Error(std::string(what) + " of " + c.typeName() + " on " + c.gameObject().path() + " failed");
    }
}

// Visits a parent before its children. The child list is copied after f has run on the parent, so
// children that f adds there are visited too. The copy holds plain pointers, so f must not free
// any object of the subtree.
template <class F>
void VisitSubtree(GameObject& root, F&& f) {
    f(root);
    // Children may be re-parented by callbacks; walk a copy.
    std::vector<Transform*> kids = root.transform().children();
    for (Transform* c : kids) VisitSubtree(c->gameObject(), f);
}
}  // namespace

// The scene manager is built before the body runs, so Current() still names the previous world
// while its constructor is at work.
World::World() : scenes_(std::make_unique<SceneManager>(*this)) {
    previous_ = gCurrent;
    gCurrent = this;
    SetRoutineClock(&clock_);
}

World::~World() {
    // Loads ahead were for this world's next scene. One still running when the game ends would go on
    // into the program's exit, writing to parts of it (the queue of pictures to upload) already torn down.
    CancelLoadsAhead();
    // Destroy every object while services still exist (components may talk to them on the way out).
    std::vector<GameObject*> roots = AllRoots();
    // DestroyNow takes each root out of its scene's list, so the loop walks the copy made by
    // AllRoots.
    for (GameObject* r : roots) DestroyNow(r);
    objects_.clear();
    scenes_.reset();
    services_.clear();
    // Worlds nest: the current one hands back to the world that was current when it was made.
    // previous_ is a plain pointer, so that earlier world must still be alive here.
    if (gCurrent == this) gCurrent = previous_;
    if (gCurrent)
        SetRoutineClock(&gCurrent->clock_);
    else
        SetRoutineClock(nullptr);
}

World* World::Current() { return gCurrent; }

void World::MakeCurrent() {
    gCurrent = this;
    SetRoutineClock(&clock_);
}

// Ids start at 1 and are not reused within a world. Under a parent the object becomes the last
// child and takes the parent's scene. The links are set directly rather than through SetParent,
// which leaves no stale matrix because a new transform starts out dirty.
GameObject* World::CreateObject(std::string name, GameObject* parent) {
    GameObject::NoteStructureChange();
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    raw->id_ = nextId_++;
    objects_.emplace(raw->id_, std::move(obj));
    if (parent) {
        raw->scene_ = parent->scene_;
        raw->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&raw->transform_);
    } else {
        Scene* s = scenes_->activeScene();
        if (!s) s = &scenes_->CreateScene("Untitled");
        AddRoot(*raw, s);
    }
    return raw;
}

// An index outside the list appends. With three roots, index 1 inserts before the second, while -1
// or 3 puts the object last. Just the object's own scene_ is set; a caller moving a whole tree
// must update the descendants itself, as DontDestroyOnLoad does.
void World::AddRoot(GameObject& object, Scene* scene, int index) {
    GameObject::NoteStructureChange();
    if (!scene) scene = scenes_->activeScene();
    if (!scene) scene = &scenes_->CreateScene("Untitled");
    object.scene_ = scene;
    auto& roots = scene->roots_;
    if (index < 0 || index >= int(roots.size()))
        roots.push_back(&object);
    else
        roots.insert(roots.begin() + index, &object);
}

// Leaves scene_ pointing at the old scene. An object that is not in the root list is ignored.
void World::RemoveRoot(GameObject& object) {
    GameObject::NoteStructureChange();
    if (!object.scene_) return;
    auto& roots = object.scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
}

// Given a child, it keeps the child's whole tree, because the topmost ancestor is what moves to
// the persistent scene.
void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    GameObject& root = object->transform().root()->gameObject();
    Scene& keep = scenes_->persistentScene();
    if (root.scene_ == &keep) return;
    // Removal has to come first: it finds the old list through scene_, which AddRoot overwrites.
    RemoveRoot(root);
    AddRoot(root, &keep);
    VisitSubtree(root, [&](GameObject& g) { g.scene_ = &keep; });
}

void World::Destroy(GameObject* object) {
    GameObject::NoteStructureChange();
    if (!object || object->destroyPending_) return;
    // Marking the components as well makes the rest of this frame's updates, routines and messages
    // pass them by, although they exist until FlushDestroyed.
    VisitSubtree(*object, [](GameObject& g) {
        g.destroyPending_ = true;
        for (auto& c : g.components_) c->destroyPending_ = true;
    });
    destroyQueued_ = true;
}

void World::Destroy(Component* component) {
    GameObject::NoteStructureChange();
    if (!component || component->destroyPending_) return;
    component->destroyPending_ = true;
    destroyQueued_ = true;
}

// Returns a copy, so callers may add or remove roots while walking it.
std::vector<GameObject*> World::AllRoots() const {
    std::vector<GameObject*> out = scenes_->persistentScene().roots_;
    for (const auto& s : scenes_->scenes()) out.insert(out.end(), s->roots_.begin(), s->roots_.end());
    return out;
}

namespace {
// Depth first, a parent before its children. An inactive or marked object hides everything below
// it, so no separate check of the ancestors is needed.
GameObject* FindByName(GameObject& g, std::string_view name) {
    if (!g.activeSelf() || g.isDestroyPending()) return nullptr;
    if (g.name() == name) return &g;
    for (Transform* c : g.transform().children())
        if (GameObject* f = FindByName(c->gameObject(), name)) return f;
    return nullptr;
}
GameObject* FindByTag(GameObject& g, std::string_view tag) {
    if (!g.activeSelf() || g.isDestroyPending()) return nullptr;
    if (g.tag() == tag) return &g;
    for (Transform* c : g.transform().children())
        if (GameObject* f = FindByTag(c->gameObject(), tag)) return f;
    return nullptr;
}
}  // namespace

// For "A/B/C" the root must be named "A" and its transform looks up "B/C". When that fails the
// search goes on, since another root may share the name.
GameObject* World::Find(std::string_view nameOrPath) const {
    auto slash = nameOrPath.find('/');
    for (GameObject* root : AllRoots()) {
        if (slash == std::string_view::npos) {
            if (GameObject* f = FindByName(*root, nameOrPath)) return f;
            continue;
        }
        if (root->name() != nameOrPath.substr(0, slash) || !root->activeSelf() || root->isDestroyPending())
            continue;
        Transform* t = root->transform().Find(nameOrPath.substr(slash + 1));
        // The path lookup goes through the transform, so the whole chain's activity is tested
        // here, including the nodes between root and target.
        if (t && t->gameObject().activeInHierarchy() && !t->gameObject().isDestroyPending())
            return &t->gameObject();
    }
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (GameObject* root : AllRoots())
        if (GameObject* f = FindByTag(*root, tag)) return f;
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* root : AllRoots()) {
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->activeSelf() || g->isDestroyPending()) continue;
            if (g->tag() == tag) out.push_back(g);
            auto& kids = g->transform().children();
            // Children go onto the stack in reverse so the first is popped first: for children X,
            // Y the stack gets Y, then X, and X with its subtree comes out before Y.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
        }
    }
    return out;
}

void World::SendMessage(GameObject* target, std::string_view message, const MessageArg& arg) {
    SendMessage(target, MessageId(message), arg);
}

void World::SendMessage(GameObject* target, MessageId message, const MessageArg& arg) {
    if (!target || target->destroyPending_ || !target->activeInHierarchy()) return;
    // A receiver may add or remove components; call the ones present when the message arrived.
    std::vector<Ref<Component>> receivers;
    for (auto& c : target->components_) receivers.emplace_back(c.get());
    for (auto& ref : receivers) {
        Component* c = ref.get();
        // An earlier receiver may have destroyed or marked this one since the list was taken.
        if (!c || c->destroyPending_) continue;
        if (auto* handler = c->type().FindMessage(message))
            Guarded(*c, message.name().c_str(), [&] { (*handler)(*c, arg); });
    }
}

// The chain is fixed before any handler runs, so a handler that re-parents the object does not
// change who is asked. Inactive ancestors are skipped by SendMessage, but the ones above them
// still get their turn.
void World::SendMessageUpwards(GameObject* target, std::string_view message, const MessageArg& arg) {
    MessageId id(message);
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent())
        chain.emplace_back(&t->gameObject());
    for (auto& g : chain)
        if (GameObject* o = g.get()) SendMessage(o, id, arg);
}

// Inside a batch Awake waits for EndBatch; on an inactive object it waits for OnActiveChanged.
// Outside a batch Awake runs before the component is queued, so components added by that Awake
// stand ahead of it in toStart_.
void World::OnComponentAdded(Component& c) {
    GameObject::NoteStructureChange();
    if (batchDepth_ > 0) {
        awakeBatch_.push_back(&c);
    } else if (c.object_->activeInHierarchy()) {
        Awaken(c);
    }
    toStart_.push_back(&c);
}

// awoken_ is set before the call, so Awake cannot be entered twice, and one that throws is not
// retried. The conditions for OnEnable are read after Awake because it may have disabled or
// destroyed the component, or already caused OnEnable through OnEnabledChanged.
void World::Awaken(Component& c) {
    if (c.awoken_ || c.destroyPending_) return;
    c.awoken_ = true;
    Guarded(c, "Awake", [&c] { c.Awake(); });
    if (c.enabled_ && !c.enableNotified_ && !c.destroyPending_ && c.object_->activeInHierarchy()) {
        c.enableNotified_ = true;
        Guarded(c, "OnEnable", [&c] { c.OnEnable(); });
    }
}

void World::BeginBatch() { ++batchDepth_; }

// Batches nest, and just the outermost end does the work. The list is swapped out first and the
// depth is already 0, so a component added by one of these Awakes is awoken at once instead of
// growing the list being walked. Those on inactive objects are dropped here and awoken when their
// object becomes active.
void World::EndBatch() {
    if (--batchDepth_ > 0) return;
    std::vector<Component*> batch;
    batch.swap(awakeBatch_);
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& r : refs)
        if (Component* c = r.get(); c && c->object_->activeInHierarchy()) Awaken(*c);
}

void World::OnActiveChanged(GameObject& object, bool wasActive) {
    GameObject::NoteStructureChange();
    bool now = object.activeInHierarchy();
    // Switching an object under an inactive parent changes nothing in effect: it was inactive in
    // the hierarchy before and still is.
    if (now == wasActive) return;
    std::vector<Ref<Component>> affected;
    // Only objects whose own chain to `object` is active change state.
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g != &object && !g->activeSelf_) continue;
        for (auto& c : g->components_) affected.emplace_back(c.get());
        auto& kids = g->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    for (auto& r : affected) {
        Component* c = r.get();
        if (!c || c->destroyPending_) continue;
        if (now) {
            if (!c->awoken_) {
                // During a batch the component already waits in awakeBatch_, and EndBatch awakens
                // it if its object is active by then.
                if (batchDepth_ == 0) Awaken(*c);
            } else if (c->enabled_ && !c->enableNotified_) {
                c->enableNotified_ = true;
                Guarded(*c, "OnEnable", [c] { c->OnEnable(); });
            }
        } else {
            // Deactivating an object ends its routines, as it would on a device.
            c->StopAllRoutines();
            // A component that never had OnEnable, such as a disabled one, gets no OnDisable
            // either.
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                Guarded(*c, "OnDisable", [c] { c->OnDisable(); });
            }
        }
    }
}

// Compares enabled_ with what the component was last told, so setting the same value again calls
// nothing.
void World::OnEnabledChanged(Component& c, bool wasEnabled) {
    GameObject::NoteStructureChange();
    (void)wasEnabled;
    if (!c.object_->activeInHierarchy() || c.destroyPending_) return;
    if (!c.awoken_) {
        if (batchDepth_ == 0) Awaken(c);
        return;
    }
    if (c.enabled_ && !c.enableNotified_) {
        c.enableNotified_ = true;
        Guarded(c, "OnEnable", [&c] { c.OnEnable(); });
    } else if (!c.enabled_ && c.enableNotified_) {
        c.enableNotified_ = false;
        Guarded(c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

// Disabled and not yet started components are listed too; Frame tests those states at each call,
// since they can change while the list is walked.
void World::CollectComponents(std::vector<Component*>& out) const {
    out.clear();
    for (GameObject* root : AllRoots()) {
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g->activeSelf_ || g->destroyPending_) continue;
            for (auto& c : g->components_) out.push_back(c.get());
            auto& kids = g->transform().children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
        }
    }
}

void World::Frame(float deltaTime) {
    MakeCurrent();
    inFrame_ = true;
    const int scenesBefore = scenes_->scenesMade();
    // A positive fixedStep replaces the measured time, so each frame then advances game time by
    // the same amount.
    time_.deltaTime = time_.fixedStep > 0 ? time_.fixedStep : deltaTime;
    time_.time += time_.deltaTime;
    time_.frameCount += 1;
    clock_ = RoutineClock{time_.time, time_.frameCount};

    // 2. Start, for components that have not had it and are now enabled on an active object.
    {
        std::vector<Component*> pending;
        // Swapping the queue out means components created by a Start wait until the next frame for
        // theirs.
        pending.swap(toStart_);
        std::vector<Ref<Component>> refs(pending.begin(), pending.end());
        for (auto& r : refs) {
            Component* c = r.get();
            if (!c || c->destroyPending_ || c->started_) continue;
            if (c->awoken_ && c->isActiveAndEnabled()) {
                c->started_ = true;
                Guarded(*c, "Start", [c] { c->Start(); });
            } else {
                // Not awake, disabled or on an inactive object: it stays queued and is tried again
                // each frame.
                toStart_.push_back(c);
            }
        }
    }

    // 3. Update. Components are collected once; destruction is deferred, so the pointers stay valid. The
    // list is kept while no object, component, activation or order has changed since it was made: most
    // frames change none, and walking every object each frame is a good part of a quiet frame's logic.
    if (!frameListValid_ || frameListVersion_ != GameObject::structureVersion()) {
        frameListVersion_ = GameObject::structureVersion();
        CollectComponents(frameList_);
        frameListValid_ = true;
    }
    for (Component* c : frameList_) {
        // Tested right before each call because an earlier Update in this same pass may have
        // destroyed, disabled or deactivated the component.
        if (c->destroyPending_ || !c->started_ || !c->enabled_ || !c->object_->activeInHierarchy()) continue;
        Guarded(*c, "Update", [c] { c->Update(); });
    }

    // 4. Routines.
    for (Component* c : frameList_) {
        // enabled_ is not tested, so a disabled component's routines go on as long as its object
        // is active.
        if (c->destroyPending_ || c->routines_.empty() || !c->object_->activeInHierarchy()) continue;
        c->TickRoutines();
    }

    // 5. Services (tweens, audio, particles).
    // A service may be made during another's advance (a tween's completion starting the movie): walk a
    // copy, and the new one advances from the next frame.
    std::vector<WorldService*> services = serviceOrder_;
    for (WorldService* s : services) s->Advance(*this);

    // 6. Destruction and scene loads.
    FlushDestroyed();
    scenes_->FinishPendingLoads();
    FlushDestroyed();
    loadedSceneInFrame_ = scenes_->scenesMade() != scenesBefore;
    inFrame_ = false;
}

void World::FlushDestroyed() {
    if (!destroyQueued_) return;
    // frameList_ still holds pointers that are freed below; noting the change makes the next Frame
    // rebuild it before use.
    GameObject::NoteStructureChange();
    // Cleared before the callbacks, so a Destroy made from OnDisable or OnDestroy sets it again
    // and is picked up by the next flush.
    destroyQueued_ = false;
    std::vector<GameObject*> objectRoots;
    std::vector<Component*> lone;
    for (auto& [id, obj] : objects_) {
        if (obj->destroyPending_) {
            Transform* p = obj->transform_.parent();
            // Takes just the top of each marked subtree, since DestroyNow handles everything
            // below. If a parent and its child are both marked, the child is left out; listing it
            // would leave a dangling pointer once the parent is destroyed.
            if (!p || !p->gameObject().destroyPending_) objectRoots.push_back(obj.get());
        } else {
            for (auto& c : obj->components_)
                if (c->destroyPending_) lone.push_back(c.get());
        }
    }
    for (Component* c : lone) {
        if (c->enableNotified_) {
            c->enableNotified_ = false;
            Guarded(*c, "OnDisable", [c] { c->OnDisable(); });
        }
        if (c->awoken_) Guarded(*c, "OnDestroy", [c] { c->OnDestroy(); });
        c->routines_.clear();
        auto& list = c->object_->components_;
        // Both queues hold plain pointers, so the component must leave them before the erase from
        // its object's list frees it.
        toStart_.erase(std::remove(toStart_.begin(), toStart_.end(), c), toStart_.end());
        awakeBatch_.erase(std::remove(awakeBatch_.begin(), awakeBatch_.end(), c), awakeBatch_.end());
        list.erase(std::find_if(list.begin(), list.end(), [c](auto& u) { return u.get() == c; }));
    }
    for (GameObject* g : objectRoots) DestroyNow(g);
}

// Frees the subtree at once. Not to be called from an Update or a routine, because it empties
// frameList_, which Frame is walking at that time; Destroy is the call for those.
void World::DestroyNow(GameObject* object) {
    GameObject::NoteStructureChange();
    if (!object) return;
    std::vector<GameObject*> subtree;
    VisitSubtree(*object, [&](GameObject& g) {
        g.destroyPending_ = true;
        subtree.push_back(&g);
    });
    // Every OnDisable in the subtree runs before the first OnDestroy, and nothing is freed until
    // both passes are done, so callbacks can still reach their neighbours.
    for (GameObject* g : subtree)
        for (auto& c : g->components_) {
            c->destroyPending_ = true;
            if (c->enableNotified_) {
                c->enableNotified_ = false;
                Guarded(*c, "OnDisable", [&c] { c->OnDisable(); });
            }
        }
    for (GameObject* g : subtree)
        for (auto& c : g->components_) {
            if (c->awoken_) Guarded(*c, "OnDestroy", [&c] { c->OnDestroy(); });
            c->routines_.clear();
        }
    // Unlinked from the parent or the scene's roots before the memory goes, so neither keeps a
    // pointer to it.
    if (Transform* p = object->transform_.parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &object->transform_), sib.end());
    } else {
        RemoveRoot(*object);
    }
    auto gone = [&](Component* c) {
        return std::any_of(subtree.begin(), subtree.end(), [c](GameObject* g) { return c->object_ == g; });
    };
    toStart_.erase(std::remove_if(toStart_.begin(), toStart_.end(), gone), toStart_.end());
    awakeBatch_.erase(std::remove_if(awakeBatch_.begin(), awakeBatch_.end(), gone), awakeBatch_.end());
    frameList_.clear();
    frameListValid_ = false;
    // The list has parents first, so walking it backwards frees children before their parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) objects_.erase((*it)->id_);
}

void World::DestroyScene(Scene& scene) {
    // Copied because DestroyNow removes each root from scene.roots_.
    std::vector<GameObject*> roots = scene.roots_;
    for (GameObject* r : roots) DestroyNow(r);
}

// The type must not be registered yet, which Service() checks: emplace would keep the old entry
// and free the new service, while serviceOrder_ still took its pointer.
void World::AddService(std::type_index type, std::unique_ptr<WorldService> service) {
    WorldService* raw = service.get();
    services_.emplace(type, std::move(service));
    serviceOrder_.push_back(raw);
    // The stable sort keeps services of equal order in the sequence they were made: with orders 0
    // and 10 present, a new 0 lands between them.
    std::stable_sort(serviceOrder_.begin(), serviceOrder_.end(),
                     [](WorldService* a, WorldService* b) { return a->order() < b->order(); });
}

}  // namespace nf
