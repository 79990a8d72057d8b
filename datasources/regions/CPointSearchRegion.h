// A set of points: what a point or multipoint shape searches with.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOINTSEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOINTSEARCHREGION_H

#include "datasources/regions/CPointListSearchRegion.h"

#include <vector>

namespace korvel {

class CPointSearchRegion final : public CPointListSearchRegion {
public:
    CPointSearchRegion() = default;
    // Some point lies in the rectangle, edges included.
    int IntersectsRect(const DRect& rect) override;
    // Equal to one of the points.
    int ContainsPoint(const CPointFloat64& point) override;
    int ContainsRect(const DRect&) override { return 0; }
    int ContainsPointInterior(const CPointFloat64& point) override { return ContainsPoint(point); }
    // Some point lies within 1e-6 of the segment.
    int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    int ContainsSegment(const CPointFloat64&, const CPointFloat64&) override { return 0; }
    int IsConvex() override { return 0; }

protected:
    // A polygon meets the set when it surrounds any of its points, not only
    // the first.
    int GetAnchorCount() override { return static_cast<int>(points_.size()); }
    CPointFloat64 GetAnchorAt(int index) override { return points_[static_cast<size_t>(index)]; }
};

}  // namespace korvel

#endif
