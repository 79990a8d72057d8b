/*
 * Measures how far a point lies from segments, polylines and shapes, and finds the nearest point
 * or the point at a given fraction of a line. DistanceToShape chooses the rule by shape kind:
 * vertices for points, segments for lines, and for polygons 0 inside and the outline otherwise.
 * The nearest-point functions build on each other, from foot on a segment to polyline to whole
 * shape. Distances use −1 for no answer; the functions that fill outputs return 0 instead.
 */
#include "geometry/planar/Distances.h"

#include "geometry/planar/Measures.h"
#include "geometry/planar/PointInRing.h"

#include <cmath>

namespace korvel {

namespace {

double Distance(const CPointFloat64& a, const CPointFloat64& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Leaves *count at 0 whenever it returns null, so a caller may loop up to the count without
// testing the pointer.
const CPointFloat64* PartPoints(IShape* shape, int part, int* count) {
    *count = 0;
    int n = 0;
    if (!shape->GetPartPointCount(part, &n) || n <= 0) return nullptr;
    const CPointFloat64* points = shape->GetPartPoints(part);
    if (points) *count = n;
    return points;
}

}  // namespace

double PointToSegmentDistance(const CPointFloat64& p, const CPointFloat64& a, const CPointFloat64& b) {
    // Equal ends would make the division below 0 by 0.
    if (a == b) return Distance(p, a);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // t is where p projects onto the line, 0 at a and 1 at b. For a (0,0), b (10,0) and p (3,4), t
    // is 0.3 and the cross product gives 40 / 10 = 4. For p (13,4), t is 1.3, so the distance to b
    // counts: 5.
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    if (t < 0.0) return Distance(p, a);
    if (t > 1.0) return Distance(p, b);
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

double MinDistToVertices(const CPointFloat64& p, IShape* shape) {
    if (shape->GetPartCount() <= 0) return -1.0;
    int n = 0;
    // Only part 0 is examined; further parts do not affect the result.
    const CPointFloat64* points = PartPoints(shape, 0, &n);
    if (!points) return -1.0;
    double best = Distance(p, points[0]);
    for (int i = 1; i < n; ++i) best = std::fmin(best, Distance(p, points[i]));
    return best;
}

double MinDistToSegments(const CPointFloat64& p, IShape* shape) {
    double best = -1.0;
    const int parts = shape->GetPartCount();
    for (int part = 0; part < parts; ++part) {
        int n = 0;
        const CPointFloat64* points = PartPoints(shape, part, &n);
        for (int i = 1; i < n; ++i) {
            const double d = PointToSegmentDistance(p, points[i - 1], points[i]);
            // A negative best means no segment has been seen yet. Parts with a single point add
            // none, so a shape made of them answers −1.
            if (best < 0.0 || d < best) best = d;
        }
    }
    return best;
}

double DistanceToPolygon(const CPointFloat64& p, IShape* shape) {
    if (PolygonInteriorContainsPoint(shape, p) != 0) return 0.0;
    return MinDistToSegments(p, shape);
}

double DistanceToShape(const CPointFloat64& p, IShape* shape) {
    switch (shape->GetShapeType()) {
        case ShapeKind::Point:
        case ShapeKind::MultiPoint: return MinDistToVertices(p, shape);
        case ShapeKind::Line: return MinDistToSegments(p, shape);
        case ShapeKind::Polygon: return DistanceToPolygon(p, shape);
        default: return -1.0;
    }
}

CPointFloat64 FootOnSegment(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& p) {
    // Returns an end exactly as given, without rounding from the projection.
    if (p == a || p == b) return p;
    if (a == b) return a;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    // The foot on the endless line, which may lie outside the segment. For a (0,0), b (10,0) and p
    // (13,4) it is (13,0), and the check below moves it back to (10,0).
    CPointFloat64 foot{a.x + t * dx, a.y + t * dy};
    // Within the segment is judged on x for a horizontal segment, else on y;
    // a foot beyond an end is replaced by that end.
    if (a.y == b.y) {
        // The ends are sorted first because the segment may run in either direction.
        const CPointFloat64& low = a.x <= b.x ? a : b;
        const CPointFloat64& high = a.x <= b.x ? b : a;
        if (foot.x < low.x) foot = low;
        else if (foot.x > high.x) foot = high;
    } else {
        const CPointFloat64& low = a.y <= b.y ? a : b;
        const CPointFloat64& high = a.y <= b.y ? b : a;
        if (foot.y < low.y) foot = low;
        else if (foot.y > high.y) foot = high;
    }
    return foot;
}

double NearestPointOnSegment(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& p,
                             CPointFloat64* nearest) {
    *nearest = FootOnSegment(a, b, p);
    return Distance(p, *nearest);
}

int NearestPointOnPolyline(const CPointFloat64& p, const CPointFloat64* points, int count, CPointFloat64* nearest,
                           double* fraction, double* distance) {
    // A single point has no segment; the outputs are then left untouched.
    if (count <= 1) return 0;
    double bestDistance = 0.0;
    double bestAlong = 0.0;
    CPointFloat64 best;
    double walked = 0.0;
    for (int i = 1; i < count; ++i) {
        CPointFloat64 foot;
        const double d = NearestPointOnSegment(points[i - 1], points[i], p, &foot);
        // The first segment always sets the best values. The strict comparison keeps the earlier
        // segment when two are equally near.
        if (i == 1 || d < bestDistance) {
            bestDistance = d;
            best = foot;
            // Length from the start of the line to the foot. On (0,0), (10,0), (10,10) with p
            // (12,5), the foot is (10,5) at 10 + 5 = 15 of 20, so the fraction becomes 0.75.
            bestAlong = walked + Distance(points[i - 1], foot);
        }
        walked += Distance(points[i - 1], points[i]);
    }
    *nearest = best;
    *distance = bestDistance;
    *fraction = walked > 0.0 ? std::fmin(bestAlong / walked, 1.0) : 0.0;
    return 1;
}

int NearestPointOnShape(const CPointFloat64& p, IShape* shape, CPointFloat64* nearest, int* part) {
    bool found = false;
    double bestDistance = 0.0;
    const int parts = shape->GetPartCount();
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        const CPointFloat64* points = PartPoints(shape, i, &n);
        CPointFloat64 foot;
        double fraction = 0.0;
        double d = 0.0;
        // Parts with fewer than two points are passed over, so `part` can name a later part than
        // the first.
        if (!points || !NearestPointOnPolyline(p, points, n, &foot, &fraction, &d)) continue;
        if (!found || d < bestDistance) {
            found = true;
            bestDistance = d;
            *nearest = foot;
            if (part) *part = i;
        }
    }
    return found ? 1 : 0;
}

int PointAlongPolyline(const CPointFloat64* points, int count, float fraction, CPointFloat64* point) {
    // Written as a negated range so that a NaN fraction is refused too.
    if (!(fraction >= 0.0f && fraction <= 1.0f) || count <= 0) return 0;
    if (count == 1) {
        *point = points[0];
        return 1;
    }
    const double target = double(fraction) * PolylineLength(points, count);
    double accumulated = 0.0;
    for (int i = 1; i < count; ++i) {
        const double length = Distance(points[i - 1], points[i]);
        // Stops at the first segment whose end reaches the target. For fraction 0.75 on (0,0),
        // (10,0), (10,10) the target is 15: the first segment ends at 10, and the second gives t =
        // 5 / 10 and the point (10,5).
        if (target <= accumulated + length) {
            // A repeated point makes a segment of length 0, which must not be divided by; its
            // start is the answer.
            const double t = length > 0.0 ? (target - accumulated) / length : 0.0;
            *point = {points[i - 1].x + t * (points[i].x - points[i - 1].x),
                      points[i - 1].y + t * (points[i].y - points[i - 1].y)};
            return 1;
        }
        accumulated += length;
    }
    *point = points[0];
    return 0;
}

}  // namespace korvel
