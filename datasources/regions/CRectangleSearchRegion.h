// A rectangle, edges included; it has no strict interior test.
#ifndef KORVEL_DATASOURCES_REGIONS_CRECTANGLESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CRECTANGLESEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

namespace korvel {

class CRectangleSearchRegion final : public CBaseSearchRegion {
public:
    CRectangleSearchRegion() = default;
    // Answers 1.
    int Init(const DRect& rect);

    int GetBounds(DRect* bounds) override;
    int IntersectsRect(const DRect& rect) override;
    int ContainsPoint(const CPointFloat64& point) override;
    int ContainsRect(const DRect& rect) override;
    // The same closed test as ContainsPoint.
    int ContainsPointInterior(const CPointFloat64& point) override;
    int IntersectsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    int ContainsSegment(const CPointFloat64& p, const CPointFloat64& q) override;
    // The top left corner.
    int GetAnchorPoint(CPointFloat64* point) override;
    int IsConvex() override { return 1; }

private:
    DRect rect_;
};

}  // namespace korvel

#endif
