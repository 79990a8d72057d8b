#include "geometry/planar/PointInRing.h"

#include "geometry/planar/Orientation.h"

#include <vector>

namespace korvel {

RingLocation LocatePointInRing(const CPointFloat64& p, const CPointFloat64* ring, int count) {
    if (count <= 0) return RingLocation::Outside;
    if (count == 1) return ring[0] == p ? RingLocation::Boundary : RingLocation::Outside;
    int winding = 0;
    // The closing segment from the last point to the first; zero length and
    // harmless when the ring repeats its first point.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const CPointFloat64& a = ring[j];
        const CPointFloat64& b = ring[i];
        // On the segment: collinear and within its box.
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (side == 0.0 && ((a.x <= p.x && p.x <= b.x) || (b.x <= p.x && p.x <= a.x)) &&
            ((a.y <= p.y && p.y <= b.y) || (b.y <= p.y && p.y <= a.y)))
            return RingLocation::Boundary;
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0.0) ++winding;  // upward, p left of a-b
        } else {
            if (b.y <= p.y && side < 0.0) --winding;  // downward, p right of a-b
        }
    }
    return winding != 0 ? RingLocation::Inside : RingLocation::Outside;
}

int PolygonInteriorContainsPoint(IShape* polygon, const CPointFloat64& p) {
    const int parts = polygon->GetPartCount();
    DRect extent;
    polygon->GetExtent(&extent);
    bool inOuter = false;
    bool inHole = false;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        const CPointFloat64* points = polygon->GetPartPointCount(i, &n) && n > 0 ? polygon->GetPartPoints(i) : nullptr;
        if (!points) return -1;
        bool hole = false;
        DRect bounds = extent;
        switch (polygon->GetPartRingType(i)) {
            case RingType::Hole: hole = true; break;
            case RingType::Outer: break;
            default:
                if (parts > 1) hole = RingLowestPointOrientation(points, n, &bounds) == 1;
                break;
        }
        if (!bounds.ContainsPoint(p) || LocatePointInRing(p, points, n) != RingLocation::Inside) continue;
        (hole ? inHole : inOuter) = true;
    }
    return inOuter && !inHole ? 1 : 0;
}

}  // namespace korvel
