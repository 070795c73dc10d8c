/*
 * Makes PreviewRenderC known to the registry under its own name, listing through base-class member
 * pointers the fields and the Refresh message it inherits.
 */
#include "menus/PreviewRenderC.h"

#include "common/core/GameObject.h"
#include "common/core/Registry.h"
#include "common/render/Camera.h"

namespace nf {

static const ComponentRegistration<PreviewRenderC> kPreviewRenderC(
    "PreviewRenderC", [](TypeBuilder<PreviewRenderC>& t) {
        t.Field("targetSize", &PreviewRender::targetSize);
        t.Field("startingCamera", &PreviewRender::startingCamera);
        t.Message("Refresh", &PreviewRender::Refresh);
    });

}  // namespace nf
