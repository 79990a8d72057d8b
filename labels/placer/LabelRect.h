// Rectangle tests of the placement engine, on device RECTs.
//
// "Meets" means a non-empty intersection: rectangles that only touch along
// an edge or a corner do not meet, and an empty or inverted rectangle meets
// nothing. This is the answer of IntersectRect, without its output.
#ifndef KORVEL_LABELS_PLACER_LABELRECT_H
#define KORVEL_LABELS_PLACER_LABELRECT_H

#include "platform/gdil/Gdi.h"

#include <algorithm>

namespace korvel {

[[nodiscard]] constexpr bool RectsMeet(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// True when `inner` lies wholly inside `outer` (the intersection of the two
// equals `inner`); an empty `inner` never does.
[[nodiscard]] constexpr bool RectInside(const RECT& inner, const RECT& outer) {
    return inner.left < inner.right && inner.top < inner.bottom && outer.left <= inner.left &&
           inner.right <= outer.right && outer.top <= inner.top && inner.bottom <= outer.bottom;
}

}  // namespace korvel

#endif
