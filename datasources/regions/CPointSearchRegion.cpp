/*
 * Answers its tests by scanning the stored points until one matches, with the rectangle test first
 * rejecting by the bounds.
 */
#include "datasources/regions/CPointSearchRegion.h"

#include "geometry/planar/Distances.h"

namespace korvel {

int CPointSearchRegion::IntersectsRect(const DRect& rect) {
    if (!RectsIntersect(rect, bounds_)) return 0;
    for (const CPointFloat64& p : points_)
        if (rect.ContainsPoint(p)) return 1;
    return 0;
}

int CPointSearchRegion::ContainsPoint(const CPointFloat64& point) {
    for (const CPointFloat64& p : points_)
        if (p == point) return 1;
    return 0;
}

int CPointSearchRegion::IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    // The small tolerance is needed because rounded coordinates seldom fall exactly on a slanted
    // segment.
    for (const CPointFloat64& point : points_)
        if (PointToSegmentDistance(point, p, q) < 1e-6) return 1;
    return 0;
}

}  // namespace korvel
