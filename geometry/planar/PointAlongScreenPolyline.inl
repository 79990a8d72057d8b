// Template body of PointAlongScreenPolyline (included by Distances.h).
#include "geometry/planar/Measures.h"

#include <cmath>

namespace korvel {

template <class IntPoint>
int PointAlongScreenPolyline(const IntPoint* points, int count, float fraction, IntPoint* point) {
    if (!(fraction >= 0.0f && fraction <= 1.0f) || count <= 0) return 0;
    if (count == 1) {
        *point = points[0];
        return 1;
    }
    const double target = double(fraction) * ScreenPolylineLength(points, count);
    double accumulated = 0.0;
    for (int i = 1; i < count; ++i) {
        const double dx = double(points[i].x) - double(points[i - 1].x);
        const double dy = double(points[i].y) - double(points[i - 1].y);
        const double length = std::hypot(dx, dy);
        if (target <= accumulated + length) {
            const double t = length > 0.0 ? (target - accumulated) / length : 0.0;
            using Coordinate = decltype(points[0].x);
            point->x = static_cast<Coordinate>(double(points[i - 1].x) + t * dx);
            point->y = static_cast<Coordinate>(double(points[i - 1].y) + t * dy);
            return 1;
        }
        accumulated += length;
    }
    *point = points[0];
    return 0;
}

}  // namespace korvel
