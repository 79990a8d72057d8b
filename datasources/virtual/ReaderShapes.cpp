/*
 * Turns raw column values into shapes, testing for missing geometry first, then decoding or
 * converting, and passing the outcome through the finite-coordinate check.
 */
#include "datasources/virtual/ReaderShapes.h"

#include <korvel/readers.h>

#include "datasources/CPointShape.h"
#include "datasources/ado/AdoAccess.h"
#include "geometry/encoding/ShapeBlobs.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

int ShapeFromReaderBlob(const VARIANT& value, int storageKind, IShape** shape) {
    if (IsNullGeometry(value)) return NullShape(shape);
    CShapeImpl* decoded = nullptr;
    const int ok = storageKind == ReaderStorageShapeData ? ShapeFromShapeData(&value, &decoded)
                                                         : ShapeFromWkb(&value, &decoded);
    if (!ok || !decoded) return 0;
    // No Release follows here: the reference to the decoded shape passes on with the call.
    return FiniteOrNullShape(decoded, shape);
}

int PointShapeFromValues(const VARIANT& x, const VARIANT& y, IShape** shape) {
    // Tested before the conversion, so a missing coordinate is never taken for a number.
    if (IsNullGeometry(x) || IsNullGeometry(y)) return NullShape(shape);
    double px = 0, py = 0;
    if (!PointFromValues(x, y, &px, &py)) return 0;
    return FiniteOrNullShape(ComPtr<IShape>(new CPointShape(px, py)).detach(), shape);
}

}  // namespace korvel
