#include "geometry/planar/SegmentIntersection.h"

#include "geometry/planar/OrientationIndex.h"

#include <algorithm>

namespace korvel {

namespace {

bool RangesOverlap(double a1, double a2, double b1, double b2) {
    return std::max(a1, a2) >= std::min(b1, b2) && std::max(b1, b2) >= std::min(a1, a2);
}

// Ends of a segment ordered along one axis.
struct AxisRange {
    CPointFloat64 lowPoint;
    CPointFloat64 highPoint;
    double low;
    double high;
};

AxisRange Order(const CPointFloat64& p1, const CPointFloat64& p2, bool alongY) {
    const double v1 = alongY ? p1.y : p1.x;
    const double v2 = alongY ? p2.y : p2.x;
    if (v1 <= v2) return {p1, p2, v1, v2};
    return {p2, p1, v2, v1};
}

// One contact point of two collinear segments, by the cases of their
// ranges along the axis.
bool CollinearContact(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1,
                      const CPointFloat64& b2, CPointFloat64* at) {
    const bool alongY = a1.x == a2.x && b1.x == b2.x;
    const AxisRange a = Order(a1, a2, alongY);
    const AxisRange b = Order(b1, b2, alongY);
    auto axis = [alongY](const CPointFloat64& p) { return alongY ? p.y : p.x; };

    if (a.high < b.low || b.high < a.low) return false;
    if (a1 == a2 && b1 == b2) {
        if (a1 != b1) return false;
        *at = a1;
        return true;
    }
    if (a.low == b.low && a.high == b.high) {
        *at = a1;
        return true;
    }
    if (a.high == b.low) {
        *at = a.highPoint;
        return true;
    }
    if (a.low == b.high) {
        *at = a.lowPoint;
        return true;
    }
    // One strictly inside the other: its end nearer to the outer's first point.
    auto nearerEnd = [&](const CPointFloat64& e1, const CPointFloat64& e2, const CPointFloat64& from) {
        const double d1 = axis(e1) - axis(from);
        const double d2 = axis(e2) - axis(from);
        return (d2 < 0 ? -d2 : d2) < (d1 < 0 ? -d1 : d1) ? e2 : e1;
    };
    if (a.low < b.low && b.high < a.high) {
        *at = nearerEnd(b1, b2, a1);
        return true;
    }
    if (b.low < a.low && a.high < b.high) {
        *at = nearerEnd(a1, a2, b1);
        return true;
    }
    // One end shared: the inner segment's other end.
    if (a.low == b.low) {
        *at = a.high < b.high ? a.highPoint : b.highPoint;
        return true;
    }
    if (a.high == b.high) {
        *at = a.low > b.low ? a.lowPoint : b.lowPoint;
        return true;
    }
    // Partial overlap: B's end that lies inside A.
    *at = b.high > a.high ? b.lowPoint : b.highPoint;
    return true;
}

}  // namespace

namespace {

// The crossing point of two segments that cross at a point inside both,
// kept inside the box both share so rounding cannot carry it off them.
CPointFloat64 CrossingPoint(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1,
                            const CPointFloat64& b2) {
    const double d = (a2.y - a1.y) * (b2.x - b1.x) - (b2.y - b1.y) * (a2.x - a1.x);
    const double u = a2.y * a1.x - a1.y * a2.x;
    const double v = b2.y * b1.x - b1.y * b2.x;
    CPointFloat64 p{(u * (b2.x - b1.x) - v * (a2.x - a1.x)) / d, (u * (b2.y - b1.y) - v * (a2.y - a1.y)) / d};
    const double xLow = std::max(std::min(a1.x, a2.x), std::min(b1.x, b2.x));
    const double xHigh = std::min(std::max(a1.x, a2.x), std::max(b1.x, b2.x));
    const double yLow = std::max(std::min(a1.y, a2.y), std::min(b1.y, b2.y));
    const double yHigh = std::min(std::max(a1.y, a2.y), std::max(b1.y, b2.y));
    if (!(p.x >= xLow)) p.x = xLow;
    if (p.x > xHigh) p.x = xHigh;
    if (!(p.y >= yLow)) p.y = yLow;
    if (p.y > yHigh) p.y = yHigh;
    return p;
}

}  // namespace

// Contact is decided on the exact sides of each segment's ends against the
// other segment's line: a rounded crossing point tested against the
// segments' ranges misses an end that lies exactly on the other segment.
bool SegmentIntersection(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1,
                         const CPointFloat64& b2, CPointFloat64* at) {
    if (!RangesOverlap(a1.x, a2.x, b1.x, b2.x) || !RangesOverlap(a1.y, a2.y, b1.y, b2.y)) return false;
    const int o1 = OrientationIndex(a1, a2, b1);
    const int o2 = OrientationIndex(a1, a2, b2);
    // Both of B's ends on A's line: collinear (or A is a point), so parallel.
    if (o1 == 0 && o2 == 0) return false;
    const int o3 = OrientationIndex(b1, b2, a1);
    const int o4 = OrientationIndex(b1, b2, a2);
    if (o3 == 0 && o4 == 0) return false;
    if (o1 * o2 > 0 || o3 * o4 > 0) return false;
    // An end on the other segment is the meeting point itself.
    if (o1 == 0)
        *at = b1;
    else if (o2 == 0)
        *at = b2;
    else if (o3 == 0)
        *at = a1;
    else if (o4 == 0)
        *at = a2;
    else
        *at = CrossingPoint(a1, a2, b1, b2);
    return true;
}

bool SegmentsMeet(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1, const CPointFloat64& b2,
                  CPointFloat64* at) {
    CPointFloat64 scratch;
    if (!at) at = &scratch;
    if (!RangesOverlap(a1.x, a2.x, b1.x, b2.x) || !RangesOverlap(a1.y, a2.y, b1.y, b2.y)) return false;
    const bool collinear = OrientationIndex(a1, a2, b1) == 0 && OrientationIndex(a1, a2, b2) == 0 &&
                           OrientationIndex(b1, b2, a1) == 0 && OrientationIndex(b1, b2, a2) == 0;
    if (!collinear) return SegmentIntersection(a1, a2, b1, b2, at);
    return CollinearContact(a1, a2, b1, b2, at);
}

bool SegmentHitsPolyline(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64* points, int count,
                         bool closed, CPointFloat64* at) {
    for (int i = 1; i < count; ++i)
        if (SegmentsMeet(a, b, points[i - 1], points[i], at)) return true;
    if (closed && count > 0 && SegmentsMeet(a, b, points[count - 1], points[0], at)) return true;
    return false;
}

bool PolylineHitsPolyline(const CPointFloat64* pointsA, int countA, bool closedA, const CPointFloat64* pointsB,
                          int countB, bool closedB, CPointFloat64* at) {
    for (int i = 1; i < countA; ++i)
        if (SegmentHitsPolyline(pointsA[i - 1], pointsA[i], pointsB, countB, closedB, at)) return true;
    if (closedA && countA > 0 && SegmentHitsPolyline(pointsA[countA - 1], pointsA[0], pointsB, countB, closedB, at))
        return true;
    return false;
}

}  // namespace korvel
