// Every meeting point of two shapes' outlines.
#ifndef KORVEL_GEOMETRY_PLANAR_SHAPECROSSINGS_H
#define KORVEL_GEOMETRY_PLANAR_SHAPECROSSINGS_H

#include "geometry/IShape.h"

namespace korvel {

// Tests every segment of A against every segment of B (SegmentsMeet) and
// collects one meeting point per contact, in the order found, duplicates
// kept, as a new multipoint of one part with one reference in `crossings`.
// Segments never join two parts; a part of one point has no segment, except
// that a shape of exactly one point is one zero-length segment. Answers 0
// (and no shape) when nothing meets or on an exception.
int ShapeCrossings(IShape* a, IShape* b, IShape** crossings);

}  // namespace korvel

#endif
