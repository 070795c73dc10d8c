// How many samples a pixel of the screen's frame gets. Edges of solids are smoothed by multisampling, but
// its buffer grows with every sample, and on a dense screen (a tablet at 2048x1536, a phone at 2400x1080)
// pixels are so small that two samples already leave no visible stair-steps, at half the memory and fill.
#pragma once

namespace nf {

// Asked for by default: chosen by the screen's size.
constexpr int kFrameSamplesBySize = -1;
// Frames up to this many pixels get 4 samples, larger ones 2.
constexpr long kFourSamplesUpToPixels = 1'600'000;

// The samples for a `width` x `height` frame when `asked` were asked for (kFrameSamplesBySize, or a count
// of 0 and more, used as given), before the driver's limit.
int FrameSamplesFor(int width, int height, int asked);

}  // namespace nf
