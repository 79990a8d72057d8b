// Euclidean distances, nearest points and points along polylines. Distances
// of −1 stand for "no result".
#ifndef KORVEL_GEOMETRY_PLANAR_DISTANCES_H
#define KORVEL_GEOMETRY_PLANAR_DISTANCES_H

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"

#include <cstdint>

namespace korvel {

[[nodiscard]] double PointToSegmentDistance(const CPointFloat64& p, const CPointFloat64& a, const CPointFloat64& b);

// Smallest distance from p to the points of part 0; −1 without them.
[[nodiscard]] double MinDistToVertices(const CPointFloat64& p, IShape* shape);
// Smallest distance to the segments of every part of two points or more;
// −1 when there is no such segment.
[[nodiscard]] double MinDistToSegments(const CPointFloat64& p, IShape* shape);
// 0 when p lies in the polygon's interior (or the polygon has a part without
// points, which no region can be built from); else MinDistToSegments.
[[nodiscard]] double DistanceToPolygon(const CPointFloat64& p, IShape* shape);
// Points and multipoints: to the vertices; lines: to the segments; polygons:
// DistanceToPolygon; −1 for other kinds.
[[nodiscard]] double DistanceToShape(const CPointFloat64& p, IShape* shape);

// The point of segment a-b nearest to p.
[[nodiscard]] CPointFloat64 FootOnSegment(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& p);
// The same, and its distance from p.
double NearestPointOnSegment(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& p,
                             CPointFloat64* nearest);
// The nearest point over the segments in order (the first wins ties), the
// fraction of the total length at which it lies (0 for a line of no length)
// and its distance. Answers 0 for fewer than two points.
int NearestPointOnPolyline(const CPointFloat64& p, const CPointFloat64* points, int count, CPointFloat64* nearest,
                           double* fraction, double* distance);
// NearestPointOnPolyline over every part; the nearest wins, the first part
// on ties. `part` may be null. Answers 0 when no part has two points.
int NearestPointOnShape(const CPointFloat64& p, IShape* shape, CPointFloat64* nearest, int* part);

// The point at `fraction` (0 to 1, single precision) of the polyline's
// length. Answers 0 for a fraction outside 0 to 1 and, with the first point,
// when rounding keeps the walk from reaching the target.
int PointAlongPolyline(const CPointFloat64* points, int count, float fraction, CPointFloat64* point);

// The same over integer screen points (any type with x and y members); the
// result's coordinates are truncated toward zero.
template <class IntPoint>
int PointAlongScreenPolyline(const IntPoint* points, int count, float fraction, IntPoint* point);

}  // namespace korvel

#include "geometry/planar/PointAlongScreenPolyline.inl"

#endif
