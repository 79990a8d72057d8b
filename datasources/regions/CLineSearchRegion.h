// One polyline: a line shape's part as a region of no width.
#ifndef KORVEL_DATASOURCES_REGIONS_CLINESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CLINESEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

#include <vector>

namespace korvel {

class CLineSearchRegion final : public CBaseSearchRegion {
public:
    // Points closer to the polyline than this lie on it.
    static constexpr double kTolerance = 1e-6;

    CLineSearchRegion() = default;
    // Copies the points; the bounds are computed from them when `bounds` is
    // null. Answers 0, keeping the region as it was, for no points.
    int Init(const CPointFloat64* points, int count, const DRect* bounds);

    int GetBounds(DRect* bounds) override;
    // Some segment meets the rectangle; false for fewer than two points.
    int IntersectsRect(const DRect& rect) override;
    // Within kTolerance of the polyline.
    int ContainsPoint(const CPointFloat64& point) override;
    int ContainsRect(const DRect&) override { return 0; }
    int ContainsPointInterior(const CPointFloat64& point) override { return ContainsPoint(point); }
    // The segment meets the polyline (taken as open).
    int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    // The segment is one of the polyline's own segments, in the same
    // direction.
    int ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    // The first point.
    int GetAnchorPoint(CPointFloat64* point) override;
    int IsConvex() override { return 0; }

private:
    [[nodiscard]] int Count() const { return static_cast<int>(points_.size()); }

    std::vector<CPointFloat64> points_;
    DRect bounds_;
};

}  // namespace korvel

#endif
