// The internal shape interface every subsystem passes geometry around as.
//
// A shape has one kind and is made of parts, each an array of points. Shapes
// are counted objects: an interface received through an out-parameter
// carries one reference for the receiver. Internal shapes hand out no other
// interface: QueryInterface answers E_ABORT. Automation objects (Point,
// MyRectangle, points, Shape) hand out their IShape through QueryInterface
// for IID_IShape.
#ifndef KORVEL_GEOMETRY_ISHAPE_H
#define KORVEL_GEOMETRY_ISHAPE_H

#include <korvel/automation.h>

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"

#include <cstdint>
#include <memory>

namespace korvel {

struct IFile;

// {14D5FE99-0DF4-4760-83CD-2E84C7820061}
inline constexpr IID IID_IShape = {0x14D5FE99, 0x0DF4, 0x4760, {0x83, 0xCD, 0x2E, 0x84, 0xC7, 0x82, 0x00, 0x61}};

// Shape kinds (GetShapeType): the type library's eShapeType plus the null
// shape. The type setters of the points and Shape objects also store 9,
// which nothing measures, encodes or searches.
namespace ShapeKind {
inline constexpr int Null = -1;
inline constexpr int Point = 0;
inline constexpr int Line = 1;
inline constexpr int Polygon = 2;
inline constexpr int MultiPoint = 3;
inline constexpr int Unmeasured = 9;
}  // namespace ShapeKind

// Ring types of polygon parts (GetPartRingType).
namespace RingType {
inline constexpr int Unknown = 0;
inline constexpr int Hole = 1;
inline constexpr int Outer = 2;
}  // namespace RingType

// Operations returning int answer 1 for success and 0 for failure unless
// stated otherwise. Part indices are zero-based.
struct IShape : IUnknown {
    virtual int GetShapeType() = 0;
    virtual int GetExtent(DRect* extent) = 0;
    // A representative point; which one depends on the implementation.
    virtual int GetCenter(CPointFloat64* center) = 0;
    virtual int GetPartCount() = 0;
    // Writes 0 and answers 0 when the part does not exist.
    virtual int GetPartPointCount(int part, int* count) = 0;
    virtual int GetPointCount(int* count) = 0;
    // Read-only points of one part, valid while the shape is unchanged;
    // null when there are none.
    virtual const CPointFloat64* GetPartPoints(int part) = 0;
    // Copies up to `maximum` points counted over all parts in storage order,
    // starting at `first`; answers 0 when `first` is not below the total.
    virtual int GetPoints(int first, CPointFloat64* buffer, int maximum, int* copied) = 0;
    virtual int SetExtent(const DRect& extent) = 0;
    virtual int GetPartRingType(int part) = 0;
    virtual ~IShape() = default;
};

// A shape stored as a shapefile record's content (the record without its
// shape-type word), with a record number.
struct IShapeEx : IShape {
    // Reads one shapefile record at the file's position. Throws
    // CArchiveException (cause 5) when the record is truncated or announces a
    // content length below two words.
    virtual int ReadRecord(IFile* file) = 0;
    // Replaces the content with the encoding of `source` (ring types are not
    // copied). Answers 0, leaving this shape unchanged, when the source
    // cannot be encoded (a null shape, kind 9, an unreadable part).
    virtual int CopyFrom(IShape* source, int recordNumber) = 0;
    // Copies `length` content bytes.
    virtual int SetData(int kind, int recordNumber, const uint8_t* bytes, size_t length) = 0;
    // Takes the block (allocated with new uint8_t[]) as the content.
    virtual int AttachData(int kind, int recordNumber, std::unique_ptr<uint8_t[]> bytes, size_t length) = 0;
};

}  // namespace korvel

#endif
