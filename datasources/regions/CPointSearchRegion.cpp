#include "datasources/regions/CPointSearchRegion.h"

#include "geometry/planar/Distances.h"

namespace korvel {

int CPointSearchRegion::Init(const CPointFloat64* points, int count, const DRect* bounds) {
    if (!points || count <= 0) return 0;
    try {
        std::vector<CPointFloat64> copy(points, points + count);
        DRect box;
        if (bounds)
            box = *bounds;
        else
            box.ExtendToPoints(copy.data(), copy.size());
        points_ = std::move(copy);
        bounds_ = box;
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPointSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = bounds_;
    return 1;
}

int CPointSearchRegion::IntersectsRect(const DRect& rect) {
    if (!RectsIntersect(rect, bounds_)) return 0;
    for (const CPointFloat64& p : points_)
        if (rect.ContainsPoint(p)) return 1;
    return 0;
}

int CPointSearchRegion::ContainsPoint(const CPointFloat64& point) {
    for (const CPointFloat64& p : points_)
        if (p == point) return 1;
    return 0;
}

int CPointSearchRegion::IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) {
    for (const CPointFloat64& point : points_)
        if (PointToSegmentDistance(point, p, q) < 1e-6) return 1;
    return 0;
}

int CPointSearchRegion::GetAnchorPoint(CPointFloat64* point) {
    if (!point || points_.empty()) return 0;
    *point = points_.front();
    return 1;
}

}  // namespace korvel
