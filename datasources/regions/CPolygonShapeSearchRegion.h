// A polygon of any number of rings as a search region.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOLYGONSHAPESEARCHREGION_H
#define KORVEL_DATASOURCES_REGIONS_CPOLYGONSHAPESEARCHREGION_H

#include "datasources/regions/CBaseSearchRegion.h"
#include "datasources/regions/CPolygonSearchRegion.h"
#include "datasources/regions/RingEdgeIndex.h"
#include "platform/comrt/ComPtr.h"

#include <mutex>
#include <vector>

namespace korvel {

struct CPolyPart {
    ComPtr<CPolygonSearchRegion> region;
    int hole = 0;  // 1 for a hole
};

// Containment is decided over all rings together: a point (or a shape that
// crosses no ring) is inside when more outer rings than holes hold it. So
// an island inside a lake inside a country is inside, and the lake is not.
// Every ring's edge, a hole's as much as an outer ring's, is the polygon's
// boundary: a point there is contained but not interior.
//
// A shape meets the polygon when it crosses or surrounds any ring, touches
// a hole's edge, or lies inside by the count above. A shape lies in the
// polygon as GEOS's within has it: no part of it outside, and (for points
// and lines) some of it in the interior, so a line along the boundary is
// not inside. A polygon lies in it when its rings stay out of the exterior
// and its interior holds none of the exterior that a hole leaves (a polygon
// that fills a hole, up to rounding, is not inside); a polygon lies in
// itself. Rectangles follow the same rules.
//
// Points, polylines and polygons are placed by the ring edges near them,
// found through an index of all edges built on first use.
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
    using Edge = RingEdgeIndex::Edge;

    // One connected shape (a line part, or a whole polygon).
    bool MeetsConnected(IShape* shape) const;

    // Where points and polylines lie: flags of kInterior, kBoundary and
    // kExterior. A point is placed by each ring's winding test, made from
    // the edges on the half-line to its right.
    int LocatePoint(const CPointFloat64& point);
    // Each segment is cut where it meets a ring's edge or vertex, and each
    // piece is placed: along an edge (decided exactly), by an end of the
    // segment that ends it and lies off every edge, or by its middle.
    // Stops as soon as a flag of `stopAt` is found.
    int LocatePolyline(const CPointFloat64* points, int count, bool closed, int stopAt);
    // The piece of p-q around the fraction `at` runs along one of `near`.
    static bool AlongEdge(const CPointFloat64& p, const CPointFloat64& q, double at,
                          const std::vector<const Edge*>& near);
    // A polygon whose rings stay out of the exterior and whose interior
    // holds no point of a hole's exterior.
    bool HoldsPolygon(IShape* shape);

    const RingEdgeIndex& Edges();
    // For each hole, a point of the exterior inside it, as far from the
    // edges as a scan line across the hole finds (none for a hole without
    // area, or one that islands fill).
    const std::vector<CPointFloat64>& HolePoints();

    std::vector<CPolyPart> parts_;
    DRect bounds_;
    std::once_flag edgesBuilt_;
    RingEdgeIndex edges_;
    std::once_flag holePointsFound_;
    std::vector<CPointFloat64> holePoints_;
};

}  // namespace korvel

#endif
