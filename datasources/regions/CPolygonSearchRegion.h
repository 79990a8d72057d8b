// One ring, always stored closed: the building block of polygon regions.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOLYGONSEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOLYGONSEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

#include <vector>

namespace korvel {

class CPolygonSearchRegion final : public CBaseSearchRegion {
public:
    CPolygonSearchRegion() = default;
    // Copies the ring and closes it when its last point differs from the
    // first; the bounds are computed from the points when `bounds` is null.
    // Answers 0, keeping the region as it was, for no points.
    int Init(const CPointFloat64* points, int count, const DRect* bounds);

    int GetBounds(DRect* bounds) override;
    // Points and multipoints: some point in the ring, edges included.
    int IntersectsShape(IShape* shape) override;
    int IntersectsRect(const DRect& rect) override;
    // Winding test, a point on the ring counting as inside.
    int ContainsPoint(const CPointFloat64& point) override;
    // Points and multipoints: every point strictly inside.
    int ContainsShape(IShape* shape) override;
    int ContainsRect(const DRect& rect) override;
    // Winding test, a point on the ring counting as outside.
    int ContainsPointInterior(const CPointFloat64& point) override;
    int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    int ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    // The first point.
    int GetAnchorPoint(CPointFloat64* point) override;
    int IsConvex() override { return 0; }

    [[nodiscard]] const std::vector<CPointFloat64>& Ring() const { return ring_; }

private:
    [[nodiscard]] int Count() const { return static_cast<int>(ring_.size()); }

    std::vector<CPointFloat64> ring_;
    DRect bounds_;
};

}  // namespace korvel

#endif
