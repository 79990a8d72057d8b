// Shapes made from the columns of a host's table or spatial reader, for
// the storage kinds of korvel/readers.h.
#ifndef KORVEL_DATASOURCES_VIRTUAL_READERSHAPES_H
#define KORVEL_DATASOURCES_VIRTUAL_READERSHAPES_H

#include <korvel/automation.h>

#include "geometry/IShape.h"

namespace korvel {

// The geometry column's value decoded as ShapeData (ReaderStorageShapeData)
// or as WKB (any other kind) into *shape with one reference; 0 when it does
// not decode. A Null or Empty value is a record without geometry: the null
// shape (NullShape in AdoAccess.h), as is a geometry with a NaN or infinite
// coordinate (FiniteOrNullShape in AdoAccess.h).
int ShapeFromReaderBlob(const VARIANT& value, int storageKind, IShape** shape);

// A new point at the X and Y columns' values into *shape with one
// reference; 0 when a value does not convert to a double. Null or Empty in
// either column, or a NaN or infinite value, gives the null shape.
int PointShapeFromValues(const VARIANT& x, const VARIANT& y, IShape** shape);

}  // namespace korvel

#endif
