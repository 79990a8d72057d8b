// Reading OGC well-known binary into shapes.
#ifndef KORVEL_GEOMETRY_ENCODING_WKBREADER_H
#define KORVEL_GEOMETRY_ENCODING_WKBREADER_H

#include "geometry/shape/CShapeImpl.h"

#include <cstddef>
#include <cstdint>

namespace korvel {

// Reads a Point, LineString, Polygon, MultiPoint, MultiLineString or
// MultiPolygon in either byte order: the first byte of the outer geometry
// decides it for everything inside. Geometries with Z, M or both (the ISO
// codes 1000 + type, 2000 + and 3000 +, or the 0x80000000 and 0x40000000
// flags) read as their x and y. Polygons flag the first ring of each
// polygon outer and the others holes. Every count is checked against the
// bytes that remain: a blob that announces more than it holds is refused
// without reading past `length`. Other types (the SRID flag, collections)
// are refused. On success `shape` receives a new shape with one reference
// and the answer is 1; otherwise 0 and null.
int ParseWkbShape(const uint8_t* data, size_t length, CShapeImpl** shape);

}  // namespace korvel

#endif
