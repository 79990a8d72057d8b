// A set of points: what a point or multipoint shape searches with.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOINTSEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOINTSEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

#include <vector>

namespace korvel {

class CPointSearchRegion final : public CBaseSearchRegion {
public:
    CPointSearchRegion() = default;
    // Copies the points; the bounds are computed from them when `bounds` is
    // null. Answers 0, keeping the region as it was, for no points.
    int Init(const CPointFloat64* points, int count, const DRect* bounds);

    int GetBounds(DRect* bounds) override;
    // Some point lies in the rectangle, edges included.
    int IntersectsRect(const DRect& rect) override;
    // Equal to one of the points.
    int ContainsPoint(const CPointFloat64& point) override;
    int ContainsRect(const DRect&) override { return 0; }
    int ContainsPointInterior(const CPointFloat64& point) override { return ContainsPoint(point); }
    // Some point lies within 1e-6 of the segment.
    int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    int ContainsSegment(const CPointFloat64&, const CPointFloat64&) override { return 0; }
    // The first point.
    int GetAnchorPoint(CPointFloat64* point) override;
    int IsConvex() override { return 0; }

    [[nodiscard]] const std::vector<CPointFloat64>& Points() const { return points_; }

protected:
    // A polygon meets the set when it surrounds any of its points, not only
    // the first.
    int GetAnchorCount() override { return static_cast<int>(points_.size()); }
    CPointFloat64 GetAnchorAt(int index) override { return points_[static_cast<size_t>(index)]; }

private:
    std::vector<CPointFloat64> points_;
    DRect bounds_;
};

}  // namespace korvel

#endif
