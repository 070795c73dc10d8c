// The plain preview picture: the target size is cut to whole units and the picture's sprite keeps a
// scale of 1, so on "2x" screens it shows twice as large as `targetSize`.
// Uses: menus/PreviewRender.
#pragma once

#include "menus/PreviewRender.h"

namespace nf {

class PreviewRenderC : public PreviewRender {
  protected:
    Vec2 PictureUnits() const override { return {float(int(targetSize.x)), float(int(targetSize.y))}; }
    float RendererScale(int) const override { return 1.0f; }
};

}  // namespace nf
