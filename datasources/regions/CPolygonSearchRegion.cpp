/*
 * Stores one closed ring with its bounds and answers point, rectangle, segment and shape tests
 * against it. Point tests check the box before the ring itself, while rectangles and segments
 * become small point arrays for CPolygonRelation. Points and multipoints are tested here point by
 * point, and other shapes go to the base class. Until Init succeeds the ring is empty, and the
 * relations answer false for it.
 */
#include "datasources/regions/CPolygonSearchRegion.h"

#include "datasources/regions/CPolygonRelation.h"
#include "datasources/regions/CRingTest.h"

namespace korvel {

int CPolygonSearchRegion::Init(const CPointFloat64* points, int count, const DRect* bounds) {
    if (!points || count <= 0) return 0;
    try {
        std::vector<CPointFloat64> ring;
        // A triangle given as three points is stored as four, the first repeated. A single point
        // equals itself, so it counts as closed and stays one point.
        const bool closed = points[count - 1] == points[0];
        ring.reserve(static_cast<size_t>(count) + (closed ? 0 : 1));
        ring.assign(points, points + count);
        if (!closed) ring.push_back(points[0]);
        DRect box;
        // A caller's box is taken unchecked and must cover the whole ring, because the tests below
        // reject by it before looking at any edge.
        if (bounds)
            box = *bounds;
        else
            box.ExtendToPoints(points, static_cast<size_t>(count));
        // Nothing is assigned to the region until all allocation is done, so a throw above leaves
        // the old ring with its own bounds.
        ring_ = std::move(ring);
        bounds_ = box;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPolygonSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = bounds_;
    return 1;
}

int CPolygonSearchRegion::IntersectsShape(IShape* shape) {
    if (!shape) return 0;
    const int kind = shape->GetShapeType();
    if (kind != ShapeKind::Point && kind != ShapeKind::MultiPoint) return CBaseSearchRegion::IntersectsShape(shape);
    try {
        return AnyShapePoint(shape, [this](const CPointFloat64& p) { return ContainsPoint(p) != 0; }) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CPolygonSearchRegion::ContainsShape(IShape* shape) {
    if (!shape) return 0;
    const int kind = shape->GetShapeType();
    if (kind != ShapeKind::Point && kind != ShapeKind::MultiPoint) return CBaseSearchRegion::ContainsShape(shape);
    try {
        // Stricter than IntersectsShape: a multipoint with one point on the edge meets the ring
        // but is not contained in it.
        return AllShapePoints(shape, [this](const CPointFloat64& p) { return ContainsPointInterior(p) != 0; }) ? 1
                                                                                                              : 0;
    } catch (...) {
        return 0;
    }
}

int CPolygonSearchRegion::IntersectsRect(const DRect& rect) {
    if (rect.IsEmpty()) return 0;
    CPointFloat64 box[5];
    rect.GetRingPoints(box);
    return CPolygonRelation().Intersects(ring_.data(), Count(), box, 5, &bounds_) ? 1 : 0;
}

int CPolygonSearchRegion::ContainsPoint(const CPointFloat64& point) {
    if (!bounds_.ContainsPoint(point)) return 0;
    return CRingTest(CRingTest::kBoundaryInside).ContainsPoint(ring_.data(), Count(), point) ? 1 : 0;
}

int CPolygonSearchRegion::ContainsPointInterior(const CPointFloat64& point) {
    if (!bounds_.ContainsPoint(point)) return 0;
    return CRingTest(0).ContainsPoint(ring_.data(), Count(), point) ? 1 : 0;
}

int CPolygonSearchRegion::ContainsRect(const DRect& rect) {
    // A rectangle reaching past the bounds must also reach past the ring, so the outline tests can
    // be skipped.
    if (rect.IsEmpty() || !bounds_.ContainsRect(rect)) return 0;
    CPointFloat64 box[5];
    rect.GetRingPoints(box);
    return CPolygonRelation().Contains(ring_.data(), Count(), box, 5, &bounds_) ? 1 : 0;
}

int CPolygonSearchRegion::IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    const CPointFloat64 segment[2] = {p, q};
    // The count of 2 makes the relation treat the array as an open segment, not as a ring to
    // close.
    return CPolygonRelation().Intersects(ring_.data(), Count(), segment, 2, &bounds_) ? 1 : 0;
}

int CPolygonSearchRegion::ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    const CPointFloat64 segment[2] = {p, q};
    return CPolygonRelation().Contains(ring_.data(), Count(), segment, 2, &bounds_) ? 1 : 0;
}

int CPolygonSearchRegion::GetAnchorPoint(CPointFloat64* point) {
    if (!point || ring_.empty()) return 0;
    *point = ring_.front();
    return 1;
}

}  // namespace korvel
