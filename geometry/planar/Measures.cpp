/*
 * Lengths and signed areas come from plain sums over consecutive stored points, and the
 * shape-level functions add up the results of the parts. A part without a point count or point
 * array is skipped and the rest still count. The functions with an out pointer return whether a
 * measurement was made.
 */
#include "geometry/planar/Measures.h"

namespace korvel {

double PolylineLength(const CPointFloat64* points, int count) {
    double total = 0.0;
    for (int i = 1; i < count; ++i) total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return total;
}

double ShapeTotalLength(IShape* shape) {
    double total = 0.0;
    const int parts = shape->GetPartCount();
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
        if (const CPointFloat64* points = shape->GetPartPoints(i)) total += PolylineLength(points, n);
    }
    return total;
}

int ShapeLength(IShape* shape, double* length) {
    const int kind = shape->GetShapeType();
    // On this path `length` is left unwritten, so callers must test the answer first.
    if (shape->GetPartCount() <= 0 || kind < ShapeKind::Point || kind > ShapeKind::MultiPoint) return 0;
    *length = (kind == ShapeKind::Line || kind == ShapeKind::Polygon) ? ShapeTotalLength(shape) : 0.0;
    return 1;
}

int RingArea(const CPointFloat64* points, int count, double* area) {
    if (count <= 2) return 0;
    // Measured relative to the first point: on a closed ring this is the
    // same sum, but it keeps the digits that large map coordinates (UTM
    // metres, say) would otherwise cancel away.
    const double x0 = points[0].x;
    const double y0 = points[0].y;
    double sum = 0.0;
    double px = 0.0;
    double py = 0.0;
    // The first point is the local origin, so both edges touching it, the closing one included,
    // add nothing. Clockwise (0,0), (0,1), (1,1), (1,0) sums 0 + 1 + 1 = 2, area 1.
    for (int i = 1; i < count; ++i) {
        const double x = points[i].x - x0;
        const double y = points[i].y - y0;
        sum += x * py - px * y;
        px = x;
        py = y;
    }
    *area = sum / 2.0;
    return 1;
}

int ShapeArea(IShape* shape, double* area) {
    if (shape->GetShapeType() != ShapeKind::Polygon) {
        *area = 0.0;
        return 0;
    }
    const int parts = shape->GetPartCount();
    if (parts <= 0) return 0;
    double total = 0.0;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
        double ring = 0.0;
        // A ring too short for RingArea adds nothing. A clockwise 10 by 10 ring with a
        // counter-clockwise 2 by 2 hole totals 100 − 4 = 96.
        if (const CPointFloat64* points = shape->GetPartPoints(i); points && RingArea(points, n, &ring)) total += ring;
    }
    *area = total;
    return 1;
}

}  // namespace korvel
