// The side of a directed line a point lies on, decided exactly.
#ifndef KORVEL_GEOMETRY_PLANAR_ORIENTATIONINDEX_H
#define KORVEL_GEOMETRY_PLANAR_ORIENTATIONINDEX_H

#include "geometry/CPointFloat64.h"

namespace korvel {

// 1 when `c` lies left of the line from `a` to `b` (a, b, c turn
// counter-clockwise), -1 when right, 0 when the three points are collinear
// (or `a` equals `b`). The sign of the determinant is exact for finite
// coordinates whose products neither overflow nor underflow: a point that
// lies on a segment is found on it, as GEOS finds it, however the rounded
// determinant would come out.
[[nodiscard]] int OrientationIndex(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& c);

}  // namespace korvel

#endif
