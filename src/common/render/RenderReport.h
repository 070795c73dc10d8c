// What drawing the last frame cost, phase by phase, so a slow frame can say where its time went. Times are
// wall-clock milliseconds on the thread that draws; the driver may do more on threads of its own.
#pragma once

#include <cstdint>
#include <string>

namespace nf {

struct RenderReport {
    double gatherMs = 0;         // finding what each camera sees and sorting it (mesh uploads excluded)
    double meshUploadMs = 0;     // building vertex data (outlines included) and handing it to the driver
    double textureUploadMs = 0;  // pictures handed to the driver, smaller copies made
    double drawMs = 0;           // draw calls and state changes (uploads excluded)
    // The smoothing pass over the solids' edges (or, multisampled, turning the frame into plain pixels)
    // before 2D cameras draw over it; waits for the 3D drawing before it to be done.
    double resolveMs = 0;
    double finishMs = 0;  // waiting for the frame before to be done, and copying read-backs
    int drawCalls = 0;
    int meshUploads = 0;
    int textureUploads = 0;
    std::uint64_t textureBytes = 0;
    // Draw calls that took over a millisecond by themselves: mostly the driver building code for a
    // combination of shader and state it has not seen before.
    int slowDraws = 0;
    double slowDrawMs = 0;
    // Screen cameras not drawn because a later one covers the whole frame with something opaque.
    int hiddenCameras = 0;
    // Cameras whose view stood still and was copied back from the picture kept of it, not drawn.
    int viewsCopiedBack = 0;
    // The whole frame stood still and was copied back from the picture kept of it: nothing was drawn.
    bool frameCopiedBack = false;
    // What the copies of still views and frames hold on the GPU.
    std::uint64_t keptBytes = 0;
    // What the frame's own buffers hold on the GPU: its colour and depth (multisampled ones too) and the
    // copy the smoothing pass reads, while it is held.
    std::uint64_t frameBytes = 0;
    // Nothing drawn: the frame before is shown again (a scene loaded in this frame has not started).
    bool shownAgain = false;

    double totalMs() const {
        return gatherMs + meshUploadMs + textureUploadMs + drawMs + resolveMs + finishMs;
    }
    // "gather 0.4, meshes 12.1 (3), textures 40.2 (2, 16.0 MB), draw 1.3 (120 calls, 1 slow 0.9), resolve
    // 3.1, finish 2.0 ms", and ", 2 cameras hidden" when some were ("the frame before shown again" alone
    // when nothing was drawn).
    std::string Describe() const;
};

}  // namespace nf
