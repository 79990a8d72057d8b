/*
 * Treats one polyline as a region without width. Points match by distance within a tolerance,
 * rectangles and segments by meeting the line, and a contained segment must equal one of the
 * line's own. CLineShapeSearchRegion keeps one such region for each part of a line shape.
 */
#include "datasources/regions/CLineSearchRegion.h"

#include "datasources/regions/CPolygonRelation.h"
#include "geometry/planar/Distances.h"
#include "geometry/planar/SegmentIntersection.h"

#include <algorithm>
#include <cmath>

namespace korvel {

int CLineSearchRegion::IntersectsRect(const DRect& rect) {
    if (Count() < 2 || rect.IsEmpty() || !RectsIntersect(rect, bounds_)) return 0;
    CPointFloat64 box[5];
    rect.GetRingPoints(box);
    const CPolygonRelation relation;
    // Each segment is passed as a two-point line against the closed five-point box, which relies
    // on the points lying next to each other in memory.
    for (int i = 0; i + 1 < Count(); ++i)
        if (relation.Intersects(box, 5, &points_[static_cast<size_t>(i)], 2, &rect)) return 1;
    return 0;
}

int CLineSearchRegion::ContainsPoint(const CPointFloat64& point) {
    if (points_.empty()) return 0;
    // A single point forms no segment to measure against, so the distance to the point itself
    // decides.
    if (Count() == 1) return std::hypot(point.x - points_[0].x, point.y - points_[0].y) < kTolerance ? 1 : 0;
    CPointFloat64 nearest;
    double fraction = 0;
    double distance = 0;
    if (!NearestPointOnPolyline(point, points_.data(), Count(), &nearest, &fraction, &distance)) return 0;
    return distance < kTolerance ? 1 : 0;
}

int CLineSearchRegion::IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    return SegmentHitsPolyline(p, q, points_.data(), Count(), false, nullptr) ? 1 : 0;
}

namespace {

// The two closed ranges overlap over a positive length.
bool RangesOverlap(double a0, double a1, double b0, double b1) {
    // Ranges that only touch do not overlap: for 0 to 2 and 2 to 5 this compares 2 > 2.
    return std::min(std::max(a0, a1), std::max(b0, b1)) > std::max(std::min(a0, a1), std::min(b0, b1));
}

}  // namespace

int CLineSearchRegion::ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    for (int i = 0; i + 1 < Count(); ++i) {
        const CPointFloat64& s = points_[static_cast<size_t>(i)];
        const CPointFloat64& t = points_[static_cast<size_t>(i) + 1];
        // A quick test on direction and overlap before the exact one.
        if (std::fabs((t.y - s.y) * (q.x - p.x) - (q.y - p.y) * (t.x - s.x)) >= 1e-7) continue;
        // A vertical or horizontal segment spans no length on one axis, where RangesOverlap would
        // answer false, so that axis is compared for equality instead.
        bool overlap;
        if (s.x == t.x)
            overlap = p.x == s.x && RangesOverlap(s.y, t.y, p.y, q.y);
        else if (s.y == t.y)
            overlap = p.y == s.y && RangesOverlap(s.x, t.x, p.x, q.x);
        else
            overlap = RangesOverlap(s.x, t.x, p.x, q.x) && RangesOverlap(s.y, t.y, p.y, q.y);
        // The exact match decides: against (0, 0) to (4, 0), the piece (1, 0) to (3, 0) passes the
        // tests above but is not contained.
        if (overlap && p == s && q == t) return 1;
    }
    return 0;
}

}  // namespace korvel
