// Reading and writing Point and MyRectangle objects through their dispatch
// interfaces, whoever implements them.
#ifndef KORVEL_GEOMETRY_OBJECTS_OBJECTCONVERSIONS_H
#define KORVEL_GEOMETRY_OBJECTS_OBJECTCONVERSIONS_H

#include <korvel/korvel.h>

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"

namespace korvel {

// X then Y. Answers the first failing call's HRESULT (the output is then
// partly written), E_POINTER for a null object.
HRESULT GetPointFromIPoint(IPoint* point, CPointFloat64* out);
// Writes X, then Y.
HRESULT SetIPointFromPoint(IPoint* point, const CPointFloat64& value);
// Reads Left, Top, Right, Bottom in that order.
HRESULT GetRectFromIRectangle(IRectangle* rectangle, DRect* out);
// Writes Top, Left, Bottom, Right in that order.
HRESULT SetIRectangleFromRect(IRectangle* rectangle, const DRect& value);

}  // namespace korvel

#endif
