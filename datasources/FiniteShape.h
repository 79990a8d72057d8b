// The box of a record: a NaN or infinite bound in one record would make
// every extent that takes it in unusable, so such a record has no box. It
// stays out of extents and rectangle searches, yet its shape still reads.
#ifndef KORVEL_DATASOURCES_FINITESHAPE_H
#define KORVEL_DATASOURCES_FINITESHAPE_H

#include "geometry/DRect.h"
#include "geometry/IShape.h"

namespace korvel {

// The shape's extent into *bounds (1) when it has one and every side of
// it is finite; else 0 and *bounds untouched. A null shape answers 0.
int FiniteBounds(IShape* shape, DRect* bounds);

// Whether every coordinate of the shape, its box's included, is a finite
// number. A shape without points has only its box to check; a null shape
// pointer answers false.
[[nodiscard]] bool HasFiniteCoordinates(IShape* shape);

}  // namespace korvel

#endif
