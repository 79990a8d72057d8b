/*
 * Writes a shape as well-known binary in two passes: the exact byte count is worked out first,
 * then WkbOut fills a buffer of that size front to back. Both passes take their point counts from
 * PartCount and their polygon grouping from PlanPolygonRings, which keeps the sizes and the writes
 * in step. Failures inside WkbOut are remembered rather than thrown, and WriteShape reports them
 * once at the end.
 */
#include "geometry/encoding/WkbWriter.h"

#include "geometry/encoding/PolygonRings.h"
#include "geometry/shape/Bytes.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace korvel {

namespace {

enum WkbType : uint32_t {
    kWkbPoint = 1,
    kWkbLineString = 2,
    kWkbPolygon = 3,
    kWkbMultiPoint = 4,
    kWkbMultiLineString = 5,
    kWkbMultiPolygon = 6,
};

// A count that fails or is negative becomes 0 in both the sizing and the writing pass, so such a
// part is written as empty instead of failing the write.
int PartCount(IShape* shape, int part) {
    int n = 0;
    if (!shape->GetPartPointCount(part, &n) || n < 0) return 0;
    return n;
}

size_t TotalPoints(IShape* shape) {
    size_t total = 0;
    const int parts = shape->GetPartCount();
    for (int i = 0; i < parts; ++i) total += size_t(PartCount(shape, i));
    return total;
}

// The 9 is byte order, type and ring count (1 + 4 + 4). Each ring adds a 4-byte count and 16 bytes
// per point: one ring of 5 points gives 9 + 4 + 80 = 93.
size_t PolygonSize(IShape* shape, const std::vector<int>& rings) {
    size_t size = 9;
    for (int ring : rings) size += 4 + 16 * size_t(PartCount(shape, ring));
    return size;
}

// A MultiPolygon adds its own 9 bytes around complete polygons, so two polygons of 93 bytes take 9
// + 93 + 93 = 195. Without multi, the first list is the whole polygon.
size_t PlannedPolygonSize(IShape* shape, const PolygonRingPlan& plan) {
    if (!plan.multi) return PolygonSize(shape, plan.polygons.front());
    size_t size = 9;
    for (const auto& rings : plan.polygons) size += PolygonSize(shape, rings);
    return size;
}

// Appends into a buffer sized beforehand; any overrun is a bug in the sizes
// and stops the write rather than the process.
class WkbOut {
public:
    // Holds a reference, so WriteShape may size the buffer after construction, but it must do so
    // before the first write.
    explicit WkbOut(std::vector<uint8_t>& buffer) : buffer_(buffer) {}

    bool ok() const { return ok_; }
    void Header(uint32_t type) {
        if (uint8_t* p = Take(5)) {
            p[0] = 1;
            bytes::StoreU32(p + 1, type);
        }
    }
    void Count(size_t n) {
        if (uint8_t* p = Take(4)) bytes::StoreU32(p, static_cast<uint32_t>(n));
    }
    // Copies the points as they lie in memory, which relies on CPointFloat64 being an x and y pair
    // of doubles on a little-endian host, matching the order byte 1 in Header.
    void Points(const CPointFloat64* points, size_t n) {
        if (n == 0) return;
        if (uint8_t* p = Take(16 * n)) std::memcpy(p, points, 16 * n);
    }
    // The points of one part, or a failure when a part with points does not
    // hand them out.
    void Part(IShape* shape, int part) {
        const int n = PartCount(shape, part);
        Count(size_t(n));
        if (n == 0) return;
        const CPointFloat64* points = shape->GetPartPoints(part);
        if (!points) {
            ok_ = false;
            return;
        }
        Points(points, size_t(n));
    }

private:
    uint8_t* Take(size_t n) {
        // used_ never passes the buffer's size, so the subtraction cannot wrap. After one failure
        // every later Take fails too, and callers need not check each write.
        if (!ok_ || n > buffer_.size() - used_) {
            ok_ = false;
            return nullptr;
        }
        uint8_t* p = buffer_.data() + used_;
        used_ += n;
        return p;
    }

