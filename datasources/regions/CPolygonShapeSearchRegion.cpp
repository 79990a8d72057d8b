#include "datasources/regions/CPolygonShapeSearchRegion.h"

#include "geometry/planar/Orientation.h"
#include "geometry/shape/CSinglePartOfShape.h"

#include <algorithm>

namespace korvel {

int CPolygonShapeSearchRegion::Init(IShape* polygon) {
    if (!polygon) return 0;
    try {
        DRect extent;
        polygon->GetExtent(&extent);
        const int count = polygon->GetPartCount();
        std::vector<CPolyPart> parts;
        parts.reserve(static_cast<size_t>(std::max(count, 0)));
        std::vector<CPointFloat64> scratch;
        for (int part = 0; part < count; ++part) {
            const CPointFloat64* points = nullptr;
            int n = 0;
            if (!ReadPartPoints(polygon, part, scratch, &points, &n) || n <= 0) return 0;
            int hole = 0;
            switch (polygon->GetPartRingType(part)) {
                case RingType::Hole: hole = 1; break;
                case RingType::Outer: break;
                default:
                    if (count > 1) hole = RingLowestPointOrientation(points, n, nullptr) == 1 ? 1 : 0;
                    break;
            }
            ComPtr<CPolygonSearchRegion> ring(new CPolygonSearchRegion);
            if (!ring->Init(points, n, nullptr)) return 0;
            parts.push_back({std::move(ring), hole});
        }
        // Holes first: with them the visits below can stop early.
        std::stable_partition(parts.begin(), parts.end(), [](const CPolyPart& p) { return p.hole != 0; });
        parts_ = std::move(parts);
        bounds_ = extent;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = bounds_;
    return 1;
}

template <class OuterTest, class HoleTest>
int CPolygonShapeSearchRegion::Depth(OuterTest&& outer, HoleTest&& hole) const {
    int depth = 0;
    for (const CPolyPart& part : parts_) {
        if (part.hole)
            depth -= hole(*part.region) ? 1 : 0;
        else
            depth += outer(*part.region) ? 1 : 0;
    }
    return depth;
}

int CPolygonShapeSearchRegion::ContainsPoint(const CPointFloat64& point) {
    return Depth([&](CPolygonSearchRegion& r) { return r.ContainsPoint(point) != 0; },
                 [&](CPolygonSearchRegion& r) { return r.ContainsPointInterior(point) != 0; }) > 0
               ? 1
               : 0;
}

int CPolygonShapeSearchRegion::ContainsPointInterior(const CPointFloat64& point) {
    return Depth([&](CPolygonSearchRegion& r) { return r.ContainsPointInterior(point) != 0; },
                 [&](CPolygonSearchRegion& r) { return r.ContainsPointInterior(point) != 0; }) > 0
               ? 1
               : 0;
}

bool CPolygonShapeSearchRegion::MeetsConnected(IShape* shape) const {
    int depth = 0;
    for (const CPolyPart& part : parts_) {
        if (!part.region->IntersectsShape(shape)) continue;
        // Meeting a ring without lying in it means crossing its edge or
        // surrounding it: either way the shape touches the polygon.
        if (!part.region->ContainsShape(shape)) return true;
        depth += part.hole ? -1 : 1;
    }
    return depth > 0;
}

bool CPolygonShapeSearchRegion::HoldsConnected(IShape* shape) const {
    int depth = 0;
    for (const CPolyPart& part : parts_) {
        if (!part.region->IntersectsShape(shape)) continue;
        if (part.region->ContainsShape(shape))
            depth += part.hole ? -1 : 1;
        else if (part.hole)
            return false;  // reaches into a hole
    }
    return depth > 0;
}

int CPolygonShapeSearchRegion::IntersectsShape(IShape* shape) {
    if (!shape) return 0;
    try {
        DRect extent;
        int points = 0;
        if (!shape->GetPointCount(&points) || points <= 0 || !shape->GetExtent(&extent) ||
            !RectsIntersect(extent, bounds_))
            return 0;
        switch (shape->GetShapeType()) {
            case ShapeKind::Point:
            case ShapeKind::MultiPoint:
                return AnyShapePoint(shape, [this](const CPointFloat64& p) { return ContainsPoint(p) != 0; }) ? 1 : 0;
            case ShapeKind::Line: {
                // The parts of a line are separate: any of them may meet.
                const int parts = shape->GetPartCount();
                if (parts < 2) return MeetsConnected(shape) ? 1 : 0;
                CSinglePartOfShape single;
                for (int part = 0; part < parts; ++part) {
                    single.SetFromPart(shape, part);
                    if (MeetsConnected(&single)) return 1;
                }
                return 0;
            }
            case ShapeKind::Polygon: return MeetsConnected(shape) ? 1 : 0;
            default: return 0;
        }
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::ContainsShape(IShape* shape) {
    if (!shape) return 0;
    try {
        DRect extent;
        int points = 0;
        if (!shape->GetPointCount(&points) || points <= 0 || !shape->GetExtent(&extent) ||
            !bounds_.ContainsRect(extent))
            return 0;
        const int kind = shape->GetShapeType();
        if (kind == ShapeKind::Point || kind == ShapeKind::MultiPoint)
            return AllShapePoints(shape, [this](const CPointFloat64& p) { return ContainsPointInterior(p) != 0; })
                       ? 1
                       : 0;
        if (kind != ShapeKind::Line && kind != ShapeKind::Polygon) return 0;
        const int parts = shape->GetPartCount();
        if (parts < 2) return HoldsConnected(shape) ? 1 : 0;
        CSinglePartOfShape single;
        for (int part = 0; part < parts; ++part) {
            single.SetFromPart(shape, part);
            if (!HoldsConnected(&single)) return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPolygonShapeSearchRegion::IntersectsRect(const DRect& rect) {
    if (rect.IsEmpty() || !RectsIntersect(rect, bounds_)) return 0;
    int depth = 0;
    for (const CPolyPart& part : parts_) {
        if (!part.region->IntersectsRect(rect)) continue;
        if (!part.region->ContainsRect(rect)) return 1;
        depth += part.hole ? -1 : 1;
    }
    return depth > 0 ? 1 : 0;
}

int CPolygonShapeSearchRegion::ContainsRect(const DRect& rect) {
    if (rect.IsEmpty() || !bounds_.ContainsRect(rect)) return 0;
    int depth = 0;
    for (const CPolyPart& part : parts_) {
        if (!part.region->IntersectsRect(rect)) continue;
        if (part.region->ContainsRect(rect))
            depth += part.hole ? -1 : 1;
        else if (part.hole)
            return 0;
    }
    return depth > 0 ? 1 : 0;
}

}  // namespace korvel
