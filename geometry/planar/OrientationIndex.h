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
[[nodiscard]] inline int OrientationIndex(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& c);

// The exact sign, for the rare determinants the rounded one cannot decide.
[[nodiscard]] int ExactOrientationIndex(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& c);

// Inline: ring and segment tests call it once per edge.
inline int OrientationIndex(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& c) {
    const double left = (b.x - a.x) * (c.y - a.y);
    const double right = (b.y - a.y) * (c.x - a.x);
    const double determinant = left - right;
    // Shewchuk's bound for this form: beyond it the rounded sign is right.
    const double bound = 3.3306690738754716e-16 * ((left < 0 ? -left : left) + (right < 0 ? -right : right));
    if (determinant > bound) return 1;
    if (-determinant > bound) return -1;
    return ExactOrientationIndex(a, b, c);
}

}  // namespace korvel

#endif
