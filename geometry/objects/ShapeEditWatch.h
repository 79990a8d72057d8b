// Marking a host's shape object as kept by a store, so that its later edits
// count in the shape edit epoch (ShapeEditEpoch.h).
#ifndef KORVEL_GEOMETRY_OBJECTS_SHAPEEDITWATCH_H
#define KORVEL_GEOMETRY_OBJECTS_SHAPEEDITWATCH_H

#include <korvel/automation.h>

namespace korvel {

// Marks a Point, MyRectangle, points or Shape object of this library (a
// Shape with its parts); anything else is left alone.
void WatchShapeObject(IUnknown* object);

}  // namespace korvel

#endif
