// Buffers, overlays, hulls and WKT through GEOS. Shapes cross into GEOS and
// back as WKB.
//
// Every operation answers 1 with a new shape (one reference for the caller)
// in its out-parameter, or 0 with the out-parameter null. Nothing is thrown.
// Where given, `reason` receives why an operation failed: GEOS's own message
// when GEOS failed, else what was wrong with the input or the result.
//
// GEOS gives typed empties (POLYGON EMPTY, or POINT EMPTY whose WKB holds NaN
// coordinates) where no shape exists. Those never reach a caller as points:
// an overlay, buffer or hull that leaves nothing (disjoint shapes, a shape
// minus itself, a negative buffer that swallows its shape, anything of an
// empty shape) answers a shape of the result's kind with no parts.
//
// An overlay's result has one kind: an intersection the lower dimension of
// its operands, a difference the first operand's, a union of operands of
// one dimension theirs. It keeps its pieces of that kind and drops those of
// lower dimension (two polygons meeting over an area and along a line
// intersect in the area); with none, it is empty. A union of shapes of two
// dimensions that leaves a mix of kinds has no shape form and fails, as does
// any shape that has no WKB form (null shapes, kind 9).
#ifndef KORVEL_GEOMETRY_GEOS_GEOSBRIDGE_H
#define KORVEL_GEOMETRY_GEOS_GEOSBRIDGE_H

#include "geometry/IShape.h"
#include "geometry/geos/GeosContext.h"

#include <string>

namespace korvel {

struct IString;

// The largest coordinate magnitude, and buffer distance, handed to GEOS.
// GEOS's robust predicates multiply coordinate differences; beyond this
// bound the products overflow to infinity and GEOS's algorithms fail in
// ways that take the process down, so such input never reaches it. Real
// map coordinates are many orders of magnitude smaller.
inline constexpr double kGeosCoordinateLimit = 1e100;

// True when every coordinate of the shape is finite and within
// kGeosCoordinateLimit. A shape whose points cannot be read is refused.
bool GeosAcceptsShape(IShape* shape);
// True for a finite distance within kGeosCoordinateLimit.
bool GeosAcceptsDistance(double distance);

// The shape as a GEOS geometry of the calling thread's context. Raises an
// exception when the shape has no WKB form, has coordinates GEOS
// cannot take (see GeosAcceptsShape), or GEOS refuses it.
GeosGeometry ShapeToGeos(IShape* shape);
// A new shape with one reference from a GEOS geometry. Raises an exception
// for an empty geometry or one the WKB reader refuses.
IShape* GeosToShape(const GEOSGeometry* geometry);

// The buffer polygon at `distance`, with 18 segments per quarter circle;
// 0 for a distance GeosAcceptsDistance refuses.
int ShapeBuffer(IShape* shape, double distance, IShape** result, std::string* reason = nullptr);
// The overlays, buffer and hull take an operand without points (an earlier
// empty result) as the empty geometry of its kind.
int ShapeIntersection(IShape* a, IShape* b, IShape** result, std::string* reason = nullptr);
int ShapeUnion(IShape* a, IShape* b, IShape** result, std::string* reason = nullptr);
// a minus b.
int ShapeDifference(IShape* a, IShape* b, IShape** result, std::string* reason = nullptr);
int ShapeConvexHull(IShape* shape, IShape** result, std::string* reason = nullptr);

// The shape's WKT, untrimmed ("POINT (1.0000000000000000 2.0000000000000000)"),
// two-dimensional. A shape without points is written in its kind's EMPTY
// form ("POINT EMPTY", "LINESTRING EMPTY", "POLYGON EMPTY", "MULTIPOINT
// EMPTY"; "GEOMETRYCOLLECTION EMPTY" for the null shape and kind 9). The
// first form hands the text to `text` with code page 0; its answer is the
// setter's.
int ShapeToWkt(IShape* shape, IString* text);
int ShapeToWktText(IShape* shape, std::string* text);
// The shape a WKT text describes; 0 for a text GEOS cannot parse. An EMPTY
// form is a shape of its kind without parts (the multi forms of lines and
// polygons a line and a polygon, "GEOMETRYCOLLECTION EMPTY" kind 9).
int ShapeFromWkt(const char* text, IShape** result);

}  // namespace korvel

#endif
