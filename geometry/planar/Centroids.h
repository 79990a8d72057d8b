// Centroids of rings and shapes.
#ifndef KORVEL_GEOMETRY_PLANAR_CENTROIDS_H
#define KORVEL_GEOMETRY_PLANAR_CENTROIDS_H

#include "geometry/CPointFloat64.h"
#include "geometry/IShape.h"

namespace korvel {

// Area centroid of a ring taken as closed, with its signed area (positive
// clockwise). One point is its own centroid and leaves `area` alone. A ring
// that encloses no area (all points on one line, or one point repeated)
// has no area centroid: it answers the mean of its distinct-ended points
// (the closing repeat of the first point left out) with area 0, never a
// division of zero by zero. Answers 0 for no points.
int RingCentroid(const CPointFloat64* points, int count, CPointFloat64* centroid, double* area);

// Lines: the point halfway along the total length. Polygons: the area-
// weighted mean of the ring centroids (holes, being counter-clockwise, carry
// negative weight); when the areas sum to zero, the mean of the ring points
// instead. Points and multipoints: the mean of the points. Answers 0 for a
// shape without parts or points, or of a kind outside 0 to 3.
int ShapeCentroid(IShape* shape, CPointFloat64* centroid);

}  // namespace korvel

#endif
