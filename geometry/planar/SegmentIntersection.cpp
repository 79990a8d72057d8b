#include "geometry/planar/SegmentIntersection.h"

#include <algorithm>

namespace korvel {

namespace {

bool RangesOverlap(double a1, double a2, double b1, double b2) {
    return std::max(a1, a2) >= std::min(b1, b2) && std::max(b1, b2) >= std::min(a1, a2);
}

bool Within(double v, double e1, double e2) { return std::min(e1, e2) <= v && v <= std::max(e1, e2); }

// On a segment already known to lie on its line: judged on x unless the
// segment is vertical, where y decides; a single point must be met exactly.
bool WithinSegment(const CPointFloat64& p, const CPointFloat64& s1, const CPointFloat64& s2) {
    if (s1 == s2) return p == s1;
    if (s1.x != s2.x) return Within(p.x, s1.x, s2.x);
    return Within(p.y, s1.y, s2.y);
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

bool SegmentIntersection(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1,
                         const CPointFloat64& b2, CPointFloat64* at) {
    if (!RangesOverlap(a1.x, a2.x, b1.x, b2.x) || !RangesOverlap(a1.y, a2.y, b1.y, b2.y)) return false;
    const double d = (a2.y - a1.y) * (b2.x - b1.x) - (b2.y - b1.y) * (a2.x - a1.x);
    if (d == 0.0) return false;
    if (a1 == b2 || a1 == b1) {
        *at = a1;
        return true;
    }
    if (a2 == b2 || a2 == b1) {
        *at = a2;
        return true;
    }
    const double u = a2.y * a1.x - a1.y * a2.x;
    const double v = b2.y * b1.x - b1.y * b2.x;
    const CPointFloat64 p{(u * (b2.x - b1.x) - v * (a2.x - a1.x)) / d, (u * (b2.y - b1.y) - v * (a2.y - a1.y)) / d};
    if (!WithinSegment(p, a1, a2) || !WithinSegment(p, b1, b2)) return false;
    *at = p;
    return true;
}

bool SegmentsMeet(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1, const CPointFloat64& b2,
                  CPointFloat64* at) {
    CPointFloat64 scratch;
    if (!at) at = &scratch;
    const double d = (a2.y - a1.y) * (b2.x - b1.x) - (b2.y - b1.y) * (a2.x - a1.x);
    if (d != 0.0) return SegmentIntersection(a1, a2, b1, b2, at);

    const bool aPoint = a1 == a2;
    const bool bPoint = b1 == b2;
    bool collinear;
    if (aPoint)
        collinear = bPoint || (a1.x - b1.x) * (b2.y - b1.y) - (a1.y - b1.y) * (b2.x - b1.x) == 0.0;
    else
        collinear = (b1.x - a1.x) * (a2.y - a1.y) - (b1.y - a1.y) * (a2.x - a1.x) == 0.0;
    if (!collinear) return false;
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
