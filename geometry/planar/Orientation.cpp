/*
 * Finds a ring's winding in one pass: a simple ring is convex at its lowest point, so the sign of
 * the turn there gives the direction of the whole ring.
 */
#include "geometry/planar/Orientation.h"

namespace korvel {

int RingLowestPointOrientation(const CPointFloat64* points, int count, DRect* bounds) {
    if (bounds) *bounds = DRect();
    if (count <= 0) return 2;
    if (count == 1) {
        // No neighbours to judge by.
        if (bounds) bounds->ExtendToPoint(points[0]);
        return 0;
    }
    int lowest = 0;
    for (int i = 0; i < count - 1; ++i) {
        const CPointFloat64& p = points[i];
        if (bounds) bounds->ExtendToPoint(p);
        const CPointFloat64& best = points[lowest];
        if (p.y < best.y || (p.y == best.y && p.x > best.x)) lowest = i;
    }
    // Wraps between index 0 and count − 2, since the last point repeats the first and would make
    // `det` zero.
    const CPointFloat64& prev = points[lowest == 0 ? count - 2 : lowest - 1];
    const CPointFloat64& cur = points[lowest];
    const CPointFloat64& next = points[lowest == count - 2 ? 0 : lowest + 1];
    const double det = prev.x * cur.y - prev.y * cur.x + prev.y * next.x - prev.x * next.y + cur.x * next.y -
                       cur.y * next.x;
    if (det > 0.0) return 1;
    if (det < 0.0) return 2;
    return 0;
}

}  // namespace korvel
