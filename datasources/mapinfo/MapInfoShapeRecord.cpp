#include "datasources/mapinfo/MapInfoShapeRecord.h"

#include <ogr_api.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace korvel {

namespace {

// Little-endian record content, built up front to back.
class RecordBytes {
public:
    void Reserve(size_t n) { bytes_.reserve(n); }
    void F64(double v) { Append(&v, 8); }
    void I32(int32_t v) { Append(&v, 4); }
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    // Room for `n` more bytes at the end; answers where it starts.
    uint8_t* Grow(size_t n) {
        bytes_.resize(bytes_.size() + n);
        return bytes_.data() + bytes_.size() - n;
    }
    [[nodiscard]] size_t Size() const { return bytes_.size(); }
    [[nodiscard]] const uint8_t* Data() const { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

// The line strings (rings) that become parts, in order.
void CollectParts(OGRGeometryH geometry, std::vector<OGRGeometryH>* parts) {
    switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
        case wkbLineString:
        case wkbLinearRing: parts->push_back(geometry); break;
        case wkbPolygon:
        case wkbMultiLineString:
        case wkbMultiPolygon:
            for (int i = 0; i < OGR_G_GetGeometryCount(geometry); ++i)
                CollectParts(OGR_G_GetGeometryRef(geometry, i), parts);
            break;
        default: break;
    }
}

void AppendBox(RecordBytes& out, const DRect& box) {
    out.F64(box.xmin);
    out.F64(box.ymin);
    out.F64(box.xmax);
    out.F64(box.ymax);
}

// The points as x, y pairs of doubles, copied by the reader in one call.
void AppendPoints(RecordBytes& out, OGRGeometryH line) {
    const int count = OGR_G_GetPointCount(line);
    if (count <= 0) return;
    uint8_t* at = out.Grow(16 * static_cast<size_t>(count));
    OGR_G_GetPoints(line, at, 16, at + 8, 16, nullptr, 0);
}

// Extends `bounds` by every point of the geometry; false at the first NaN
// or infinite coordinate (a MIF file may hold one).
bool ExtendByPoints(OGRGeometryH geometry, DRect* bounds) {
    const int members = OGR_G_GetGeometryCount(geometry);
    if (members > 0) {
        for (int i = 0; i < members; ++i)
            if (!ExtendByPoints(OGR_G_GetGeometryRef(geometry, i), bounds)) return false;
        return true;
    }
    const int count = OGR_G_GetPointCount(geometry);
    for (int i = 0; i < count; ++i) {
        double x = 0, y = 0, z = 0;
        OGR_G_GetPoint(geometry, i, &x, &y, &z);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        bounds->ExtendToPoint({x, y});
    }
    return true;
}

}  // namespace

int MapInfoGeometryKind(void* handle) {
    auto geometry = static_cast<OGRGeometryH>(handle);
    if (!geometry || OGR_G_IsEmpty(geometry)) return ShapeKind::Null;
    switch (wkbFlatten(OGR_G_GetGeometryType(geometry))) {
        case wkbPoint: return ShapeKind::Point;
        case wkbMultiPoint: return ShapeKind::MultiPoint;
        case wkbLineString:
        case wkbMultiLineString: return ShapeKind::Line;
        case wkbPolygon:
        case wkbMultiPolygon: return ShapeKind::Polygon;
        default: return ShapeKind::Null;
    }
}

DRect MapInfoGeometryBounds(void* handle) {
    auto geometry = static_cast<OGRGeometryH>(handle);
    if (!geometry || OGR_G_IsEmpty(geometry)) return DRect();
    DRect bounds;
    return ExtendByPoints(geometry, &bounds) ? bounds : DRect();
}

int FillShapeRecord(void* handle, int recordNumber, IShapeEx* shape) {
    auto geometry = static_cast<OGRGeometryH>(handle);
    if (!shape) return 0;
    // No geometry reads as a null shapefile record does.
    if (!geometry || OGR_G_IsEmpty(geometry)) return shape->SetData(ShapeKind::Null, recordNumber, nullptr, 0);
    const int kind = MapInfoGeometryKind(geometry);
    if (kind == ShapeKind::Null) return 0;
    // A geometry with a NaN or infinite coordinate has no place on the map:
    // it reads as a record without geometry, as it has no box.
    const DRect box = MapInfoGeometryBounds(geometry);
    if (box.IsEmpty()) return shape->SetData(ShapeKind::Null, recordNumber, nullptr, 0);
    RecordBytes out;
    if (kind == ShapeKind::Point) {
        out.F64(OGR_G_GetX(geometry, 0));
        out.F64(OGR_G_GetY(geometry, 0));
        return shape->SetData(kind, recordNumber, out.Data(), out.Size());
    }
    if (kind == ShapeKind::MultiPoint) {
        const int count = OGR_G_GetGeometryCount(geometry);
        out.Reserve(36 + 16 * static_cast<size_t>(count));
        AppendBox(out, box);
        out.I32(count);
        for (int i = 0; i < count; ++i) {
            OGRGeometryH point = OGR_G_GetGeometryRef(geometry, i);
            out.F64(OGR_G_GetX(point, 0));
            out.F64(OGR_G_GetY(point, 0));
        }
        return shape->SetData(kind, recordNumber, out.Data(), out.Size());
    }
    std::vector<OGRGeometryH> parts;
    CollectParts(geometry, &parts);
    int64_t total = 0;
    for (OGRGeometryH part : parts) total += OGR_G_GetPointCount(part);
    if (parts.empty() || total > INT32_MAX / 16) return 0;
    out.Reserve(40 + 4 * parts.size() + 16 * static_cast<size_t>(total));
    AppendBox(out, box);
    out.I32(static_cast<int32_t>(parts.size()));
    out.I32(static_cast<int32_t>(total));
    int32_t start = 0;
    for (OGRGeometryH part : parts) {
        out.I32(start);
        start += OGR_G_GetPointCount(part);
    }
    for (OGRGeometryH part : parts) AppendPoints(out, part);
    return shape->SetData(kind, recordNumber, out.Data(), out.Size());
}

}  // namespace korvel
