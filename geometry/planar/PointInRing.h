// Where a point lies against a ring, and whether it lies in a polygon's
// interior.
#ifndef KORVEL_GEOMETRY_PLANAR_POINTINRING_H
#define KORVEL_GEOMETRY_PLANAR_POINTINRING_H

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"

namespace korvel {

enum class RingLocation { Outside, Boundary, Inside };

// Non-zero winding test against a ring taken as closed (the segment from the
// last point back to the first is implied when the ring does not repeat
// it). Points on a segment are on the boundary. Exact arithmetic on the
// sign of each crossing, no tolerance.
[[nodiscard]] RingLocation LocatePointInRing(const CPointFloat64& p, const CPointFloat64* ring, int count);

// Whether p lies strictly inside a polygon: inside some outer ring and not
// inside any hole (a point on a hole's edge is inside the polygon, one on
// an outer ring's edge is not). A part's ring type decides what it is; for
// parts of unknown type, a polygon of one part has no hole and in one of
// several parts the counter-clockwise rings are the holes.
// Answers -1 when a part has no points, else 1 or 0.
[[nodiscard]] int PolygonInteriorContainsPoint(IShape* polygon, const CPointFloat64& p);

}  // namespace korvel

#endif
