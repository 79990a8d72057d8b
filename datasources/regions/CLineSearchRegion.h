// One polyline: a line shape's part as a region of no width.
#ifndef KORVEL_DATASOURCES_REGIONS_CLINESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CLINESEARCHREGION_H

#include "datasources/regions/CPointListSearchRegion.h"

#include <vector>

namespace korvel {

class CLineSearchRegion final : public CPointListSearchRegion {
public:
    // Points closer to the polyline than this lie on it.
    static constexpr double kTolerance = 1e-6;

    CLineSearchRegion() = default;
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
    int IsConvex() override { return 0; }

private:
    [[nodiscard]] int Count() const { return static_cast<int>(points_.size()); }
};

}  // namespace korvel

#endif
