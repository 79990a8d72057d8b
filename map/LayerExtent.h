// The extent of a layer as the Map's full extent and the Layer object's
// Extent take it.
#ifndef KORVEL_MAP_LAYEREXTENT_H
#define KORVEL_MAP_LAYEREXTENT_H

#include "geometry/DRect.h"

namespace korvel {

struct ILayer;

// The internal layer's extent; for a database layer whose source knows
// none, the union of its records' bounds (records without bounds left
// out), read by a walk of every record. Empty when there is neither.
DRect LayerExtent(ILayer* layer);

}  // namespace korvel

#endif
