// How the frame's edges are smoothed, and that a dense screen's frame has smooth edges.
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

TEST(FrameSamplesTest, TheSmoothingPassByDefaultMultisamplingWhenAsked) {
    struct Case {
        const char* name;
        int asked, samples;
        bool edgePass;
    } cases[] = {
        {"by default", kFrameSamplesDefault, 0, true}, {"any count below zero is the default", -7, 0, true},
        {"a tester asks for neither", 0, 0, false},    {"a device asks for 2", 2, 2, false},
        {"a device asks for 4", 4, 4, false},          {"a device asks for 8", 8, 8, false},
    };
    for (const Case& c : cases) {
        const FrameSmoothing s = FrameSmoothingFor(c.asked);
        EXPECT_EQ(s.samples, c.samples) << c.name;
        EXPECT_EQ(s.edgePass, c.edgePass) << c.name;
    }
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
