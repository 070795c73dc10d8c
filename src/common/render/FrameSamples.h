// How the edges of solids are smoothed in the frame. By default the cameras draw at one sample a pixel and
// a pass after the last camera drawing solids draws their outlines again over a copy of the frame, giving
// each pixel an edge crosses the share of its neighbour that the other side covers of it (one read a
// pixel, and only along the outlines); the 2D cameras above draw after it, so pictures and text stay
// exactly as they were made. Multisampling (2, 4 or 8 samples a pixel) is there for whoever asks: on a
// slow device's fill rate it costs most of the frame, and its buffers grow with every sample (4 samples
// at 2048x1536: over 100 MB, against 38 MB for the frame, its depth and the pass's copy).
#pragma once

namespace nf {

// Asked for by default: one sample a pixel and the smoothing pass.
constexpr int kFrameSamplesDefault = -1;

// The copy of the frame the smoothing pass reads is made by the first frame with solids and let go of
// after this many frames without any (screens of pictures alone never hold it).
constexpr int kFrameCopyIdleFrames = 120;

struct FrameSmoothing {
    int samples = 0;        // multisampling of the 3D cameras' frame
    bool edgePass = false;  // the smoothing pass over the 3D cameras' picture
};

// What a frame gets when `asked` were asked for: kFrameSamplesDefault (or any count below 0), or a count
// of samples used as given (0: neither samples nor the pass), before the driver's limit.
FrameSmoothing FrameSmoothingFor(int asked);

}  // namespace nf
