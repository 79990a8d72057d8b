#include "geometry/encoding/WkbReader.h"

#include "geometry/shape/Bytes.h"
#include "geometry/shape/ShapeRecord.h"

#include <bit>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace korvel {

namespace {

// A bounds-checked walk over the blob in the outer geometry's byte order.
class WkbCursor {
public:
    WkbCursor(const uint8_t* data, size_t length) : p_(data), left_(length) {}

    void SetBigEndian(bool big) { big_ = big; }
    bool big() const { return big_; }

    bool Skip(size_t n) {
        if (n > left_) return false;
        p_ += n;
        left_ -= n;
        return true;
    }
    bool Byte(uint8_t* v) {
        if (left_ < 1) return false;
        *v = *p_;
        return Skip(1);
    }
    bool U32(uint32_t* v) {
        if (left_ < 4) return false;
        *v = big_ ? bytes::LoadU32BE(p_) : bytes::LoadU32(p_);
        return Skip(4);
    }
    // A count of elements of at least `elementSize` bytes each: more than the
    // remaining bytes could hold is refused before anything is allocated.
    bool Count(uint32_t* n, size_t elementSize) {
        return U32(n) && *n <= left_ / elementSize && *n <= uint32_t(INT32_MAX);
    }
    // `n` points of `stride` bytes each, left in place; the caller copies
    // their x and y.
    bool Points(uint32_t n, size_t stride, const uint8_t** at) {
        *at = p_;
        return Skip(stride * size_t(n));
    }

private:
    const uint8_t* p_;
    size_t left_;
    bool big_ = false;
};

// A geometry type code: the two-dimensional type (1 to 6) and the bytes of
// one point. Z and M are marked either by the ISO codes (1000 + type for Z,
// 2000 + for M, 3000 + for both) or by the flags 0x80000000 (Z) and
// 0x40000000 (M); their values are skipped, so such shapes read as their
// x and y. Anything else (the SRID flag, both conventions at once, other
// types) is no type this reader knows.
struct WkbType {
    uint32_t base = 0;
    size_t stride = 16;
};

bool DecodeType(uint32_t code, WkbType* type) {
    constexpr uint32_t kZFlag = 0x80000000u, kMFlag = 0x40000000u;
    uint32_t rest = code & ~(kZFlag | kMFlag);
    size_t measures = ((code & kZFlag) ? 1 : 0) + ((code & kMFlag) ? 1 : 0);
    if (rest >= 1000 && rest < 4000) {
        if (measures) return false;
        measures = rest / 1000 == 3 ? 2 : 1;
        rest %= 1000;
    }
    if (rest < 1 || rest > 6) return false;
    type->base = rest;
    type->stride = 16 + 8 * measures;
    return true;
}

// One part as read: where its points are in the blob, and whether it opens
// a polygon.
struct PartSpan {
    const uint8_t* points;
    uint32_t count;
    bool outer;
};

// Rings of one Polygon body (after its header): ring count, then per ring a
// point count and the points.
bool ReadRings(WkbCursor& in, size_t stride, std::vector<PartSpan>& parts) {
    uint32_t rings = 0;
    if (!in.Count(&rings, 4)) return false;
    for (uint32_t r = 0; r < rings; ++r) {
        PartSpan part{nullptr, 0, r == 0};
        if (!in.Count(&part.count, stride) || !in.Points(part.count, stride, &part.points)) return false;
        parts.push_back(part);
    }
    return true;
}

// The x and y of `count` points of `stride` bytes each, packed as pairs.
void CopyXY(uint8_t* out, const uint8_t* points, uint32_t count, size_t stride) {
    if (stride == 16) {
        if (count) std::memcpy(out, points, 16 * size_t(count));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) std::memcpy(out + 16 * size_t(i), points + stride * i, 16);
}

std::unique_ptr<CShapeImpl> NewShape(int kind) {
    auto shape = std::make_unique<CShapeImpl>();
    shape->SetData(kind, 0, nullptr, 0);
    return shape;
}

// Builds line or polygon content from the parts.
std::unique_ptr<CShapeImpl> BuildParts(int kind, const std::vector<PartSpan>& parts, size_t stride, bool big) {
    auto shape = NewShape(kind);
    if (parts.empty()) return shape;
    size_t points = 0;
    for (const PartSpan& part : parts) points += part.count;
    if (parts.size() > size_t(INT32_MAX) || points > size_t(INT32_MAX)) return nullptr;

    const size_t pointOffset = ShapeContentPointOffset(kind, static_cast<int>(parts.size()));
    const size_t length = pointOffset + 16 * points;
    size_t offset = 0;
    auto block = CShapeImpl::AllocateContent(length, pointOffset, &offset);
    uint8_t* content = block.get() + offset;
    std::memset(content, 0, 32);
    bytes::StoreI32(content + 32, static_cast<int32_t>(parts.size()));
    bytes::StoreI32(content + 36, static_cast<int32_t>(points));
    uint8_t* start = content + 40;
    uint8_t* out = content + pointOffset;
    int32_t first = 0;
    for (const PartSpan& part : parts) {
        bytes::StoreI32(start, first);
        start += 4;
        first += static_cast<int32_t>(part.count);
        CopyXY(out, part.points, part.count, stride);
        out += 16 * size_t(part.count);
    }
    if (big) bytes::SwapF64InPlace(content + pointOffset, 2 * points);
    shape->AttachContent(kind, 0, std::move(block), offset, length);
    shape->RecomputeExtent();
    if (kind == ShapeKind::Polygon)
        for (size_t i = 0; i < parts.size(); ++i) shape->SetPartRingType(static_cast<int>(i), parts[i].outer ? 0 : 1);
    return shape;
}

std::unique_ptr<CShapeImpl> ReadPoint(WkbCursor& in, size_t stride) {
    const uint8_t* at = nullptr;
    if (!in.Points(1, stride, &at)) return nullptr;
    uint8_t coordinates[16];
    std::memcpy(coordinates, at, 16);
    if (in.big()) bytes::SwapF64InPlace(coordinates, 2);
    auto shape = std::make_unique<CShapeImpl>();
    shape->SetData(ShapeKind::Point, 0, coordinates, 16);
    return shape;
}

std::unique_ptr<CShapeImpl> ReadMultiPoint(WkbCursor& in, size_t stride) {
    uint32_t n = 0;
    if (!in.Count(&n, 5 + stride)) return nullptr;
    if (n == 0) return NewShape(ShapeKind::MultiPoint);
    const size_t length = 36 + 16 * size_t(n);
    size_t offset = 0;
    auto block = CShapeImpl::AllocateContent(length, 36, &offset);
    uint8_t* content = block.get() + offset;
    std::memset(content, 0, 32);
    bytes::StoreI32(content + 32, static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* at = nullptr;
        // Each element is a whole Point; its byte order and type are not read.
        if (!in.Skip(5) || !in.Points(1, stride, &at)) return nullptr;
        std::memcpy(content + 36 + 16 * size_t(i), at, 16);
    }
    if (in.big()) bytes::SwapF64InPlace(content + 36, 2 * size_t(n));
    auto shape = std::make_unique<CShapeImpl>();
    shape->AttachContent(ShapeKind::MultiPoint, 0, std::move(block), offset, length);
    shape->RecomputeExtent();
    return shape;
}

std::unique_ptr<CShapeImpl> ReadGeometry(WkbCursor& in) {
    uint8_t order = 0;
    uint32_t code = 0;
    if (!in.Byte(&order)) return nullptr;
    in.SetBigEndian(order == 0);
    WkbType type;
    if (!in.U32(&code) || !DecodeType(code, &type)) return nullptr;

    // The elements of a multi-geometry have the dimensions of the whole;
    // their own headers are not read.
    const size_t stride = type.stride;
    std::vector<PartSpan> parts;
    switch (type.base) {
        case 1: return ReadPoint(in, stride);
        case 2: {
            PartSpan part{nullptr, 0, false};
            if (!in.Count(&part.count, stride) || !in.Points(part.count, stride, &part.points)) return nullptr;
            if (part.count > 0) parts.push_back(part);
            return BuildParts(ShapeKind::Line, parts, stride, in.big());
        }
        case 3:
            if (!ReadRings(in, stride, parts)) return nullptr;
            return BuildParts(ShapeKind::Polygon, parts, stride, in.big());
        case 4: return ReadMultiPoint(in, stride);
        case 5: {
            uint32_t lines = 0;
            if (!in.Count(&lines, 9)) return nullptr;
            for (uint32_t i = 0; i < lines; ++i) {
                PartSpan part{nullptr, 0, false};
                if (!in.Skip(5) || !in.Count(&part.count, stride) || !in.Points(part.count, stride, &part.points))
                    return nullptr;
                parts.push_back(part);
            }
            return BuildParts(ShapeKind::Line, parts, stride, in.big());
        }
        case 6: {
            uint32_t polygons = 0;
            if (!in.Count(&polygons, 9)) return nullptr;
            for (uint32_t i = 0; i < polygons; ++i)
                if (!in.Skip(5) || !ReadRings(in, stride, parts)) return nullptr;
            return BuildParts(ShapeKind::Polygon, parts, stride, in.big());
        }
        default:
            return nullptr;
    }
}

}  // namespace

int ParseWkbShape(const uint8_t* data, size_t length, CShapeImpl** shape) {
    *shape = nullptr;
    if (!data) return 0;
    try {
        WkbCursor in(data, length);
        std::unique_ptr<CShapeImpl> result = ReadGeometry(in);
        if (!result) return 0;
        result->AddRef();
        *shape = result.release();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
