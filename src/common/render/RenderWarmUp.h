// Getting the renderer ready before the scenes that matter. The software driver builds the code for each
// combination of look, blending, depth test, picture sampling and frame buffer the first time it draws
// with it, 4-5 ms each, so the first frame of every scene would pay for the ones it meets first. The
// game's first scene asks for all of them to be built at once, while it is showing (and waits for it).
//
//     auto& warm = world().Service<RenderWarmUp>();
//     warm.Request();
//     if (warm.waiting()) ... come back next frame ...
#pragma once

#include "common/core/World.h"

namespace nf {

class RenderWarmUp : public WorldService {
  public:
    explicit RenderWarmUp(World&) {}

    void Request() { requested_ = true; }
    // True from a request until a renderer has done it; never where nothing draws.
    bool waiting() const { return requested_ && drawing_ && !done_; }
    bool done() const { return done_; }

    // For the platform layer: frames of this world are drawn (set before its first scene starts).
    void SetDrawing() { drawing_ = true; }
    bool requested() const { return requested_; }
    void MarkDone() { done_ = true; }

  private:
    bool requested_ = false, drawing_ = false, done_ = false;
};

}  // namespace nf
