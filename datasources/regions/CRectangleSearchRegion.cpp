/*
 * Answers point, segment and rectangle queries against the one rectangle that Init stores. The
 * segment tests are built on the point tests, so a segment end lying on an edge counts as inside.
 */
#include "datasources/regions/CRectangleSearchRegion.h"

#include "datasources/regions/CPolygonRelation.h"

namespace korvel {

int CRectangleSearchRegion::Init(const DRect& rect) {
    rect_ = rect;
    return 1;
}

int CRectangleSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = rect_;
    return 1;
}

int CRectangleSearchRegion::IntersectsRect(const DRect& rect) { return RectsIntersect(rect_, rect) ? 1 : 0; }

int CRectangleSearchRegion::ContainsPoint(const CPointFloat64& point) { return rect_.ContainsPoint(point) ? 1 : 0; }

int CRectangleSearchRegion::ContainsPointInterior(const CPointFloat64& point) { return ContainsPoint(point); }

int CRectangleSearchRegion::ContainsRect(const DRect& rect) {
    return !rect_.IsEmpty() && rect_.ContainsRect(rect) ? 1 : 0;
}

int CRectangleSearchRegion::IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    // One end inside settles it. With both outside the segment may still cross: for x and y from 0
    // to 10, (-5, 5) to (15, 5) goes on to the ring test.
    if (ContainsPoint(p) || ContainsPoint(q)) return 1;
    CPointFloat64 ring[5];
    rect_.GetRingPoints(ring);
    const CPointFloat64 segment[2] = {p, q};
    return CPolygonRelation().Intersects(ring, 5, segment, 2, &rect_) ? 1 : 0;
}

// Testing the two ends is enough because a rectangle is convex; a segment along an edge counts as
// contained.
int CRectangleSearchRegion::ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    return ContainsPointInterior(p) && ContainsPointInterior(q) ? 1 : 0;
}

int CRectangleSearchRegion::GetAnchorPoint(CPointFloat64* point) {
    if (!point) return 0;
    *point = {rect_.xmin, rect_.ymax};
    return 1;
}

}  // namespace korvel
