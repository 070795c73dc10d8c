/*
 * Puts one frame's figures into a line of text: the phases in a fixed layout, then a note for each
 * special case that occurred.
 */
#include "common/render/RenderReport.h"

#include <cstdio>
#include <string>

namespace nf {

std::string RenderReport::Describe() const {
    // Pictures loaded ahead may have been uploaded in such a frame too, but their figures are left
    // out.
    if (shownAgain) return "the frame before shown again";
    char line[256];
    // Longer text is cut at 255 characters; 16777216 texture bytes print as 16.0 MB.
    std::snprintf(line, sizeof line,
                  "gather %.1f, meshes %.1f (%d), textures %.1f (%d, %.1f MB), draw %.1f (%d calls, %d slow "
                  "%.1f), resolve %.1f, finish %.1f ms",
                  gatherMs, meshUploadMs, meshUploads, textureUploadMs, textureUploads,
                  double(textureBytes) / (1024.0 * 1024.0), drawMs, drawCalls, slowDraws, slowDrawMs,
                  resolveMs, finishMs);
    std::string text = line;
    if (hiddenCameras > 0)
        text +=
            ", " + std::to_string(hiddenCameras) + (hiddenCameras == 1 ? " camera" : " cameras") + " hidden";
    if (viewsCopiedBack > 0)
        text += ", " + std::to_string(viewsCopiedBack) +
                (viewsCopiedBack == 1 ? " still view" : " still views") + " copied back";
    if (frameCopiedBack) text += ", the still frame copied back";
    return text;
}

}  // namespace nf
