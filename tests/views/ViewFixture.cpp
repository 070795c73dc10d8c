/*
 * Builds a small multi-shape puzzle in code and plays it through simulated mouse input, so that
 * view tests need no scene file. The Puzzle constructor creates the level manager, cameras,
 * library slots, nets, stacked shapes and preview, then hands them to a MultiShapeLevelView in
 * lists that share one index per shape. After Start, the helpers build on each other: mouse
 * primitives make taps and drags, and these make whole moves such as bringing a net or placing a
 * shape. Messages to the level manager collect in one log, which tests read from a mark they took
 * earlier.
 */
#include "views/ViewFixture.h"

#include <algorithm>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"
#include "common/physics/Collider.h"
#include "common/render/Camera.h"
#include "common/render/MeshRenderer.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/SlicedSprite.h"
#include "folding/Fold.h"
#include "folding/Shape.h"
#include "progress/GameData.h"
#include "views/MultiShapeLevelView.h"
#include "views/ShapeView.h"
#include "views/StackedShapeView.h"

namespace nf::viewtest {

// Writes the call and its three flags as one line, such as "ShapeCompleted true false false". The
// co_return makes this a coroutine, which ends without waiting for anything.
Routine CoachStub::ShapeCompleted(bool base, bool secondShape, bool levelComplete) {
    auto text = [](bool b) { return b ? std::string(" true") : std::string(" false"); };
    if (log) log->received.push_back("ShapeCompleted" + text(base) + text(secondShape) + text(levelComplete));
    co_return;
}

namespace {

// A card with the same square as its outside (submesh 0) and inside (submesh 1).
std::shared_ptr<Mesh> Card(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    auto m = std::make_shared<Mesh>();
    m->positions = {a, b, c, d};
    // The corners must go round the square in order, and the first three must not lie on one line,
    // or the normal has no length to divide by. For the base card b - a = (0, 0, 1) and c - a =
    // (1, 0, 1), which gives (0, 1, 0).
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    m->normals = {n, n, n, n};
    m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The second list holds the same two triangles with their winding reversed, so they face the
    // other way; both sides share the vertices and their normals.
    m->submeshes = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    m->RecalculateBounds();
    return m;
}

void AddCard(GameObject* g, std::shared_ptr<Mesh> mesh) {
    auto* r = g->AddComponent<MeshRenderer>();
    r->sharedMesh = mesh;
    // One material for each of the card's two submeshes.
    r->materials = {std::make_shared<Material>(), std::make_shared<Material>()};
    auto* c = g->AddComponent<MeshCollider>();
    c->sharedMesh = mesh;
}

GameObject* Node(World& w, const std::string& name, GameObject* parent, Vec3 localPosition,
                 Vec3 scale = {1, 1, 1}) {
    GameObject* g = w.CreateObject(name, parent);
    g->transform().setLocalPosition(localPosition);
    g->transform().setLocalScale(scale);
    return g;
}

// Nets hang 0.5 below their view, so a view at this height has its net's base at y = 0.
constexpr Vec3 kFoldingPosition{0, 0.5f, 0};
constexpr Vec3 kStackPosition{8, 0, 0};

}  // namespace

test::MessageLog* AddLevelManager(World& world) {
    GameObject* lm = world.CreateObject("Level Manager");
    lm->setTag("LevelManager");
    auto* log = lm->AddComponent<test::MessageLog>();
    // The stub writes into the same log, which keeps its calls in sequence with the other messages
    // received.
    lm->AddComponent<CoachStub>()->log = log;
    return log;
}

Camera* AddFoldingCamera(World& world, Vec3 eye, Vec3 target, float fieldOfView) {
    GameObject* cam = world.CreateObject("Folding Camera");
    cam->setTag("FoldingCamera");
    cam->setLayer(kFoldingLayer);
    cam->transform().setPosition(eye);
    // The target must differ from the eye, or there is no direction to look in.
    cam->transform().setRotation(LookRotation(target - eye));
    auto* camera = cam->AddComponent<Camera>();
    camera->fieldOfView = fieldOfView;
    return camera;
}

GameObject* BuildTestNet(World& world, const std::string& name, GameObject* parent, int flaps, int layer) {
    GameObject* root = world.CreateObject(name, parent);
    root->setLayer(layer);
    GameObject* base = world.CreateObject("Base", root);
    base->setLayer(layer);
    AddCard(base, Card({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}));
    // Each flap stands up from its edge of the base (closed) and lies flat away from it once unfolded.
    auto flapMesh = Card({0, 0, -0.5f}, {0, 1, -0.5f}, {0, 1, 0.5f}, {0, 0, 0.5f});
    // Flaps alternate between the right and left edge, so a third would lie exactly on the first.
    // The right one is turned by 180 degrees, which points the local x axis of both towards the
    // middle and lets them share one mesh.
    for (int i = 0; i < flaps; ++i) {
        GameObject* f = world.CreateObject("Fold-90", base);
        f->setLayer(layer);
        bool right = i % 2 == 0;
        f->transform().setLocalPosition({right ? 0.5f : -0.5f, 0, 0});
        f->transform().setLocalRotation(right ? AngleAxis(180, {0, 1, 0}) : kIdentityRotation);
        AddCard(f, flapMesh);
    }
    GameObject* collider = world.CreateObject("Collider", root);
    collider->setLayer(layer);
    collider->transform().setLocalPosition({0, 0.5f, 0});
    auto* r = collider->AddComponent<MeshRenderer>();
    r->sharedMesh = Mesh::Cube();
    collider->AddComponent<MeshCollider>()->sharedMesh = Mesh::Cube();
    auto* shape = root->AddComponent<Shape>();
    shape->startUnfolded = false;
    shape->shapeColor = ShapeColors::Red;
    return root;
}

Puzzle::Puzzle(const PuzzleOptions& options) {
    // These are static values shared by all tests, so they are set afresh here and put back by the
    // destructor.
    GameData::paused = false;
    GameData::levelIndex = 0;
    world.time().fixedStep = 1.0f / 60.0f;
    world.setScreenSize({1280, 720});
    // Components are added before their fields are filled, such as a view's net and complete or
    // the level's lists. The batch therefore stays open until the last list is wired.
    world.BeginBatch();

    log = AddLevelManager(world);
    foldingCamera = AddFoldingCamera(world, {-2, 16, -14}, {-2, 0, 1}, 60);

    // One unit of the 2D world is one screen pixel.
    GameObject* ui = world.CreateObject("UI Camera");
    ui->setLayer(kUiLayer);
    ui->transform().setPosition({640, 360, -10});
    auto* cam2d = ui->AddComponent<Camera2D>();
    cam2d->nativeResolution = {1280, 720};
    GameObject* library = world.CreateObject("Library");
    library->setLayer(kUiLayer);
    // Slots are 100 wide and 110 apart: the second covers x from 160 to 260. SlotPixel repeats
    // this layout and must change with it. There are four slots whatever the number of shapes.
    for (int k = 0; k < 4; ++k) {
        GameObject* slot =
            Node(world, "Slot" + std::to_string(k + 1), library, {50.0f + 110.0f * float(k), 600, 0});
        slot->setLayer(kUiLayer);
        slot->AddComponent<SlicedSprite>()->setDimensions({100, 100});
    }

    // Created before the level's root, the table puts the views outside the level and ahead of it
    // in creation order.
    GameObject* table = options.viewsAheadOfLevel ? world.CreateObject("Table") : nullptr;
    GameObject* root = world.CreateObject("Level 1-1");
    Node(world, "Work Area", root, {0, 0, 0});
    stack = Node(world, "The Stack", root, kStackPosition);
    preview = world.CreateObject("Preview");
    preview->transform().setPosition({20, 0, 20});

    int total = options.needed + options.distractors;
    // Indices below options.needed belong to the building, and the rest are distractors. With two
    // needed and one distractor, shape 2 is the distractor.
    for (int i = 0; i < total; ++i) {
        std::string n = std::to_string(i);
        GameObject* v = Node(world, "View " + n, table ? table : root, kFoldingPosition);
        GameObject* net = BuildTestNet(world, "Net " + n, v, 1, kFoldingLayer);
        net->transform().setLocalPosition({0, -0.5f, 0});
        GameObject* complete = Node(world, "Complete", v, {0, -0.5f, 0});
        // The finished pose is turned against the net, so reaching it takes a real rotation.
        complete->transform().setLocalEulerAngles({0, 30, 0});
        complete->AddComponent<MeshCollider>()->sharedMesh = Mesh::Cube();
        auto* view = v->AddComponent<ShapeView>();
        view->net = net;
        view->complete = complete;
        views.push_back(view);
        nets.push_back(net->GetComponent<Shape>());

        initialNets.push_back(Node(world, "Initial " + n, root, {-4.0f + 4.0f * float(i), 0.5f, 5}));
        libraryNets.push_back(
            Node(world, "Library Net " + n, root, {-12, 0.5f, -3.0f + 4.0f * float(i)}, {0.5f, 0.5f, 0.5f}));
        float shapeScale = options.shapeSlotScale;
        libraryShapes.push_back(Node(world, "Library Shape " + n, root, {-12, 0.5f, -3.0f + 4.0f * float(i)},
                                     {shapeScale, shapeScale, shapeScale}));

        bool needed = i < options.needed;
        // Needed shapes stand one above the other at heights 0.5, 1.5 and so on. Distractors stand
        // beside them: shape 2 goes to x = 7, measured from the stack.
        Vec3 place = needed ? Vec3(0, 0.5f + float(i), 0) : Vec3(3.0f + 2.0f * float(i), 0.5f, 0);
        GameObject* s = Node(world, "Stacked " + n, stack, place);
        // Shapes beyond the end of buildingYaw get no turn. Place and yaw are set before the
        // StackedShapeView is added, since it remembers the pose it finds as its building pose.
        float yaw = std::size_t(i) < options.buildingYaw.size() ? options.buildingYaw[std::size_t(i)] : 0.0f;
        s->transform().setLocalEulerAngles({0, yaw, 0});
        BuildTestNet(world, "Stack Net " + n, s, 1, kFoldingLayer)
            ->transform()
            .setLocalPosition({0, -0.5f, 0});
        stacked.push_back(s->AddComponent<StackedShapeView>());

        if (needed) {
            GameObject* p = BuildTestNet(world, "Preview Shape " + n, preview, 1, kFoldingLayer);
            p->transform().setLocalPosition({0, float(i), 0});
            previewShapes.push_back(p);
        }
    }

    level = root->AddComponent<MultiShapeLevelView>();
    for (auto* v : views) level->shapeViews.emplace_back(v);
    for (auto* s : stacked) level->stackedShapeViews.emplace_back(s);
    // Distractors are in stackedShapeViews as well, so indices there still match shapeViews.
    for (int j = options.needed; j < total; ++j)
        level->ignoreStackedShapeViews.emplace_back(stacked[std::size_t(j)]);
    for (auto* g : initialNets) level->initialNets.emplace_back(g);
    for (auto* g : libraryNets) level->libraryNets.emplace_back(g);
    for (auto* g : libraryShapes) level->libraryShapes.emplace_back(g);
    for (auto* g : previewShapes) level->previewShapes.emplace_back(g);
    level->preview = preview;
    world.EndBatch();
}

// Pausing is global, so destroying one Puzzle while another is alive would pause that one too.
Puzzle::~Puzzle() {
    GameData::paused = true;
    GameData::levelIndex = 0;
}

void Puzzle::Start() {
    // Both callbacks capture this, so the Puzzle must stay at its address for as long as the level
    // may call them.
    level->StartLevel([this] { ++interactions; }, [this] { ++completions; });
    Seconds(0.4f);
}

void Puzzle::PickFirst(int i) {
    TapAt(NetPixel(i));
    Seconds(0.6f);
}

// Closes the flaps directly, without touch, and skips empty references. The completeness check
// follows the loop so that it sees all of them folded.
void Puzzle::FoldAll(int i) {
    Shape* net = nets[std::size_t(i)];
    for (auto& f : net->folds)
        if (Fold* fold = f.get()) fold->fold();
    net->checkForComplete();
}

void Puzzle::FoldAndStack(int i) {
    FoldAll(i);
    Seconds(1.8f);
}

// The centre of slot k, counted from 0: slot 1 gives (210, 650).
Vec2 Puzzle::SlotPixel(int k) { return {100.0f + 110.0f * float(k), 650}; }

// The pointer moves before the button goes down, so the press lands at p. No frame runs here; the
// caller has to run one.
void Puzzle::MouseDown(Vec2 p) {
    bot.input().MouseMove(p);
    bot.input().MouseButton(0, true);
}
void Puzzle::MouseMove(Vec2 p) { bot.input().MouseMove(p); }
void Puzzle::MouseUp(Vec2 p) {
    bot.input().MouseMove(p);
    bot.input().MouseButton(0, false);
}
void Puzzle::TapAt(Vec2 p) {
    MouseDown(p);
    // Press and release fall in separate frames, so the game sees the button held in between.
    Frame();
    MouseUp(p);
    Frame();
}

void Puzzle::DragFromSlot(int slot, Vec3 aim, bool release) {
    // The aim becomes a pixel once, before the drag, and is not followed if the camera or the
    // world moves.
    Vec2 from = SlotPixel(slot), to = OnScreen(aim);
    MouseDown(from);
    Frame();
    for (int k = 1; k <= 10; ++k) {
        MouseMove(glm::mix(from, to, float(k) / 10.0f));
        Frame();
    }
    // Without release the button stays down at the target, and the caller must end the drag with
    // MouseUp.
    if (release) {
        MouseUp(to);
        Frame();
    }
}

// A point at the given distance from the folding position, on the level line towards library net
// i. Net 0 lies at (-12, 0, -3) from there, so a distance of 2 gives about (-1.94, 0.5, -0.49); a
// distance of 0 gives the folding position itself.
Vec3 Puzzle::NetAim(int i, float distance) const {
    Vec3 away = libraryNets[std::size_t(i)]->transform().position() - kFoldingPosition;
    away.y = 0;
    return kFoldingPosition + glm::normalize(away) * distance;
}

void Puzzle::BringNet(int i) {
    DragFromSlot(i, NetAim(i, 0));
    Seconds(0.5f);
}

// Needs at least one view. The last net is tapped where it lies; the others are dragged from their
// slots in falling order, so shape 0 is folded last.
void Puzzle::FoldEverything() {
    int n = int(views.size());
    PickFirst(n - 1);
    FoldAndStack(n - 1);
    for (int i = n - 2; i >= 0; --i) {
        BringNet(i);
        FoldAndStack(i);
    }
}

void Puzzle::PlaceShape(int i) {
    DragFromSlot(i, stack->transform().position());
    Seconds(0.8f);
}

Vec2 Puzzle::NetPixel(int i) const { return OnScreen(nets[std::size_t(i)]->transform().position()); }

Vec2 Puzzle::StackedPixel(int i) const {
    // Half a unit below the shape's origin is where its net's base was placed, so this hits the
    // middle of the base card.
    return OnScreen(stacked[std::size_t(i)]->transform().TransformPoint({0, -0.5f, 0}));
}

LevelStates Puzzle::State() const { return level->GetState(); }
ShapeViewState Puzzle::ViewState(int i) const { return views[std::size_t(i)]->GetState(); }

// Compares whole entries, so a ShapeCompleted line must be given with its flags.
bool Puzzle::SentSince(std::size_t mark, std::string_view message) const {
    auto sent = Since(mark);
    return std::find(sent.begin(), sent.end(), message) != sent.end();
}

// The mark is an earlier size of log->received and must not exceed the present one; the result is
// a copy.
std::vector<std::string> Puzzle::Since(std::size_t mark) const {
    return {log->received.begin() + long(mark), log->received.end()};
}

}  // namespace nf::viewtest
