/*
 * Tests sprites from the definition text up to the components that draw them. JSON becomes a
 * SpriteSheet, a SpriteCollection holds sheets by art set, and a component builds its mesh and
 * material from the definition it is given by name. Many tests use a small collection made in
 * code, so the expected numbers can be worked out by hand; others need the packed ui and hosts
 * collections. The current art set is shared by the whole process, so tests that change it hold a
 * guard that puts it back. Component tests read the mesh directly and need no renderer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "common/core/Assets.h"
#include "common/core/SceneFile.h"
#include "common/sprite/SlicedSprite.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteTestSupport.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

// Corners of every quad of a sprite mesh, as (min, max) pairs.
std::vector<Rect2> Quads(const Mesh& m) {
    // Each quad is four vertices in a row, and vertices 0 and 2 are its lower left and upper right
    // corners. Comparing i + 3 with the size, instead of subtracting from the unsigned size, keeps
    // the loop right for an empty mesh.
    std::vector<Rect2> out;
    for (std::size_t i = 0; i + 3 < m.positions.size(); i += 4)
        out.push_back({Vec2(m.positions[i]), Vec2(m.positions[i + 2])});
    return out;
}

// The panel's rect is [0, 100, 60, 60] in a 256 high atlas. Its lower edge is 100 + 60 = 160 rows
// from the top, which leaves 256 - 160 = 96 rows below it, so y becomes 96 and the lower texture
// coordinate 96 / 256 = 0.375.
TEST(SpriteSheetTest, ReadsDefinitionsWithTexturePlacement) {
    auto c = test::MakeTestCollection("sheet-read");
    const SpriteDefinition* panel = c->Find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->sliced);
    EXPECT_EQ(panel->borders, Vec4(20, 10, 20, 10));
    // rect counts from the picture's top; textures are sampled from the bottom.
    EXPECT_EQ(panel->pixelRect, Vec4(0, 256 - 160, 60, 60));
    EXPECT_FLOAT_EQ(panel->uvMin.y, 96.0f / 256.0f);
    EXPECT_FLOAT_EQ(panel->uvMax.x, 60.0f / 256.0f);
    // "corner" states its pivot, while "button" leaves it out and gets the centre.
    EXPECT_EQ(c->Find("corner")->pivot, Vec2(0, 0));
    EXPECT_EQ(c->Find("button")->pivot, Vec2(0.5f, 0.5f));
    EXPECT_EQ(c->Find("no-such-sprite"), nullptr);
}

TEST(SpriteSheetTest, ErrorsNameTheFileAndTheProblem) {
    // The expected text is a fragment of the message, so the wording around it may change without
    // breaking the case. Two cases rest on sums: a rect at x 60 that is 8 wide ends at 68, past
    // the 64 wide atlas, and borders of 5 + 5 = 10 do not fit a sprite 8 wide.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{ \"sprites\": [ ", "parse error"},
        {"[1, 2]", "expected an object"},
        {"{ \"width\": 64, \"height\": 64 }", "sprites: expected a list"},
        {"{ \"sprites\": [] }", "width"},
        {"{ \"width\": 64, \"height\": 64, \"sprites\": [ { \"rect\": [0, 0, 8, 8] } ] }", "sprite 0: name"},
        {"{ \"width\": 64, \"height\": 64, \"sprites\": [ { \"name\": \"a\", \"rect\": [60, 0, 8, 8] } ] }",
         "sprite 0 \"a\": rect: outside the 64x64 atlas"},
        {"{ \"width\": 64, \"height\": 64, \"sprites\": [ { \"name\": \"a\", \"rect\": [0, 0, 8] } ] }",
         "rect: expected [x, y, width, height]"},
        {"{ \"width\": 64, \"height\": 64, \"sprites\": [ { \"name\": \"a\", \"rect\": [0, 0, 8, 8] },"
         " { \"name\": \"a\", \"rect\": [8, 0, 8, 8] } ] }",
         "sprite 1 \"a\": a second sprite"},
        {"{ \"width\": 64, \"height\": 64, \"sprites\": [ { \"name\": \"a\", \"rect\": [0, 0, 8, 8],"
         " \"borders\": [5, 0, 5, 0] } ] }",
         "borders: wider than the sprite"},
    };
    // No texture is passed, because these errors come from the definition alone. The path is just
    // a label here: Parse gets the text directly and puts the path in front of its message.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(SpriteSheet::Parse(c.text, "sprites/1x/broken.json", nullptr, error), nullptr) << c.text;
        EXPECT_NE(error.find("sprites/1x/broken.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// Gives each test a folder of its own on disk, for checks that need real files side by side.
class SpriteFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder name, so two tests of this fixture do not see each
        // other's files.
        dir = fs::temp_directory_path() /
              ("nf-sprite-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a loader opens the path returned below.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST_F(SpriteFileTest, LoadingChecksTheAtlasPictureAgainstTheDefinition) {
    std::string picture = FindContentFile("sprites/1x/ui.png");
    ASSERT_FALSE(picture.empty()) << "the build packs the ui collection";
    // The picture goes beside the definitions, which name it without a folder.
    fs::copy_file(picture, dir / "atlas.png");
    auto texture = Texture::LoadFile(picture, nullptr);
    ASSERT_TRUE(texture);
    // The size is read from the picture itself, so the good definition stays right when the build
    // packs the atlas to another size.
    std::string size =
        "\"width\": " + std::to_string(texture->width) + ", \"height\": " + std::to_string(texture->height);

    std::string error;
    std::string good = Write("good.json", "{ " + size +
                                              ", \"texture\": \"atlas.png\", \"sprites\": ["
                                              " { \"name\": \"a\", \"rect\": [0, 0, 8, 8] } ] }");
    auto sheet = SpriteSheet::LoadFile(good, error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->texture->width, texture->width);

    // The sprite list is empty so that no rect can fail first; the stated size is what is wrong
    // here.
    std::string wrongSize = Write("wrong.json",
                                  "{ \"width\": 16, \"height\": 16, \"texture\": \"atlas.png\","
                                  " \"sprites\": [] }");
    EXPECT_EQ(SpriteSheet::LoadFile(wrongSize, error), nullptr);
    // The same error string serves all the calls, so finding this file's own name shows that the
    // message belongs to this call.
    EXPECT_NE(error.find(wrongSize), std::string::npos) << error;
    EXPECT_NE(error.find("not the size"), std::string::npos) << error;

    // The size is right this time and the picture is absent. The message has to name both files:
    // the definition to correct and the picture it asked for.
    std::string noPicture =
        Write("lost.json", "{ " + size + ", \"texture\": \"gone.png\", \"sprites\": [] }");
    EXPECT_EQ(SpriteSheet::LoadFile(noPicture, error), nullptr);
    EXPECT_NE(error.find(noPicture), std::string::npos) << error;
    EXPECT_NE(error.find("gone.png"), std::string::npos) << error;

    EXPECT_EQ(SpriteSheet::LoadFile((dir / "missing.json").string(), error), nullptr);
    EXPECT_NE(error.find("missing.json: cannot be read"), std::string::npos) << error;
}

TEST(SpriteCollectionTest, TheBuiltCollectionsServeBothArtSets) {
    // Puts the art set back even when an ASSERT leaves the test early, since the switch to "2x"
    // below would otherwise reach later tests.
    test::ArtSetGuard guard;
    std::string error;
    auto ui = LoadAsset<SpriteCollection>("ui", &error);
    ASSERT_TRUE(ui) << error;
    for (const char* name :
         {"button-round", "button-round-pressed", "button-round-disabled", "star-filled", "star-outline",
          "panel", "arrow-left", "arrow-right", "play", "speaker-on", "speaker-off", "slot-frame"})
        EXPECT_NE(ui->Find(name), nullptr) << name;
    EXPECT_TRUE(ui->Find("panel")->sliced);

    const SpriteSheet* one = ui->sheet("1x");
    const SpriteSheet* two = ui->sheet("2x");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(two->texelsPerUnit, 2);
    // Layout is done in units, so switching art sets must not move or resize anything: size has to
    // match exactly while the pixels double. A sprite packed 100 pixels wide in "1x" must be 200
    // wide in "2x".
    for (const SpriteDefinition& d : one->sprites) {
        const SpriteDefinition* big = two->Find(d.name);
        // Stops here when the name is absent, because the checks below read through the pointer.
        ASSERT_NE(big, nullptr) << d.name;
        // The same size in units, twice the pixels.
        EXPECT_EQ(big->size, d.size) << d.name;
        EXPECT_EQ(Vec2(big->pixelRect.z, big->pixelRect.w), Vec2(d.pixelRect.z, d.pixelRect.w) * 2.0f)
            << d.name;
    }
    // The collection was loaded before this switch, so sheet() without a name has to look up the
    // current set at each call and not remember the one in use at load time.
    ArtSet::SetCurrent("2x");
    EXPECT_EQ(ui->sheet(), two);

    auto hosts = LoadAsset<SpriteCollection>("hosts", &error);
    ASSERT_TRUE(hosts) << error;
    for (int i = 0; i < 10; ++i) EXPECT_NE(hosts->Find("mouth-" + std::to_string(i)), nullptr) << i;
    // A pivot of (0.5, 0) is the middle of the lower edge, so the head stands on its object's
    // position.
    EXPECT_EQ(hosts->Find("rivet-head")->pivot, Vec2(0.5f, 0));
}

TEST(SpriteCollectionTest, AMissingArtSetFallsBackToTheOther) {
    test::ArtSetGuard guard;
    // This collection holds a single sheet, whose definition says "1x". With "2x" current, sheet()
    // has to return that one and not null.
    auto c = test::MakeTestCollection("only-1x");
    ArtSet::SetCurrent("2x");
    ASSERT_NE(c->sheet(), nullptr);
    EXPECT_EQ(c->sheet()->artSet, "1x");

    std::string error;
    EXPECT_EQ(LoadAsset<SpriteCollection>("no-such-collection", &error), nullptr);
    // With neither file present, the message lists both paths that were tried.
    EXPECT_NE(error.find("sprites/2x/no-such-collection.json"), std::string::npos) << error;
    EXPECT_NE(error.find("sprites/1x/no-such-collection.json"), std::string::npos) << error;
}

TEST(ArtSetTest, OnlyTheTwoSetsAreAccepted) {
    test::ArtSetGuard guard;
    test::LogCapture logs;
    EXPECT_TRUE(ArtSet::SetCurrent("2x"));
    EXPECT_EQ(ArtSet::Scale(), 2);
    // A refused name returns false and is logged, and the set chosen before stays current.
    EXPECT_FALSE(ArtSet::SetCurrent("3x"));
    EXPECT_EQ(ArtSet::Current(), "2x");
    EXPECT_TRUE(logs.Contains("3x"));
    EXPECT_EQ(ArtSet::Other("2x"), "1x");
}

// The framework builds a new fixture for each test, so every test starts with an empty world and
// its own collection.
class SpriteComponentTest : public ::testing::Test {
  protected:
    World w;
    std::shared_ptr<SpriteCollection> collection = test::MakeTestCollection("sprite-component");
};

TEST_F(SpriteComponentTest, ShowsTheNamedSpriteAroundItsPivot) {
    auto* s = w.CreateObject("Star")->AddComponent<Sprite>();
    ASSERT_TRUE(s->SetSprite(collection, "button"));
    Rect2 b = s->bounds();
    // The button is 100 x 50 with its pivot in the centre, so it reaches 50 to each side and 25 up
    // and down from the object's origin.
    EXPECT_EQ(b.min, Vec2(-50, -25));
    EXPECT_EQ(b.max, Vec2(50, 25));
    EXPECT_EQ(s->mesh()->uvs[0], collection->Find("button")->uvMin);
    EXPECT_EQ(s->materials[0]->texture, collection->sheet()->texture);
    EXPECT_EQ(s->materials[0]->shader, ShaderKind::Sprite);

    // With just a name, the component looks in the collection it already has. This sprite's pivot
    // is its lower left corner, so the bounds start at the origin.
    ASSERT_TRUE(s->SetSprite("corner"));
    EXPECT_EQ(s->bounds().min, Vec2(0, 0));
    EXPECT_EQ(s->bounds().max, Vec2(40, 20));
    EXPECT_EQ(s->spriteId(), collection->sheet()->IndexOf("corner"));
}

TEST_F(SpriteComponentTest, AnUnknownNameIsLoggedAndTheOldSpriteStays) {
    auto* s = w.CreateObject("Arrow")->AddComponent<Sprite>();
    ASSERT_TRUE(s->SetSprite(collection, "button"));
    // The mesh version is compared afterwards to show that a failed change leaves the geometry
    // alone, and not merely the name.
    std::uint64_t version = s->mesh()->version;
    test::LogCapture logs;
    EXPECT_FALSE(s->SetSprite("no-such-sprite"));
    EXPECT_EQ(s->spriteName(), "button");
    EXPECT_EQ(s->mesh()->version, version);
    EXPECT_TRUE(logs.Contains("no sprite \"no-such-sprite\" in collection \"sprite-component\""));
    // The object's name in the log tells which of many sprites has the bad name.
    EXPECT_TRUE(logs.Contains("Arrow"));
}

TEST_F(SpriteComponentTest, ColourLivesInTheFirstMaterial) {
    auto* s = w.CreateObject("Arrow")->AddComponent<Sprite>();
    // No sprite has been set yet; the material already exists and takes the colour.
    s->setColor({1, 0.5f, 0, 0.25f});
    EXPECT_EQ(s->materials[0]->color, Color(1, 0.5f, 0, 0.25f));
    // A tween fades by writing the material; the sprite reads it back.
    s->materials[0]->color.a = 0;
    EXPECT_EQ(s->color().a, 0);
}

TEST_F(SpriteComponentTest, SlicedSpritesKeepTheirBorders) {
    auto* s = w.CreateObject("Slot1")->AddComponent<SlicedSprite>();
    ASSERT_TRUE(s->SetSprite(collection, "panel"));
    // Before dimensions are set, the sprite takes the definition's own size.
    EXPECT_EQ(s->dimensions(), Vec2(60, 60));
    s->setDimensions({200, 100});
    std::vector<Rect2> q = Quads(*s->mesh());
    ASSERT_EQ(q.size(), 9u);
    // Lower left anchor: the rectangle starts at the node's origin.
    EXPECT_EQ(q.front().min, Vec2(0, 0));
    // The quads run from the lower left corner to the upper right one. Borders are 20 across and
    // 10 up, so the last corner starts at 200 - 20 = 180 and 100 - 10 = 90.
    EXPECT_EQ(q.front().max, Vec2(20, 10));  // the corner keeps its drawn size
    EXPECT_EQ(q.back().min, Vec2(180, 90));
    EXPECT_EQ(q.back().max, Vec2(200, 100));
    EXPECT_EQ(s->bounds().max, Vec2(200, 100));

    // Smaller than its two borders: the borders share what there is.
    s->setDimensions({20, 100});
    // Quads returned copies, so they are taken again after the change. Two borders of 20 need 40
    // but the width is 20, so each gets 10; the height of 100 has room, and the border stays 10
    // high.
    q = Quads(*s->mesh());
    EXPECT_EQ(q.front().max, Vec2(10, 10));
    EXPECT_EQ(s->bounds().max.x, 20);

    s->anchor = Anchor::MiddleCenter;
    s->setDimensions({200, 100});
    EXPECT_EQ(s->bounds().min, Vec2(-100, -50));
}

// A rim drawn smaller than its picture squeezes only its middles; they must read the picture at the
// corners' scale, or the driver samples a blurred small copy and each rim shows a pale notch.
TEST_F(SpriteComponentTest, ASqueezedMiddleReadsThePictureAtTheCornersScale) {
    auto* s = w.CreateObject("Slot1")->AddComponent<SlicedSprite>();
    ASSERT_TRUE(s->SetSprite(collection, "panel"));  // 60 x 60, borders 20 across and 10 up
    // Divides the texture distance between opposite corners by the drawn distance. The result is
    // in fractions of the atlas, not texels, but both quads use the same atlas, so comparing them
    // still works.
    auto texelsPerUnit = [&](const Mesh& m, std::size_t quad) {
        const std::size_t i = quad * 4;
        return (m.uvs[i + 2] - m.uvs[i]) / (Vec2(m.positions[i + 2]) - Vec2(m.positions[i]));
    };
    // At 50 x 30 the middle is 50 - 40 = 10 units wide for 20 texels of picture, so showing them
    // all would double the corner's scale. 200 x 100 stretches the middle instead, and 41 x 60
    // leaves it one unit wide at full height.
    for (Vec2 size : {Vec2(50, 30), Vec2(200, 100), Vec2(41, 60)}) {
        s->setDimensions(size);
        const Mesh& m = *s->mesh();
        ASSERT_EQ(Quads(m).size(), 9u);
        const Vec2 corner = texelsPerUnit(m, 0);
        const Vec2 middle = texelsPerUnit(m, 4);
        // A stretched middle may read fewer texels per unit than the corner, but not more; the
        // small factor allows for float rounding.
        EXPECT_LE(middle.x, corner.x * 1.0001f) << "drawn " << size.x << " wide";
        EXPECT_LE(middle.y, corner.y * 1.0001f) << "drawn " << size.y << " high";
        // Still the centre of the picture's middle, whatever is left out.
        const std::size_t i = 4 * 4;
        // The panel's opposite borders are equal, so the centre of its middle is also the centre
        // of the whole sprite, which is what the checks compare with.
        const Vec2 centre = 0.5f * (m.uvs[i] + m.uvs[i + 2]);
        const SpriteDefinition* d = collection->Find("panel");
        EXPECT_NEAR(centre.x, 0.5f * (d->uvMin.x + d->uvMax.x), 1e-6f);
        EXPECT_NEAR(centre.y, 0.5f * (d->uvMin.y + d->uvMax.y), 1e-6f);
    }
}

TEST_F(SpriteComponentTest, AnimatedSpritesShowFramesByIndex) {
    auto* s = w.CreateObject("Mouth")->AddComponent<AnimatedSprite>();
    s->SetSprite(collection, "mouth-0");
    s->frames = {"mouth-0", "mouth-1", "mouth-2"};
    s->SetFrame(2);
    EXPECT_EQ(s->frame(), 2);
    EXPECT_EQ(s->spriteName(), "mouth-2");
    test::LogCapture logs;
    // Valid indices are 0 to 2, so both calls are out of range. The last good picture stays, and
    // the two calls together log a single line.
    s->SetFrame(7);
    s->SetFrame(-1);
    EXPECT_EQ(s->spriteName(), "mouth-2");
    EXPECT_EQ(logs.lines.size(), 1u) << "reported once, not every frame";
}

TEST_F(SpriteComponentTest, SceneFilesSetTheFields) {
    // The scene refers to the collection by this asset name, not by the collection's own name, so
    // it must be registered before the scene loads.
    AddAsset<SpriteCollection>("scene-sprites", collection);
    const char* scene = R"({ "objects": [
        { "name": "Box", "components": [ { "type": "SlicedSprite", "sprite": "panel", "collection": "scene-sprites",
                                           "dimensions": [110, 120], "anchor": "MiddleCenter",
                                           "color": [0, 0, 0, 1] } ] },
        { "name": "Mouth", "components": [ { "type": "AnimatedSprite", "collection": "scene-sprites",
                                             "frames": ["mouth-0", "mouth-1"], "frame": 1 } ] },
        { "name": "Typo", "components": [ { "type": "Sprite", "collection": "scene-sprites", "sprite": "buton" } ] }
    ] })";
    test::LogCapture logs;
    Scene& s = w.scenes().CreateScene("sprites");
    SceneLoadReport report = LoadSceneJson(w, s, scene, "sprites.json");
    // The misspelt sprite in "Typo" does not fail the load; it shows up in the log, checked at the
    // end.
    EXPECT_TRUE(report.ok());
    auto* box = w.Find("Box")->GetComponent<SlicedSprite>();
    EXPECT_EQ(box->dimensions(), Vec2(110, 120));
    // Anchor and dimensions both count whatever the field order: 110 / 2 = 55 and 120 / 2 = 60
    // around the centre.
    EXPECT_EQ(box->bounds().min, Vec2(-55, -60));
    EXPECT_EQ(box->color(), Color::Black());
    // "Mouth" names no sprite, so its picture comes from entry 1 of its frame list.
    EXPECT_EQ(w.Find("Mouth")->GetComponent<AnimatedSprite>()->spriteName(), "mouth-1");
    EXPECT_TRUE(logs.Contains("Typo: no sprite \"buton\""));
}

}  // namespace
}  // namespace nf
