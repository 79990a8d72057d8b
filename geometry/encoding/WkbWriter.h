// Shapes as OGC well-known binary: little-endian, two-dimensional, no SRID.
//
// point -> Point; line -> MultiLineString (also for one part); multipoint ->
// MultiPoint of Point elements; polygon -> Polygon or MultiPolygon as
// PlanPolygonRings decides. Other kinds are not written.
#ifndef KORVEL_GEOMETRY_ENCODING_WKBWRITER_H
#define KORVEL_GEOMETRY_ENCODING_WKBWRITER_H

#include "geometry/IShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {

// Bytes ShapeToWkbBuffer writes; 0 for kinds that cannot be written.
[[nodiscard]] size_t WkbSize(IShape* shape);

// Replaces `buffer` with the WKB of `shape`. Answers 0 (buffer emptied) for
// a kind outside 0 to 3, a point shape without a point, or a part whose
// points cannot be read.
int ShapeToWkbBuffer(IShape* shape, std::vector<uint8_t>& buffer);

}  // namespace korvel

#endif
