#include "datasources/regions/CRingTest.h"

#include "geometry/planar/OrientationIndex.h"

namespace korvel {

bool PointOnSegment(const CPointFloat64& p, const CPointFloat64& a, const CPointFloat64& b) {
    if (!((a.x <= p.x && p.x <= b.x) || (b.x <= p.x && p.x <= a.x))) return false;
    if (!((a.y <= p.y && p.y <= b.y) || (b.y <= p.y && p.y <= a.y))) return false;
    return OrientationIndex(a, b, p) == 0;
}

int RingEdgeCrossing(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& point) {
    // Each edge is half-open in y (its lower end point belongs to it, its
    // upper one does not), so a vertex on the horizontal line through the
    // point counts once when the ring passes through the line there and not
    // at all when the ring only touches it; horizontal edges never count.
    if (a.y == point.y && b.y == point.y)
        return ((a.x <= point.x && point.x <= b.x) || (b.x <= point.x && point.x <= a.x)) ? kOnRingEdge : 0;
    const bool aBelow = a.y <= point.y;
    const bool bBelow = b.y <= point.y;
    if (aBelow == bBelow)
        // Entirely above, or entirely at or below the line: only an end
        // point can touch the point.
        return ((a.y == point.y && a.x == point.x) || (b.y == point.y && b.x == point.x)) ? kOnRingEdge : 0;
    // The edge crosses the line (or starts on it). Which side of a-b the
    // point lies on decides where the crossing is; 0 means on the edge.
    // The side is decided exactly: a rounded one puts points that lie on a
    // slanted edge inside or outside at random.
    const int side = OrientationIndex(a, b, point);
    if (side == 0) return kOnRingEdge;
    // Upward, the crossing lies to the right of the point when the point is
    // left of the edge; downward, when it is right of it.
    if (aBelow) return side > 0 ? 1 : 0;
    return side < 0 ? -1 : 0;
}

bool CRingTest::ContainsPoint(const CPointFloat64* ring, int count, const CPointFloat64& point) const {
    const bool boundaryInside = (flags_ & kBoundaryInside) != 0;
    if (!ring || count <= 0) return false;
    if (count == 1) return ring[0] == point && boundaryInside;
    int winding = 0;
    int crossings = 0;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const int crossing = RingEdgeCrossing(ring[j], ring[i], point);
        if (crossing == kOnRingEdge) return boundaryInside;
        winding += crossing;
        crossings += crossing != 0 ? 1 : 0;
    }
    return (flags_ & kEvenOdd) ? (crossings & 1) != 0 : winding != 0;
}

}  // namespace korvel
