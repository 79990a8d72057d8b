// Shapefile shape-type codes and the record content every shape can be
// written as (a shapefile record without its shape-type word).
//
// Content layout, little-endian:
//   point       x, y                                         16 bytes
//   multipoint  box(4 doubles), n, n points                  36 + 16n
//   line, poly  box, p, n, p part starts, n points           40 + 4p + 16n
// The box stores x-min, y-min, x-max, y-max (see RectToShpBox).
#ifndef KORVEL_GEOMETRY_SHAPE_SHAPERECORD_H
#define KORVEL_GEOMETRY_SHAPE_SHAPERECORD_H

#include "geometry/IShape.h"

#include <cstddef>
#include <cstdint>

namespace korvel {

// Codes 1/11/21 point, 3/13/23 line, 5/15/25 polygon, 8/18/28 multipoint;
// anything else is the null kind -1.
[[nodiscard]] int ShpTypeToShapeKind(int code);
// Only the plain two-dimensional codes are written; every kind other than
// line, polygon and multipoint (the null kind included) gives 1.
[[nodiscard]] int ShapeKindToShpType(int kind);

// Offset of the point block inside record content of a kind with `parts`
// parts (0 for a point, 36 for a multipoint, 40 + 4·parts otherwise).
[[nodiscard]] size_t ShapeContentPointOffset(int kind, int parts);

// Bytes WriteShapeRecord needs: 16 for a point shape with a point (0 without
// one), 36 + 16n for a multipoint, 40 + 4p + 16n for lines and polygons, 0
// for any other kind. n counts the points of the parts.
[[nodiscard]] size_t ShapeRecordSize(IShape* shape);

// Writes `shape` as record content into `out` (`size` bytes, normally
// ShapeRecordSize). A point shape with several points writes its first.
// Throws the user exception when the kind is outside 0 to 3, when the extent
// of a line, polygon or multipoint cannot be read, when a part's points
// cannot be read, or when the content would not fit `size`.
void WriteShapeRecord(IShape* shape, uint8_t* out, size_t size);

}  // namespace korvel

#endif
