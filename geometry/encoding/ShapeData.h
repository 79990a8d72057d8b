// The ShapeData blob: a shape as a shapefile record, in one of two forms.
//
// Written form: the shape-type code (little-endian int32) then the record
// content. Complete-record form (read only): a whole .shp record with its
// 8-byte head (record number and content length in 16-bit words, both
// big-endian). A blob whose first four bytes read big-endian as 1 is taken
// as a complete record; anything else as the written form.
#ifndef KORVEL_GEOMETRY_ENCODING_SHAPEDATA_H
#define KORVEL_GEOMETRY_ENCODING_SHAPEDATA_H

#include "geometry/shape/CShapeImpl.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel {

// Replaces `blob` with the written form of `shape`: 4 + ShapeRecordSize
// bytes. Answers 0 (blob emptied) for a kind outside 0 to 3 or a part whose
// points cannot be read.
int ShapeToShapeDataBytes(IShape* shape, std::vector<uint8_t>& blob);

// Reads either form. A complete record whose head announces more content
// than the blob holds, a record below two words, a written form shorter
// than its four-byte code, and content whose counts or part starts promise
// more than it holds (a point of fewer than 16 bytes, a line cut inside its
// box) are refused. Content may be absent (the code alone) or longer than
// its counts need; the rest is ignored. On success `shape` receives a new
// shape with one reference and the answer is 1; otherwise 0 and null.
int ParseShapeData(const uint8_t* data, size_t length, CShapeImpl** shape);

}  // namespace korvel

#endif
