// Shape blobs in VARIANT byte arrays: ShapeData and WKB for hosts and
// database columns.
#ifndef KORVEL_GEOMETRY_ENCODING_SHAPEBLOBS_H
#define KORVEL_GEOMETRY_ENCODING_SHAPEBLOBS_H

#include <korvel/automation.h>

#include "geometry/shape/CShapeImpl.h"

namespace korvel {

// Writers put a new VT_ARRAY | VT_UI1 into `blob` (overwritten, not cleared)
// and answer 1; on failure `blob` is VT_EMPTY and the answer 0.
int ShapeToShapeData(IShape* shape, VARIANT* blob);
int ShapeToWkb(IShape* shape, VARIANT* blob);

// Readers borrow `blob` (left as it was) and, on success, put a new shape
// with one reference into `shape` and answer 1; otherwise 0 and null. The
// VARIANT must hold a one-dimensional array with at least one element.
int ShapeFromShapeData(const VARIANT* blob, CShapeImpl** shape);
int ShapeFromWkb(const VARIANT* blob, CShapeImpl** shape);

}  // namespace korvel

#endif
