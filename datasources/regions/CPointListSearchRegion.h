// The common part of the regions held as a list of points (a point set, a
// polyline): the copied points, their bounds and the first point as anchor.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOINTLISTSEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOINTLISTSEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

#include <vector>

namespace korvel {

class CPointListSearchRegion : public CBaseSearchRegion {
public:
    // Copies the points; the bounds are computed from them when `bounds` is
    // null. Answers 0, keeping the region as it was, for no points.
    int Init(const CPointFloat64* points, int count, const DRect* bounds);

    int GetBounds(DRect* bounds) override;
    // The first point.
    int GetAnchorPoint(CPointFloat64* point) override;

    [[nodiscard]] const std::vector<CPointFloat64>& Points() const { return points_; }

protected:
    CPointListSearchRegion() = default;

    std::vector<CPointFloat64> points_;
    DRect bounds_;
};

}  // namespace korvel

#endif
