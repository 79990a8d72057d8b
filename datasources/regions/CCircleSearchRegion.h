// A disc: records within a distance of a point.
#ifndef KORVEL_DATASOURCES_REGIONS_CCIRCLESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CCIRCLESEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

namespace korvel {

class CCircleSearchRegion final : public CBaseSearchRegion {
public:
    CCircleSearchRegion() = default;
    // The radius's absolute value is kept. Answers 1.
    int Init(const CPointFloat64& center, double radius);

    int GetBounds(DRect* bounds) override;
    int IntersectsRect(const DRect& rect) override;
    // Distance to the centre at most the radius.
    int ContainsPoint(const CPointFloat64& point) override;
    int ContainsRect(const DRect& rect) override;
    // Distance to the centre below the radius.
    int ContainsPointInterior(const CPointFloat64& point) override;
    int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    int ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    int GetAnchorPoint(CPointFloat64* point) override;
    int IsConvex() override { return 1; }

private:
    [[nodiscard]] double DistanceToCenter(const CPointFloat64& p) const;

    CPointFloat64 center_;
    double radius_ = 0;
};

}  // namespace korvel

#endif
