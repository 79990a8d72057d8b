// Orientation of a closed ring from its lowest point.
#ifndef KORVEL_GEOMETRY_PLANAR_ORIENTATION_H
#define KORVEL_GEOMETRY_PLANAR_ORIENTATION_H

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"

namespace korvel {

// 1 counter-clockwise, 2 clockwise, 0 undecided, judged at the lowest point
// (smallest y, ties to the larger x) among the first count − 1 points (the
// last repeats the first in a closed ring). `bounds`, when given, is set to
// the bounds of those points. No points answer 2; a single point answers 0
// with that point as its bounds.
int RingLowestPointOrientation(const CPointFloat64* points, int count, DRect* bounds);

}  // namespace korvel

#endif
