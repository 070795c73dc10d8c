/*
 * Steps small worlds by hand and compares what their components, lookups and log report with what
 * is expected. Journal components append their lifecycle calls to a vector owned by the test, so a
 * whole run is compared as one list of strings. Other components throw on purpose or ask for a
 * scene from Update, while test::Recorder and test::LogCapture show what neighbours received and
 * what was logged. Awake runs before AddComponent returns, so static members steer components from
 * before they exist; a test that sets one resets it before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "TestSupport.h"
#include "common/core/Assets.h"
#include "common/core/World.h"

namespace nf {
namespace {

// Writes each lifecycle call into a shared journal.
class Journal : public Component {
  public:
    // Components made during a frame note their Awake here before anyone can set `out`.
    static inline std::vector<std::string>* current = nullptr;
    // Read at construction, since AddComponent runs Awake and OnEnable before the caller gets the
    // pointer. While `current` is null those two calls go unrecorded, which keeps setup out of the
    // lists.
    std::vector<std::string>* out = current;
    std::string label = "?";
    bool spawnInUpdate = false;

  protected:
    void Note(const char* what) {
        // The label is read at the moment of the call, so renaming a component changes just its
        // later entries.
        if (out) out->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (spawnInUpdate) {
            // Cleared before the add, so this component spawns once; the new one has its own flag,
            // which starts false.
            spawnInUpdate = false;
            // Awake and OnEnable of the new component run inside this call, while its label is
            // still "?". From Start on, its entries read "a+" if this one is "a".
            auto* j = gameObject().AddComponent<Journal>();
            j->label = label + "+";
        }
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// An object named `name` whose journal writes into `out` under that name.
GameObject* AddJournaled(World& w, std::vector<std::string>& out, const char* name, GameObject* parent) {
    GameObject* g = w.CreateObject(name, parent);
    // With `current` null, the Awake and OnEnable run by this call leave no trace, and the journal
    // begins at Start.
    auto* c = g->AddComponent<Journal>();
    c->out = &out;
    c->label = name;
    return g;
}

// The first frame gives a.Start, a.Update and, inside that update, ?.Awake and ?.OnEnable. The
// spawned component gets its Start in the second frame, ahead of both updates, and is not updated
// in the frame that made it.
TEST(WorldTest, LifecycleRunsInOrderAndStartComesBeforeTheFirstUpdate) {
    std::vector<std::string> j;  // outlives the world, which still reports to it as it closes
    World w;
    GameObject* g = w.CreateObject("A");
    auto* a = g->AddComponent<Journal>();
    a->out = &j;
    a->label = "a";
    // Awake and OnEnable of `a` ran before the journal was attached; record from here on.
    a->spawnInUpdate = true;
    Journal::current = &j;
    w.Frame(0.016f);
    w.Frame(0.016f);
    // Switching the object off and on reaches both components in the order they were added, and it
    // brings OnEnable but no second Start.
    g->SetActive(false);
    g->SetActive(true);
    // Destroying an active object gives OnDisable to both components before either gets OnDestroy;
    // the frame that follows completes the destruction.
    w.Destroy(g);
    w.Frame(0.016f);
    // `j` is local to this test. Left in place, the pointer would dangle and be picked up by the
    // next Journal constructed.
    Journal::current = nullptr;
    EXPECT_EQ(
        j, (std::vector<std::string>{"a.Start", "a.Update", "?.Awake", "?.OnEnable", "a+.Start", "a.Update",
                                     "a+.Update", "a.OnDisable", "a+.OnDisable", "a.OnEnable", "a+.OnEnable",
                                     "a.OnDisable", "a+.OnDisable", "a.OnDestroy", "a+.OnDestroy"}));
}

TEST(WorldTest, UpdatesFollowSceneOrderDepthFirst) {
    std::vector<std::string> j;  // outlives the world, which still reports to it as it closes
    World w;
    auto add = [&](const char* name, GameObject* parent) { return AddJournaled(w, j, name, parent); };
    GameObject* a = add("a", nullptr);
    add("a1", a);
    add("a2", a);
    add("b", nullptr);
    w.Frame(0.016f);
    // The first frame also wrote the Start entries; clearing here leaves just the updates of the
    // second.
    j.clear();
    w.Frame(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"a.Update", "a1.Update", "a2.Update", "b.Update"}));
}

// The list of what updates is kept from frame to frame; whatever changes it shows in the next frame.
TEST(WorldTest, UpdatesFollowObjectsThatMoveSwitchAndComeBetweenFrames) {
    std::vector<std::string> j;  // outlives the world, which still reports to it as it closes
    World w;
    auto add = [&](const char* name, GameObject* parent) { return AddJournaled(w, j, name, parent); };
    GameObject* a = add("a", nullptr);
    GameObject* a1 = add("a1", a);
    GameObject* a2 = add("a2", a);
    GameObject* b = add("b", nullptr);
    // `change` runs between two frames, `updates` is the whole journal expected of a later quiet
    // frame, and `what` names the step if it fails.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> updates;
    };
    // The steps build on each other, so their order matters. Once a1 sits under b, putting b first
    // gives b, a1, a, a2; a1's journal then stays disabled, so it is still missing when a comes
    // back, and destroying b takes a1 along.
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, {"a.Update", "a1.Update", "a2.Update", "b.Update"}},
        {"a2 put first",
         [&] { a2->transform().SetSiblingIndex(0); },
         {"a.Update", "a2.Update", "a1.Update", "b.Update"}},
        {"a1 moved under b",
         [&] { a1->transform().SetParent(&b->transform()); },
         {"a.Update", "a2.Update", "b.Update", "a1.Update"}},
        {"b put first",
         [&] { b->transform().SetSiblingIndex(0); },
         {"b.Update", "a1.Update", "a.Update", "a2.Update"}},
        {"a switched off", [&] { a->SetActive(false); }, {"b.Update", "a1.Update"}},
        {"a1's journal disabled", [&] { a1->GetComponent<Journal>()->setEnabled(false); }, {"b.Update"}},
        {"a back on", [&] { a->SetActive(true); }, {"b.Update", "a.Update", "a2.Update"}},
        {"b destroyed", [&] { w.Destroy(b); }, {"a.Update", "a2.Update"}},
    };
    w.Frame(0.016f);
    for (const Step& s : steps) {
        s.change();
        w.Frame(0.016f);  // starts what came, finishes what went
        j.clear();
        w.Frame(0.016f);
        EXPECT_EQ(j, s.updates) << s.what;
    }
}

TEST(WorldTest, DestructionIsDeferredAndReferencesThenReadNull) {
    World w;
    GameObject* g = w.CreateObject("Box");
    GameObject* child = w.CreateObject("Lid", g);
    // The child is watched too, although the test destroys only its parent.
    Ref<GameObject> ref(g), childRef(child);
    w.Frame(0.016f);
    w.Destroy(g);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_EQ(w.Find("Box"), nullptr) << "but no longer found";
    // The end of this frame carries out the destruction, after which both references read null and
    // the child has gone with its parent.
    w.Frame(0.016f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(w.objectCount(), 0u);
}

// What is kept about the scenes' objects (picking's outlines, the folding camera) is kept while this
// count stands still: a frame that makes, moves into or destroys nothing must leave it as it was.
TEST(WorldTest, TheStructureCountMovesOnlyWhenObjectsComeOrGo) {
    World w;
    GameObject* box = w.CreateObject("Box");
    GameObject* lid = w.CreateObject("Lid", box);
    lid->AddComponent<Journal>();
    w.Frame(0.016f);
    // The count is read without naming a world, so the test compares it with this settled value
    // and not with a fixed number. The frame before it lets the setup finish.
    const std::uint64_t settled = GameObject::structureVersion();
    w.Frame(0.016f);
    w.Frame(0.016f);
    EXPECT_EQ(GameObject::structureVersion(), settled) << "quiet frames";

    // Removing a component counts as well, even though the object that held it stays.
    w.Destroy(lid->GetComponent<Journal>());
    w.Frame(0.016f);
    const std::uint64_t afterComponent = GameObject::structureVersion();
    EXPECT_GT(afterComponent, settled) << "a component destroyed";

    w.Destroy(lid);
    w.Frame(0.016f);
    EXPECT_GT(GameObject::structureVersion(), afterComponent) << "an object destroyed";
}

// A world that goes away takes its loads ahead with it: the one under way is finished, the ones waiting are
// dropped, so nothing runs on into the program's exit.
TEST(WorldTest, AWorldThatGoesAwayFinishesTheLoadAheadUnderWayAndDropsTheRest) {
    // Declared outside the world's block and atomic, because the loads write to them while this
    // thread reads, and they must still exist when the world closes.
    std::atomic<bool> firstStarted = false, firstDone = false, secondRan = false;
    {
        World w;
        // The sleep keeps this load busy while the world closes. The wait on `firstStarted` makes
        // sure it is under way by then and not merely queued, in which case it could be dropped.
        RunAhead([&] {
            firstStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            firstDone = true;
        });
        RunAhead([&] { secondRan = true; });
        while (!firstStarted) std::this_thread::yield();
    }
    EXPECT_TRUE(firstDone) << "waited for";
    // Anything still queued would be completed here, so a false `secondRan` afterwards means the
    // second load was dropped and not just late.
    FinishLoadsAhead();
    EXPECT_FALSE(secondRan) << "dropped";
}

TEST(WorldTest, FindsByNamePathTagAndType) {
    World w;
    GameObject* lib = w.CreateObject("Library");
    GameObject* slot = w.CreateObject("Slot1", lib);
    slot->setTag("Slot");
    // Carries the same tag as the slot but is inactive, so the tag searches below must pass it
    // over.
    GameObject* hidden = w.CreateObject("Hidden");
    hidden->setTag("Slot");
    hidden->SetActive(false);
    auto* r = slot->AddComponent<test::Recorder>();

    EXPECT_EQ(w.Find("Slot1"), slot);
    EXPECT_EQ(w.Find("Library/Slot1"), slot);
    EXPECT_EQ(w.Find("Library/Slot2"), nullptr);
    EXPECT_EQ(w.FindWithTag("Slot"), slot);
    EXPECT_EQ(w.FindGameObjectsWithTag("Slot").size(), 1u) << "inactive objects are not found";
    EXPECT_EQ(w.FindObjectOfType<test::Recorder>(), r);
    EXPECT_EQ(lib->GetComponentInChildren<test::Recorder>(), r);
    // The recorder sits on `slot` itself, so the search upwards has to begin with the object it is
    // called on.
    EXPECT_EQ(slot->GetComponentInParent<test::Recorder>(), r);
    EXPECT_EQ(lib->transform().Find("Slot1"), &slot->transform());
}

TEST(WorldTest, ReparentingKeepsTheWorldPoseOrTheLocalPose) {
    World w;
    GameObject* stack = w.CreateObject("The Stack");
    stack->transform().setPosition({10, 0, 0});
    stack->transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    GameObject* shape = w.CreateObject("Shape");
    shape->transform().setPosition({11, 2, 0});

    // Keeps the world pose. The stack's quarter turn about y points its local z along world +x, so
    // the offset (1, 2, 0) from the stack becomes the local position (0, 2, 1).
    shape->transform().SetParent(&stack->transform(), true);
    EXPECT_NEAR(glm::distance(shape->transform().position(), Vec3(11, 2, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(shape->transform().localPosition(), Vec3(0, 2, 1)), 0, 1e-5);

    // Keeps the local pose instead: (0, 2, 1) is now read without a parent, so the shape jumps
    // there in world space.
    shape->transform().SetParent(nullptr, false);
    EXPECT_NEAR(glm::distance(shape->transform().position(), Vec3(0, 2, 1)), 0, 1e-5);
    EXPECT_EQ(stack->transform().childCount(), 0);
}

TEST(WorldTest, KeptObjectsSurviveSceneLoads) {
    World w;
    w.scenes().RegisterBuilder("title", [](World& world, Scene&) {
        world.CreateObject("TitleThing");
        return true;
    });
    w.scenes().RegisterBuilder("level", [](World& world, Scene&) {
        world.CreateObject("LevelThing");
        return true;
    });
    ASSERT_TRUE(w.scenes().LoadSceneNow("title"));
    // Made while "title" is the loaded scene, so without the next call it would be expected to go
    // when "level" replaces it.
    GameObject* music = w.CreateObject("BGMusic");
    w.DontDestroyOnLoad(music);
    ASSERT_TRUE(w.scenes().LoadScene("level"));
    EXPECT_NE(w.Find("TitleThing"), nullptr) << "a load takes effect at the end of the frame";
    w.Frame(0.016f);
    EXPECT_EQ(w.Find("TitleThing"), nullptr);
    EXPECT_NE(w.Find("LevelThing"), nullptr);
    // Compares the pointer, so a new object of the same name would not pass.
    EXPECT_EQ(w.Find("BGMusic"), music);
}

TEST(WorldTest, AdditiveLoadsKeepWhatIsThereAndUnknownScenesAreRefused) {
    World w;
    w.scenes().RegisterBuilder("level", [](World& world, Scene&) {
        world.CreateObject("LevelManager");
        return true;
    });
    w.scenes().RegisterBuilder("Help 1", [](World& world, Scene&) {
        world.CreateObject("Help");
        return true;
    });
    ASSERT_TRUE(w.scenes().LoadSceneNow("level"));
    ASSERT_TRUE(w.scenes().LoadSceneNow("Help 1", LoadSceneMode::Additive));
    EXPECT_NE(w.Find("LevelManager"), nullptr);
    EXPECT_NE(w.Find("Help"), nullptr);
    // The additive load adds objects but does not take over as the active scene.
    EXPECT_EQ(w.scenes().activeScene()->name(), "level");
    test::LogCapture logs;
    EXPECT_FALSE(w.scenes().LoadScene("Level 9-9"));
    EXPECT_TRUE(logs.Contains("Level 9-9"));
    EXPECT_NE(w.Find("LevelManager"), nullptr);
}

}  // namespace
}  // namespace nf

namespace nf {
namespace {

// Loads the named scene at once from its Update, as a careless button might.
class EagerLoader : public Component {
  public:
    std::string scene;

  protected:
    void Update() override {
        // The exchange empties the field before the call begins, so the request is made once, and
        // the name passed on is a temporary that does not depend on this component staying alive.
        if (!scene.empty()) world().scenes().LoadSceneNow(std::exchange(scene, std::string()));
    }
};

TEST(WorldTest, ASceneLoadedAtOnceFromAnUpdateWaitsForTheEndOfTheFrame) {
    World w;
    test::LogCapture logs;
    w.scenes().RegisterBuilder("a", [](World& world, Scene&) {
        world.CreateObject("First")->AddComponent<EagerLoader>()->scene = "b";
        // These come after the loader in scene order. Tearing the scene down in the middle of the
        // update pass would remove them while the pass still had them to visit.
        for (int i = 0; i < 5; ++i) world.CreateObject("Filler")->AddComponent<test::Recorder>();
        return true;
    });
    w.scenes().RegisterBuilder("b", [](World& world, Scene&) {
        world.CreateObject("Second");
        return true;
    });
    ASSERT_TRUE(w.scenes().LoadSceneNow("a"));
    w.Frame(0.016f);  // starts the loader
    w.Frame(0.016f);  // it asks for "b" in the middle of the update pass
    EXPECT_NE(w.Find("Second"), nullptr);
    EXPECT_EQ(w.Find("First"), nullptr);
    EXPECT_TRUE(logs.Contains("end of the frame"));
}

}  // namespace
}  // namespace nf

namespace nf {
namespace {

// Throws from both an Update and a message handler. The count goes up before the throw, so it
// shows that the component is still called in the frames after it has failed.
class Faulty : public Component {
  public:
    int updates = 0;
    void Boom() { throw std::runtime_error("the roof is missing"); }

  protected:
    void Update() override {
        ++updates;
        throw std::runtime_error("no folding camera");
    }
};
// Built at program start, ahead of the tests; it ties the message name "Boom" to the method so
// that SendMessage can reach it by string.
const ComponentRegistration<Faulty> kFaulty("TestFaulty",
                                            [](TypeBuilder<Faulty>& t) { t.Message("Boom", &Faulty::Boom); });

TEST(WorldTest, AFaultInOneBehaviourIsLoggedAndTheGameGoesOn) {
    World w;
    test::LogCapture logs;
    GameObject* g = w.CreateObject("Broken");
    auto* faulty = g->AddComponent<Faulty>();
    auto* healthy = g->AddComponent<test::Recorder>();
    test::RunFrames(w, 3);
    EXPECT_EQ(faulty->updates, 3);
    // The exception must stop inside SendMessage; if it came out here, the test would fail before
    // the healthy neighbour was asked.
    w.SendMessage(g, "Boom");
    w.SendMessage(g, "Ping");
    EXPECT_EQ(healthy->count("Ping"), 1);
    EXPECT_TRUE(logs.Contains("no folding camera"));
    EXPECT_TRUE(logs.Contains("the roof is missing"));
    EXPECT_TRUE(logs.Contains("Broken"));
}

// Throws from the one lifecycle call it is told to; counts the Updates it gets through.
class ThrowsIn : public Component {
  public:
    // Shared by all instances and set before they are made, since Awake and OnEnable run inside
    // AddComponent. An empty string matches no call, so nothing throws.
    static inline std::string failing;
    int updates = 0;

  protected:
    void Fail(const char* what) {
        if (failing == what) throw std::runtime_error(std::string("broken ") + what);
    }
    void Awake() override { Fail("Awake"); }
    void OnEnable() override { Fail("OnEnable"); }
    void Start() override { Fail("Start"); }
    void Update() override {
        ++updates;
        Fail("Update");
    }
    void OnDisable() override { Fail("OnDisable"); }
    void OnDestroy() override { Fail("OnDestroy"); }
};

TEST(WorldTest, AThrowInAnyLifecycleCallIsLoggedAndTheFrameGoesOn) {
    for (const char* call : {"Awake", "OnEnable", "Start", "Update", "OnDisable", "OnDestroy"}) {
        ThrowsIn::failing = call;
        // Opened outside the world's block so that it also catches what is logged while the world
        // closes.
        test::LogCapture logs;
        {
            World w;
            GameObject* g = w.CreateObject("Shaky");
            g->AddComponent<ThrowsIn>();
            auto* neighbour = g->AddComponent<test::Recorder>();
            GameObject* other = w.CreateObject("Steady");
            // Reads the same static, so this one throws from the same call; it stands on another
            // object to show that a fault does not stop the frame for the rest.
            auto* steady = other->AddComponent<ThrowsIn>();
            test::RunFrames(w, 2);
            // Switching off and on, then destroying, runs every call the component has.
            g->SetActive(false);
            g->SetActive(true);
            test::RunFrames(w, 1);
            w.SendMessage(g, "Ping");
            EXPECT_EQ(neighbour->count("Ping"), 1) << call << ": its neighbour still answers";
            w.Destroy(g);
            test::RunFrames(w, 1);
            EXPECT_EQ(w.Find("Shaky"), nullptr) << call;
            // Two frames, then one, then one make four. The count rises before the throw, so it is
            // four even in the round where Update itself fails.
            EXPECT_EQ(steady->updates, 4) << call << ": the rest of the world still runs";
        }
        EXPECT_TRUE(logs.Contains(std::string(call) + " of ")) << call;
        EXPECT_TRUE(logs.Contains("broken " + std::string(call))) << call;
    }
    ThrowsIn::failing.clear();
}

}  // namespace
}  // namespace nf
