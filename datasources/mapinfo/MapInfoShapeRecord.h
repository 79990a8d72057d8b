// Turns a geometry of the MapInfo table reader into the shapefile-form
// record the system's shapes hold.
#ifndef KORVEL_DATASOURCES_MAPINFO_MAPINFOSHAPERECORD_H
#define KORVEL_DATASOURCES_MAPINFO_MAPINFOSHAPERECORD_H

#include "geometry/DRect.h"
#include "geometry/IShape.h"

namespace korvel {

// The shape kind a geometry (an OGRGeometryH) reads as: point 0, line and
// multi line 1, polygon and multi polygon 2, multipoint 3; -1 for none,
// an empty geometry or any other type.
int MapInfoGeometryKind(void* geometry);

// Fills `shape` with the geometry: a point record, a multipoint record, one
// part per line string, or every ring of every polygon in order (outer
// rings and holes alike), each with the geometry's envelope as its box;
// no geometry, an empty one, or one with a NaN or infinite coordinate (it
// has no place on the map) gives an empty shape of kind -1. Answers 0,
// leaving the shape alone, for any other geometry of kind -1.
int FillShapeRecord(void* geometry, int recordNumber, IShapeEx* shape);

// The geometry's envelope; empty for none, an empty geometry, or one with a
// NaN or infinite coordinate.
DRect MapInfoGeometryBounds(void* geometry);

}  // namespace korvel

#endif