    std::vector<uint8_t>& buffer_;
    size_t used_ = 0;
    bool ok_ = true;
};

void WritePolygon(WkbOut& out, IShape* shape, const std::vector<int>& rings) {
    out.Header(kWkbPolygon);
    out.Count(rings.size());
    for (int ring : rings) out.Part(shape, ring);
}

bool WriteShape(IShape* shape, std::vector<uint8_t>& buffer) {
    const int kind = shape->GetShapeType();
    const int parts = shape->GetPartCount();
    WkbOut out(buffer);
    switch (kind) {
        case ShapeKind::Point: {
            CPointFloat64 p;
            int copied = 0;
            // A point shape without a point is refused here, before the buffer is touched.
            if (!shape->GetPoints(0, &p, 1, &copied) || copied != 1) return false;
            buffer.assign(21, 0);
            out.Header(kWkbPoint);
            out.Points(&p, 1);
            break;
        }
        case ShapeKind::Line:
            // Each part costs a 5-byte header and a 4-byte count besides its points. Two parts of
            // 2 and 3 points give 9 + 18 + 80 = 107.
            buffer.assign(9 + 9 * size_t(parts) + 16 * TotalPoints(shape), 0);
            out.Header(kWkbMultiLineString);
            out.Count(size_t(parts));
            // Parts without points still get a complete, empty LineString:
            // zero-filled headers would not be WKB at all.
            for (int i = 0; i < parts; ++i) {
                out.Header(kWkbLineString);
                out.Part(shape, i);
            }
            break;
        case ShapeKind::Polygon: {
            const PolygonRingPlan plan = PlanPolygonRings(shape);
            buffer.assign(PlannedPolygonSize(shape, plan), 0);
            if (!plan.multi) {
                WritePolygon(out, shape, plan.polygons.front());
                break;
            }
            out.Header(kWkbMultiPolygon);
            out.Count(plan.polygons.size());
            for (const auto& rings : plan.polygons) WritePolygon(out, shape, rings);
            break;
        }
        case ShapeKind::MultiPoint: {
            const size_t total = TotalPoints(shape);
            // Parts are flattened into one list of points, each with its own 5-byte header and 16
            // bytes of coordinates: 3 points take 9 + 63 = 72 bytes.
            buffer.assign(9 + 21 * total, 0);
            out.Header(kWkbMultiPoint);
            out.Count(total);
            for (int i = 0; i < parts; ++i) {
                const int n = PartCount(shape, i);
                const CPointFloat64* points = n > 0 ? shape->GetPartPoints(i) : nullptr;
                if (n > 0 && !points) return false;
                for (int k = 0; k < n; ++k) {
                    out.Header(kWkbPoint);
                    out.Points(points + k, 1);
                }
            }
            break;
        }
        default:
            return false;
    }
    // ok() reports overruns and unreadable parts, not leftover space, so the sizes above have to
    // match the writes exactly.
    return out.ok();
}

}  // namespace

// These formulas mirror the ones in WriteShape and must change with them. A nonzero size does not
// promise a successful write, since no coordinates are read for it.
size_t WkbSize(IShape* shape) {
    switch (shape->GetShapeType()) {
        case ShapeKind::Point: return 21;
        case ShapeKind::Line: return 9 + 9 * size_t(std::max(shape->GetPartCount(), 0)) + 16 * TotalPoints(shape);
        case ShapeKind::Polygon: return PlannedPolygonSize(shape, PlanPolygonRings(shape));
        case ShapeKind::MultiPoint: return 9 + 21 * TotalPoints(shape);
        default: return 0;
    }
}

int ShapeToWkbBuffer(IShape* shape, std::vector<uint8_t>& buffer) {
    try {
        if (WriteShape(shape, buffer)) return 1;
    } catch (const std::exception&) {
    }
    // Reached after a refusal and after an exception alike, so no half-written bytes remain for
    // the caller.
    buffer.clear();
    return 0;
}

}  // namespace korvel
