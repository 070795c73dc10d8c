// The art set the 2D toolkit draws from: "1x" for screens up to the 2D camera's native size, "2x" (twice
// the pixels per unit) for larger ones. Chosen once at start-up by the splash; "1x" until then.
#pragma once

#include <string>
#include <string_view>

namespace nf {

class ArtSet {
  public:
    static const std::string& Current();
    // "1x" or "2x"; anything else is logged and ignored.
    static bool SetCurrent(std::string_view set);
    // The set to fall back to when a collection lacks the current one.
    static const std::string& Other(std::string_view set);
    // Texture pixels per unit of the current set: 1 or 2.
    static int Scale();
};

}  // namespace nf
