// Lengths, areas and turn angles in the plane.
#ifndef KORVEL_GEOMETRY_PLANAR_MEASURES_H
#define KORVEL_GEOMETRY_PLANAR_MEASURES_H

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"

#include <cmath>

namespace korvel {

// Sum of the n − 1 segment lengths; 0 for fewer than two points.
[[nodiscard]] double PolylineLength(const CPointFloat64* points, int count);

// The same over integer screen points (any type with x and y members).
template <class IntPoint>
[[nodiscard]] double ScreenPolylineLength(const IntPoint* points, int count) {
    double total = 0.0;
    for (int i = 1; i < count; ++i)
        total += std::hypot(double(points[i].x) - double(points[i - 1].x), double(points[i].y) - double(points[i - 1].y));
    return total;
}

// PolylineLength summed over every part that has points.
[[nodiscard]] double ShapeTotalLength(IShape* shape);

// Lines and polygons: the sum of the part lengths, each ring measured as
// stored. Points and multipoints: 0. Answers 0 for a shape without parts or
// of a kind outside 0 to 3.
int ShapeLength(IShape* shape, double* length);

// Signed area of a ring: positive when clockwise (y up), negative when
// counter-clockwise. The ring is taken as closed: a ring that does not repeat
// its first point is measured as if it did. Answers 0 for two points or
// fewer.
int RingArea(const CPointFloat64* points, int count, double* area);

// Polygons only: the sum of the signed ring areas, so counter-clockwise holes
// subtract. Writes 0 and answers 0 for other kinds; answers 0 without
// writing for a polygon without parts.
int ShapeArea(IShape* shape, double* area);

// (p0 − p1) × (p2 − p1).
[[nodiscard]] inline double Cross(const CPointFloat64& p0, const CPointFloat64& p1, const CPointFloat64& p2) {
    return (p0.x - p1.x) * (p2.y - p1.y) - (p0.y - p1.y) * (p2.x - p1.x);
}
// (p0 − p1) · (p2 − p1).
[[nodiscard]] inline double Dot(const CPointFloat64& p0, const CPointFloat64& p1, const CPointFloat64& p2) {
    return (p0.x - p1.x) * (p2.x - p1.x) + (p0.y - p1.y) * (p2.y - p1.y);
}
// Signed angle in degrees at p1 from the ray towards p0 to the ray towards p2.
[[nodiscard]] inline double TurnAngleDegrees(const CPointFloat64& p0, const CPointFloat64& p1,
                                             const CPointFloat64& p2) {
    return std::atan2(Cross(p0, p1, p2), Dot(p0, p1, p2)) * 57.29577951308232;
}

}  // namespace korvel

#endif
