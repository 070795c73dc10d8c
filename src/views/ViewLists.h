// Small helpers the level views share for their parallel lists of references.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/core/Lifetime.h"

namespace nf::views {

// Element i, or null when i is out of range or the element is gone.
template <class T>
T* At(const std::vector<Ref<T>>& list, int i) {
    return i >= 0 && std::size_t(i) < list.size() ? list[std::size_t(i)].get() : nullptr;
}

// The index of a live element, or -1.
template <class T>
int IndexOf(const std::vector<Ref<T>>& list, const T* item) {
    if (!item) return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item) return int(i);
    return -1;
}

// v kept between a and b, whichever of them is the smaller.
inline float ClampBetween(float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

}  // namespace nf::views
