/*
 * Tests points, segments and rectangles against a disc by comparing distances to its centre with
 * the radius. Meeting the disc includes its edge, while containment does not. Because a disc is
 * convex, checking the end points of a segment or the corners of a rectangle is enough to prove
 * containment.
 */
#include "datasources/regions/CCircleSearchRegion.h"

#include <algorithm>
#include <cmath>

namespace korvel {

int CCircleSearchRegion::Init(const CPointFloat64& center, double radius) {
    center_ = center;
    radius_ = std::fabs(radius);
    return 1;
}

double CCircleSearchRegion::DistanceToCenter(const CPointFloat64& p) const {
    return std::hypot(std::fabs(p.x - center_.x), std::fabs(p.y - center_.y));
}

int CCircleSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = DRect(center_.x - radius_, center_.y + radius_, center_.x + radius_, center_.y - radius_);
    return 1;
}

int CCircleSearchRegion::IntersectsRect(const DRect& rect) {
    if (rect.IsEmpty()) return 0;
    if (ContainsRect(rect)) return 1;
    DRect bounds;
    GetBounds(&bounds);
    // A disc wholly inside the rectangle touches none of its edges, so the edge loop below would
    // miss it.
    if (rect.ContainsRect(bounds)) return 1;
    CPointFloat64 ring[5];
    rect.GetRingPoints(ring);
    for (int i = 0; i < 4; ++i)
        if (IntersectsSegment(ring[i], ring[i + 1])) return 1;
    return 0;
}

int CCircleSearchRegion::ContainsPoint(const CPointFloat64& point) {
    return DistanceToCenter(point) <= radius_ ? 1 : 0;
}

int CCircleSearchRegion::ContainsPointInterior(const CPointFloat64& point) {
    return DistanceToCenter(point) < radius_ ? 1 : 0;
}

int CCircleSearchRegion::ContainsRect(const DRect& rect) {
    if (rect.IsEmpty()) return 0;
    CPointFloat64 ring[5];
    rect.GetRingPoints(ring);
    for (int i = 0; i < 4; ++i)
        if (!ContainsPointInterior(ring[i])) return 0;
    return 1;
}

int CCircleSearchRegion::IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    if (ContainsPoint(p) || ContainsPoint(q)) return 1;
    const double a = DistanceToCenter(p);
    const double b = DistanceToCenter(q);
    const double c = std::hypot(p.x - q.x, p.y - q.y);
    // Both ends are known to be outside by now, so a segment of no length misses, and the division
    // below is avoided.
    if (c == 0) return 0;
    // Distance from q to the foot of the perpendicular from the centre.
    const double u = (b * b + c * c - a * a) / (2 * c);
    // With the centre at (0, 0), p (-3, 1) and q (3, 1), u is 36 / 12 = 3 and the distance is
    // sqrt(10 - 9) = 1. A foot beyond either end means the nearest point is an end, already found
    // outside.
    if (u < 0 || u > c) return 0;
    // Rounding can push the difference slightly below 0, which the clamp keeps away from the
    // square root.
    return std::sqrt(std::max(b * b - u * u, 0.0)) <= radius_ ? 1 : 0;
}

int CCircleSearchRegion::ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    return ContainsPointInterior(p) && ContainsPointInterior(q) ? 1 : 0;
}

int CCircleSearchRegion::GetAnchorPoint(CPointFloat64* point) {
    if (!point) return 0;
    *point = center_;
    return 1;
}

}  // namespace korvel
