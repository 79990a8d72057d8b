// One test point: finds the polygons that hold it.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOINTINPOLYGONSEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOINTINPOLYGONSEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"

namespace korvel {

// Only IntersectsShape answers anything but false: a polygon meets the
// region when the test point lies in its interior (the polygon's own shape
// region decides, see CreateShapeSearchRegion). Other kinds never meet it.
class CPointInPolygonSearchRegion final : public CBaseSearchRegion {
public:
    CPointInPolygonSearchRegion() = default;
    // Answers 1.
    int Init(const CPointFloat64& point);

    // The point as a rectangle of no size.
    int GetBounds(DRect* bounds) override;
    int IntersectsShape(IShape* shape) override;
    int IntersectsRect(const DRect&) override { return 0; }
    int ContainsPoint(const CPointFloat64&) override { return 0; }
    int ContainsShape(IShape*) override { return 0; }
    int ContainsRect(const DRect&) override { return 0; }
    int ContainsPointInterior(const CPointFloat64&) override { return 0; }
    int IntersectsSegment(const CPointFloat64&, const CPointFloat64&) override { return 0; }
    int ContainsSegment(const CPointFloat64&, const CPointFloat64&) override { return 0; }
    int GetAnchorPoint(CPointFloat64* point) override;
    int IsConvex() override { return 0; }

private:
    CPointFloat64 point_;
};

}  // namespace korvel

#endif
