/*
 * Takes a private copy of the caller's points and settles their box at the same time, for derived
 * regions to test against.
 */
#include "datasources/regions/CPointListSearchRegion.h"

namespace korvel {

int CPointListSearchRegion::Init(const CPointFloat64* points, int count, const DRect* bounds) {
    if (!points || count <= 0) return 0;
    try {
        // Copy and box are completed in locals first, so a failed allocation leaves the old points
        // and bounds matching.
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

int CPointListSearchRegion::GetBounds(DRect* bounds) {
    if (!bounds) return 0;
    *bounds = bounds_;
    return 1;
}

int CPointListSearchRegion::GetAnchorPoint(CPointFloat64* point) {
    if (!point || points_.empty()) return 0;
    *point = points_.front();
    return 1;
}

}  // namespace korvel
