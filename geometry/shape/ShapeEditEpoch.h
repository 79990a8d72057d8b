// A process-wide count of the edits hosts make to geometry through the
// automation shape objects (Point, MyRectangle, points, Shape).
//
// Stores that keep a host's shape objects by reference (the DynamicLayer's
// items) index their bounds; a host may move such an object at any time
// without telling the store. A store compares the count with the value it
// saw when it last checked its bounds, and checks them again only when some
// shape object was edited since.
#ifndef KORVEL_GEOMETRY_SHAPE_SHAPEEDITEPOCH_H
#define KORVEL_GEOMETRY_SHAPE_SHAPEEDITEPOCH_H

#include <cstdint>

namespace korvel {

// Called by every member that changes an automation shape object's geometry.
void NoteShapeEdit() noexcept;
[[nodiscard]] uint64_t ShapeEditEpoch() noexcept;

}  // namespace korvel

#endif
