// Draws a world's cameras with GL ES 3.0. The SDL backend owns one; nothing else sees it.
//
// A frame is drawn into the renderer's own frame buffer (edges of solids smoothed by a pass, or
// multisampled when asked), which is then copied to the window or read back, so a screenshot taken after the
// window has been shown still has its picture. Meshes and textures are uploaded once per version and
// forgotten a while after they were last drawn. Needs a current GL ES 3.0 context from Init to destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/render/FrameSamples.h"

namespace nf {
class World;
struct RenderReport;
}  // namespace nf

namespace nf::gl {

class GlRenderer {
  public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Checks the context and builds the shaders; false with the reason in `error`. `samples` asks for that
    // much multisampling of the frame (0: none; kFrameSamplesDefault: none, and the smoothing pass, see
    // FrameSamples.h); less is used when the driver offers less.
    bool Init(int samples, std::string& error);

    // Whether what stands still is kept and copied back rather than drawn again (on by default); off, every
    // frame is drawn in full, for tests comparing the two and for chasing a drawing fault.
    void SetReuseStillFrames(bool reuse);

    // Draws every enabled camera of the world into a frame of this size: cameras drawing into textures
    // first, then those drawing on the screen, each group by depth.
    void RenderWorld(World& world, int width, int height);
    // Copies the last frame onto the window's back buffer (framebuffer 0).
    void PresentToScreen();
    // Hands the frame to the driver and waits until the one before it is done, so at most one frame is in
    // flight: without a window nothing else ever finishes a frame, and the driver would keep queueing
    // work (and memory) for ever.
    void FinishFrame();
    // The last frame, RGBA8, bottom row first; false before the first frame.
    bool ReadFrame(std::vector<std::uint8_t>& rgba, int& width, int& height);

    // What the last frame cost, by phase (complete once it is finished).
    const RenderReport& lastFrame() const;

    // The multisampling of the current frame (0 before the first).
    int samples() const;
    // How the frames get their smooth edges (the driver's limit applied).
    FrameSmoothing smoothing() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nf::gl
