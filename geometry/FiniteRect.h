// Whether a rectangle has a place on the map at all.
#ifndef KORVEL_GEOMETRY_FINITERECT_H
#define KORVEL_GEOMETRY_FINITERECT_H

#include "geometry/DRect.h"

#include <cmath>

namespace korvel {

// True when no side is NaN or infinite. A rectangle that fails this, kept as
// a layer's or the Map's extent, would leave every later view empty.
[[nodiscard]] inline bool IsFiniteRect(const DRect& r) {
    return std::isfinite(r.xmin) && std::isfinite(r.ymax) && std::isfinite(r.xmax) && std::isfinite(r.ymin);
}

}  // namespace korvel

#endif
