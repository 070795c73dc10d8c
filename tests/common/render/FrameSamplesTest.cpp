// How many samples the frame gets by screen size, and that a dense screen's frame still has smooth edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/core/World.h"
#include "common/geometry/Geometry.h"
#include "common/render/Camera.h"
#include "common/render/FrameSamples.h"
#include "common/render/Mesh.h"
#include "common/render/MeshRenderer.h"
#include "support/Offscreen.h"

namespace nf {
namespace {

TEST(FrameSamplesTest, DenseScreensGetFewerSamplesUnlessAskedOtherwise) {
    struct Case {
        const char* name;
        int width, height, asked, samples;
    } cases[] = {
        {"small window", 640, 360, kFrameSamplesBySize, 4},
        {"desktop 720p", 1280, 720, kFrameSamplesBySize, 4},
        {"laptop 1440x900", 1440, 900, kFrameSamplesBySize, 4},
        {"full HD", 1920, 1080, kFrameSamplesBySize, 2},
        {"phone 2400x1080", 2400, 1080, kFrameSamplesBySize, 2},
        {"tablet 2048x1536", 2048, 1536, kFrameSamplesBySize, 2},
        {"tablet turned upright", 1536, 2048, kFrameSamplesBySize, 2},
        {"minimised window", 0, 0, kFrameSamplesBySize, 4},
        {"slow device asks for none", 2048, 1536, 0, 0},
        {"asked for 4 on a tablet", 2048, 1536, 4, 4},
        {"asked for 2 on a desktop", 1280, 720, 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameSamplesFor(c.width, c.height, c.asked), c.samples) << c.name;
}

// A red card turned a little, so its top edge crosses the screen almost level: without enough samples
// each column's edge pixel would be either all red or all background, and the edge would climb in steps
// of a whole pixel several columns long.
TEST(FrameSamplesTest, ATabletFrameStillDrawsSmoothEdges) {
    constexpr int kW = 2048, kH = 1536;
    std::string reason;
    auto platform = test::MakeOffscreenPlatform(kW, kH, &reason);
    if (!platform) GTEST_SKIP() << reason;
    World world;
    world.setScreenSize({kW, kH});
    auto* cam = world.CreateObject("Cam")->AddComponent<Camera>();
    cam->transform().setPosition({0, 0, -3});
    cam->backgroundColor = {0.2f, 0.3f, 0.5f, 1};
    cam->orthographic = true;
    cam->orthographicSize = 1.5f;
    GameObject* card = world.CreateObject("Card");
    card->transform().setPosition({0, -2, 0});
    card->transform().setLocalScale({5, 4, 1});
    constexpr float kTurn = 8;
    card->transform().setRotation(AngleAxis(kTurn, {0, 0, 1}));
    auto* r = card->AddComponent<MeshRenderer>();
    r->sharedMesh = Mesh::Quad();
    auto material = std::make_shared<Material>();
    material->shader = ShaderKind::Unlit;
    material->color = {1, 0, 0, 1};
    r->materials.push_back(material);

    platform->Render(world);
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform->ReadPixels(pixels, width, height));
    ASSERT_EQ(width, kW);
    ASSERT_EQ(height, kH);
    const char* env = std::getenv("NETFOLD_SCREENSHOT_DIR");
    EXPECT_TRUE(platform->SaveScreenshot(std::string(env && *env ? env : "screenshots") +
                                         "/FrameSamplesTest.ATabletFrameStillDrawsSmoothEdges.png"));

    // How much of each column near the middle is red, counted in pixels over a band around the edge.
    auto redness = [&](int x, int y) {
        const int red = pixels[(std::size_t(y) * std::size_t(kW) + std::size_t(x)) * 4];
        return std::clamp((red - 51) / 204.0, 0.0, 1.0);
    };
    std::vector<double> covered;
    int partialColumns = 0;
    for (int x = kW / 3; x < 2 * kW / 3; ++x) {
        double sum = 0;
        bool partial = false;
        for (int y = kH / 2 - 150; y < kH / 2 + 150; ++y) {
            const double c = redness(x, y);
            sum += c;
            partial = partial || (c > 0.1 && c < 0.9);
        }
        covered.push_back(sum);
        partialColumns += partial;
    }
    const double slope = std::tan(kTurn * 3.14159265 / 180);
    double worstStep = 0;
    for (std::size_t i = 1; i < covered.size(); ++i)
        worstStep = std::max(worstStep, std::abs(std::abs(covered[i] - covered[i - 1]) - slope));
    EXPECT_GT(covered.back() - covered.front(), 0.8 * slope * double(covered.size()))
        << "the edge is slanted";
    EXPECT_LE(worstStep, 0.55) << "the edge climbs by at most half a pixel from one column to the next";
    EXPECT_GT(partialColumns, int(covered.size()) / 2) << "most columns' edge pixel is partly covered";
}

}  // namespace
}  // namespace nf
