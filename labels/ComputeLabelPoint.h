// The label point of a shape in world coordinates: the centre of a point,
// line or multipoint; for a polygon, where its label would go: the shape
// is drawn on a private 1000-pixel canvas and the labeler's free-area
// search picks the spot, so the point lies inside the polygon (not at the
// centre of its bounds, which a crescent or a ring does not contain).
#ifndef KORVEL_LABELS_COMPUTELABELPOINT_H
#define KORVEL_LABELS_COMPUTELABELPOINT_H

#include "geometry/CPointFloat64.h"
#include "platform/gdil/Gdi.h"

namespace korvel {

struct IShape;

// 1 with the point; 0 when the extent cannot be read or the polygon has no
// room for a label on the canvas. An extent of zero width or height (a
// polygon collapsed to a point or a segment) answers its centre.
BOOL ComputeLabelPoint(IShape* shape, CPointFloat64* point);

}  // namespace korvel

#endif
