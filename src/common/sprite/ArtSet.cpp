/*
 * Holds the name of the current art set for the whole process, and the table of anchor names.
 */
#include "common/sprite/ArtSet.h"

#include "common/core/Log.h"
#include "common/sprite/Anchor.h"

namespace nf {

namespace {
const std::string k1x = "1x";
const std::string k2x = "2x";
std::string& current() {
    static std::string set = k1x;
    return set;
}
}  // namespace

const std::string& ArtSet::Current() { return current(); }

bool ArtSet::SetCurrent(std::string_view set) {
    if (set != k1x && set != k2x) {
        log::Warning("ArtSet: unknown art set \"" + std::string(set) + "\" (1x or 2x); keeping " + current());
        return false;
    }
    current() = std::string(set);
    return true;
}

// Anything but "2x" gives "2x", so an unknown name does too.
const std::string& ArtSet::Other(std::string_view set) { return set == k2x ? k1x : k2x; }

int ArtSet::Scale() { return current() == k2x ? 2 : 1; }

// The position in the list must equal the enumeration's value: MiddleLeft is 3, which
// AnchorFraction turns into (3 % 3 * 0.5, 1 - 3 / 3 * 0.5) = (0, 0.5).
const std::vector<std::string>& AnchorNames() {
    static const std::vector<std::string> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                "LowerLeft",  "LowerCenter",  "LowerRight"};
    return names;
}

}  // namespace nf
