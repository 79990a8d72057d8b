/*
 * Keeps one test point and answers a shape test by turning the candidate polygon into a search
 * region of its own and asking that region about the point.
 */
#include "datasources/regions/CPointInPolygonSearchRegion.h"

#include "datasources/regions/CreateShapeSearchRegion.h"
#include "platform/comrt/ComPtr.h"

namespace korvel {

int CPointInPolygonSearchRegion::Init(const CPointFloat64& point) {
    point_ = point;
    return 1;
}

int CPointInPolygonSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = DRect(point_.x, point_.y, point_.x, point_.y);
    return 1;
}

int CPointInPolygonSearchRegion::IntersectsShape(IShape* shape) {
    if (!shape || shape->GetShapeType() != ShapeKind::Polygon) return 0;
    try {
        // Built anew for each polygon tested and released when this block ends; a creation that
        // fails or gives nothing counts as no match.
        ComPtr<ISearchRegion> polygon;
        if (!CreateShapeSearchRegion(shape, polygon.put()) || !polygon) return 0;
        return polygon->ContainsPointInterior(point_) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CPointInPolygonSearchRegion::GetAnchorPoint(CPointFloat64* point) {
    if (!point) return 0;
    *point = point_;
    return 1;
}

}  // namespace korvel
