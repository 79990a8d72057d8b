#include "geometry/planar/Centroids.h"

#include "geometry/planar/Distances.h"
#include "geometry/planar/Measures.h"

#include <cmath>

namespace korvel {

namespace {

// Running mean of points, leaving out the closing repeat of a ring.
struct PointMean {
    double sx = 0.0;
    double sy = 0.0;
    double count = 0.0;

    void Add(const CPointFloat64* points, int n) {
        if (n > 1 && points[n - 1] == points[0]) --n;
        for (int i = 0; i < n; ++i) {
            sx += points[i].x;
            sy += points[i].y;
        }
        count += n;
    }
    bool Get(CPointFloat64* out) const {
        if (count == 0) return false;
        *out = {sx / count, sy / count};
        return true;
    }
};

}  // namespace

int RingCentroid(const CPointFloat64* points, int count, CPointFloat64* centroid, double* area) {
    if (count <= 0) return 0;
    if (count == 1) {
        *centroid = points[0];
        return 1;
    }
    // Relative to the first point, as in RingArea: the same sums on a closed
    // ring, without cancelling the digits of large coordinates.
    const double x0 = points[0].x;
    const double y0 = points[0].y;
    double sumF = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    double px = 0.0;
    double py = 0.0;
    for (int i = 1; i < count; ++i) {
        const double x = points[i].x - x0;
        const double y = points[i].y - y0;
        const double f = x * py - px * y;
        sumF += f;
        sumX += f * (px + x);
        sumY += f * (py + y);
        px = x;
        py = y;
    }
    const CPointFloat64 c{x0 + sumX / (3.0 * sumF), y0 + sumY / (3.0 * sumF)};
    if (sumF != 0.0 && std::isfinite(c.x) && std::isfinite(c.y)) {
        *centroid = c;
        *area = sumF / 2.0;
        return 1;
    }
    PointMean mean;
    mean.Add(points, count);
    mean.Get(centroid);
    *area = 0.0;
    return 1;
}

namespace {

int LineCentroid(IShape* shape, int parts, CPointFloat64* centroid) {
    double total = 0.0;
    ShapeLength(shape, &total);
    const double half = total / 2.0;
    double accumulated = 0.0;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
        const CPointFloat64* points = shape->GetPartPoints(i);
        if (!points) continue;
        const double length = PolylineLength(points, n);
        if (half <= accumulated + length) {
            // A line of zero length has its centre at its first point.
            const double fraction = length > 0.0 ? (half - accumulated) / length : 0.0;
            return PointAlongPolyline(points, n, static_cast<float>(fraction), centroid);
        }
        accumulated += length;
    }
    return 0;
}

int PolygonCentroid(IShape* shape, int parts, CPointFloat64* centroid) {
    double sumArea = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    PointMean mean;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        if (!shape->GetPartPointCount(i, &n) || n <= 0) continue;
        const CPointFloat64* points = shape->GetPartPoints(i);
        if (!points) continue;
        mean.Add(points, n);
        CPointFloat64 c;
        double area = 0.0;  // a one-point ring weighs nothing
        if (!RingCentroid(points, n, &c, &area) || area == 0.0) continue;
        sumArea += area;
        sumX += area * c.x;
        sumY += area * c.y;
    }
    if (sumArea != 0.0) {
        const CPointFloat64 c{sumX / sumArea, sumY / sumArea};
        if (std::isfinite(c.x) && std::isfinite(c.y)) {
            *centroid = c;
            return 1;
        }
    }
    return mean.Get(centroid) ? 1 : 0;
}

// The mean of part 0's points, each counted once as given. (An area centroid
// of the points taken as a ring would depend on their order and, for points
// that do not close a ring, on where the origin lies.)
int PointCentroid(IShape* shape, CPointFloat64* centroid) {
    int n = 0;
    if (!shape->GetPartPointCount(0, &n) || n <= 0) return 0;
    const CPointFloat64* points = shape->GetPartPoints(0);
    if (!points) return 0;
    double sx = 0.0;
    double sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += points[i].x;
        sy += points[i].y;
    }
    *centroid = {sx / n, sy / n};
    return 1;
}

}  // namespace

int ShapeCentroid(IShape* shape, CPointFloat64* centroid) {
    const int parts = shape->GetPartCount();
    if (parts <= 0) return 0;
    switch (shape->GetShapeType()) {
        case ShapeKind::Line: return LineCentroid(shape, parts, centroid);
        case ShapeKind::Polygon: return PolygonCentroid(shape, parts, centroid);
        case ShapeKind::Point:
        case ShapeKind::MultiPoint: return PointCentroid(shape, centroid);
        default: return 0;
    }
}

}  // namespace korvel
