// A polygon of any number of rings as a search region.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOLYGONSHAPESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOLYGONSHAPESEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"
#include "datasources/regions/CPolygonSearchRegion.h"
#include "platform/comrt/ComPtr.h"

#include <vector>

namespace korvel {

struct CPolyPart {
    ComPtr<CPolygonSearchRegion> region;
    int hole = 0;  // 1 for a hole
};

// Containment is decided over all rings together: a point (or a shape that
// crosses no ring) is inside when more outer rings than holes hold it. So
// an island inside a lake inside a country is inside, and the lake is not.
// A point on a hole's edge counts as inside the polygon.
//
// A shape meets the polygon when it crosses or surrounds any ring, or lies
// inside by the count above. A shape lies in the polygon when it crosses no
// hole's edge and lies inside by the count (each part of a multi-part shape
// on its own). Rectangles follow the same rules.
class CPolygonShapeSearchRegion final : public CCountedSearchRegion {
public:
    CPolygonShapeSearchRegion() = default;
    // Builds one ring region per part. A part's hole flag is its ring type
    // when known; when unknown, a polygon of one part has no hole and in one
    // of several parts the counter-clockwise rings are the holes. Answers 0,
    // keeping nothing, when a part cannot be read or has no points.
    int Init(IShape* polygon);

    int GetBounds(DRect* bounds) override;
    int IntersectsShape(IShape* shape) override;
    int IntersectsRect(const DRect& rect) override;
    int ContainsPoint(const CPointFloat64& point) override;
    int ContainsShape(IShape* shape) override;
    int ContainsRect(const DRect& rect) override;
    int ContainsPointInterior(const CPointFloat64& point) override;

    [[nodiscard]] const std::vector<CPolyPart>& Parts() const { return parts_; }

private:
    // Outer rings holding the point less holes holding it.
    template <class OuterTest, class HoleTest>
    [[nodiscard]] int Depth(OuterTest&& outer, HoleTest&& hole) const;
    // One connected shape (a line part, or a whole polygon).
    bool MeetsConnected(IShape* shape) const;
    bool HoldsConnected(IShape* shape) const;

    std::vector<CPolyPart> parts_;
    DRect bounds_;
};

}  // namespace korvel

#endif
