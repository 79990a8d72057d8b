// Contacts between segments and polylines.
#ifndef KORVEL_GEOMETRY_PLANAR_SEGMENTINTERSECTION_H
#define KORVEL_GEOMETRY_PLANAR_SEGMENTINTERSECTION_H

#include "geometry/CPointFloat64.h"

namespace korvel {

// The crossing point of two segments that are not parallel, when it lies on
// both (closed). Shared end points are answered exactly. Parallel segments
// answer false here; see SegmentsMeet.
bool SegmentIntersection(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1,
                         const CPointFloat64& b2, CPointFloat64* at);

// Any contact of two closed segments, parallel and collinear overlaps
// included; one meeting point is written to `at` when it is not null.
bool SegmentsMeet(const CPointFloat64& a1, const CPointFloat64& a2, const CPointFloat64& b1, const CPointFloat64& b2,
                  CPointFloat64* at);

// SegmentsMeet of a-b against each segment of the array in order (plus the
// segment from the last point back to the first when `closed`); stops at the
// first hit.
bool SegmentHitsPolyline(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64* points, int count,
                         bool closed, CPointFloat64* at);

// SegmentHitsPolyline of each segment of A in order (plus A's closing segment
// when `closedA`) against B; stops at the first hit.
bool PolylineHitsPolyline(const CPointFloat64* pointsA, int countA, bool closedA, const CPointFloat64* pointsB,
                          int countB, bool closedB, CPointFloat64* at);

}  // namespace korvel

#endif
