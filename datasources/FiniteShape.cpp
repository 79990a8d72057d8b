/*
 * Screens shapes for NaN and infinity, by box alone or by box and then points in blocks.
 */
#include "datasources/FiniteShape.h"

#include "geometry/FiniteRect.h"

#include <cmath>

namespace korvel {

int FiniteBounds(IShape* shape, DRect* bounds) {
    // A local box keeps the caller's bounds unchanged on failure.
    DRect box;
    if (!shape || !bounds || !shape->GetExtent(&box) || !IsFiniteRect(box)) return 0;
    *bounds = box;
    return 1;
}

bool HasFiniteCoordinates(IShape* shape) {
    if (!shape) return false;
    DRect box;
    if (shape->GetExtent(&box) && !IsFiniteRect(box)) return false;
    int total = 0;
    shape->GetPointCount(&total);
    CPointFloat64 points[256];
    // With 600 points and full blocks, reads start at 0, 256 and 512.
    for (int first = 0; first < total;) {
        int copied = 0;
        // A copied count of 0 would never advance the loop, so it ends here.
        if (!shape->GetPoints(first, points, 256, &copied) || copied <= 0) break;
        for (int i = 0; i < copied; ++i)
            if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
        first += copied;
    }
    return true;
}

}  // namespace korvel
