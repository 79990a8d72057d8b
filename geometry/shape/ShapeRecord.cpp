/*
 * Turns a shape, read through IShape alone, into shapefile record content in two passes:
 * ShapeRecordSize counts the points to size a buffer, then WriteShapeRecord counts them again and
 * fills it through a bounds-checked cursor. Both passes ask the shape afresh, so it must not
 * change in between. An exception can leave the buffer partly written.
 */
#include "geometry/shape/ShapeRecord.h"

#include "geometry/shape/Bytes.h"
#include "geometry/shape/ShapeErrors.h"

#include <cstring>

namespace korvel {

int ShpTypeToShapeKind(int code) {
    switch (code) {
        case 1: case 11: case 21: return ShapeKind::Point;
        case 3: case 13: case 23: return ShapeKind::Line;
        case 5: case 15: case 25: return ShapeKind::Polygon;
        case 8: case 18: case 28: return ShapeKind::MultiPoint;
        default: return ShapeKind::Null;
    }
}

int ShapeKindToShpType(int kind) {
    switch (kind) {
        case ShapeKind::Line: return 3;
        case ShapeKind::Polygon: return 5;
        case ShapeKind::MultiPoint: return 8;
        default: return 1;
    }
}

// The 36 is a 32-byte box plus the point count; the 40 adds the part count, so a line of 3 parts
// has its points at 52. A negative part count is taken as none, which keeps the cast to size_t
// from wrapping.
size_t ShapeContentPointOffset(int kind, int parts) {
    switch (kind) {
        case ShapeKind::Point: return 0;
        case ShapeKind::MultiPoint: return 36;
        default: return 40 + 4 * static_cast<size_t>(parts < 0 ? 0 : parts);
    }
}

namespace {

// Points of all parts; parts that do not answer count as empty here and are
// caught when writing.
size_t SumOfPartCounts(IShape* shape, int parts) {
    size_t total = 0;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        if (shape->GetPartPointCount(i, &n) && n > 0) total += static_cast<size_t>(n);
    }
    return total;
}

}  // namespace

size_t ShapeRecordSize(IShape* shape) {
    const int kind = shape->GetShapeType();
    switch (kind) {
        case ShapeKind::Point: {
            int n = 0;
            shape->GetPointCount(&n);
            // Only the first point is ever written, so a shape of several points still needs 16
            // bytes.
            return n > 0 ? 16 : 0;
        }
        case ShapeKind::MultiPoint:
            return 36 + 16 * SumOfPartCounts(shape, shape->GetPartCount());
        case ShapeKind::Line:
        case ShapeKind::Polygon: {
            const int parts = shape->GetPartCount();
            return ShapeContentPointOffset(kind, parts) + 16 * SumOfPartCounts(shape, parts);
        }
        default:
            return 0;
    }
}

namespace {

// A cursor over the caller's buffer; used_ never exceeds size_, which Take relies on for its
// subtraction.
class Writer {
public:
    Writer(uint8_t* out, size_t size) : out_(out), size_(size) {}

    uint8_t* Take(size_t n) {
        // Compares with the room left, because used_ + n could wrap around.
        if (n > size_ - used_) RaiseUserError();
        uint8_t* p = out_ + used_;
        used_ += n;
        return p;
    }
    void I32(int32_t v) { bytes::StoreI32(Take(4), v); }
    void F64(double v) { bytes::StoreF64(Take(8), v); }
    void Points(const CPointFloat64* points, size_t n) {
        // An empty part comes with a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n == 0) return;
        std::memcpy(Take(16 * n), points, 16 * n);
    }

private:
    uint8_t* out_;
    size_t size_;
    size_t used_ = 0;
};

// Points and count of one part; throws when a part that has points does not
// hand them out.
const CPointFloat64* PartPoints(IShape* shape, int part, int* count) {
    int n = 0;
    // A failed or negative count becomes zero, as in SumOfPartCounts, so the two totals agree.
    if (!shape->GetPartPointCount(part, &n) || n < 0) n = 0;
    *count = n;
    if (n == 0) return nullptr;
    const CPointFloat64* points = shape->GetPartPoints(part);
    if (!points) RaiseUserError();
    return points;
}

}  // namespace

void WriteShapeRecord(IShape* shape, uint8_t* out, size_t size) {
    const int kind = shape->GetShapeType();
    if (kind < ShapeKind::Point || kind > ShapeKind::MultiPoint) RaiseUserError();
    Writer w(out, size);

    if (kind == ShapeKind::Point) {
        int n = 0;
        shape->GetPointCount(&n);
        if (n <= 0) return;
        CPointFloat64 p;
        int copied = 0;
        if (!shape->GetPoints(0, &p, 1, &copied) || copied != 1) RaiseUserError();
        w.F64(p.x);
        w.F64(p.y);
        return;
    }

    DRect extent;
    if (!shape->GetExtent(&extent)) RaiseUserError();
    double box[4];
    RectToShpBox(extent, box);
    for (double v : box) w.F64(v);

    const int parts = shape->GetPartCount();
    const size_t total = SumOfPartCounts(shape, parts);
    // The record stores the count as a signed 32-bit number.
    if (total > INT32_MAX) RaiseUserError();

    if (kind == ShapeKind::MultiPoint) {
        w.I32(static_cast<int32_t>(total));
    } else {
        w.I32(parts);
        w.I32(static_cast<int32_t>(total));
        // Parts of 4, 0 and 5 points get the starts 0, 4, 4 and the total 9.
        int32_t start = 0;
        for (int i = 0; i < parts; ++i) {
            w.I32(start);
            int n = 0;
            if (shape->GetPartPointCount(i, &n) && n > 0) start += n;
        }
    }
    size_t written = 0;
    for (int i = 0; i < parts; ++i) {
        int n = 0;
        const CPointFloat64* points = PartPoints(shape, i, &n);
        written += static_cast<size_t>(n);
        if (written > total) RaiseUserError();
        w.Points(points, static_cast<size_t>(n));
    }
    // The header already holds the total, so fewer points than announced would make the record
    // inconsistent.
    if (written != total) RaiseUserError();
}

}  // namespace korvel
