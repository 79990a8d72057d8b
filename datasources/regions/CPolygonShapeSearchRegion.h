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
    // The side of the ring's edges, seen along them, on which the polygon's
    // interior lies: 1 left, -1 right, 0 unknown (a ring without area).
    int interiorSide = 0;
};

// A point infinitesimally near `at`: moved towards `toward` (another point),
// and then, when `side` is not 0, by far less again off that direction, to
// its left (1) or right (-1). Such a point is placed by exact predicates on
// given coordinates alone: no rounded coordinate can fall on the wrong side
// of an edge it lies a few units of rounding from.
struct CNearPoint {
    CPointFloat64 at;
    CPointFloat64 toward;
    int side = 0;
};

// How the edge a-b meets the half-line from `near` towards larger x, as
// RingEdgeCrossing answers for a point. `near.toward` differs from `near.at`.
[[nodiscard]] int NearEdgeCrossing(const CPointFloat64& a, const CPointFloat64& b, const CNearPoint& near);

// Which side of a polygon ring's edges the polygon's interior lies on (as
// CPolyPart::interiorSide), from the ring's orientation and whether it is a
// hole.
[[nodiscard]] int RingInteriorSide(const CPointFloat64* points, int count, int hole);

// Whether a part (of ring type `ringType`, points `points`) of a polygon of
// `partCount` parts is a hole: its ring type when known; when unknown, a
// polygon of one part has no hole and in one of several parts the
// counter-clockwise rings are the holes.
[[nodiscard]] int PartIsHole(int ringType, int partCount, const CPointFloat64* points, int count);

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
    // The same for a point infinitesimally near one.
    int LocateNear(const CNearPoint& near);
    // A ring's winding number about a point, or that its edge passes
    // through the point.
    struct RingWinding {
        int ring;
        int winding;
        bool onEdge;
    };
    // The rings whose edges meet the half-line from `at` towards larger x,
    // each once, as `crossing` (an edge's two ends) places them.
    template <class EdgeCrossing>
    void Windings(const CPointFloat64& at, EdgeCrossing&& crossing, std::vector<RingWinding>& windings);
    void WindingsNear(const CNearPoint& near, std::vector<RingWinding>& windings);
    // kInterior, kBoundary or kExterior for the windings of a point.
    [[nodiscard]] int Classify(const std::vector<RingWinding>& windings) const;
    // Each segment is cut where it meets a ring's edge or vertex, and each
    // piece is placed: along an edge (decided exactly), or by the rings'
    // windings about a point just past the last cut given exactly (an end
    // of the segment, or a ring vertex on it), counted on across the edges
    // crossed since, or else by its middle. Stops as soon as a flag of
    // `stopAt` is found. For the ring of a polygon whose interior lies on side
    // `interiorSide` of its edges (1 left, -1 right), a piece along an edge
    // with the exterior on that side counts as exterior.
    int LocatePolyline(const CPointFloat64* points, int count, bool closed, int stopAt, int interiorSide = 0);
    // The piece of p-q around the fraction `at` runs along one of `near`.
    // `sides` receives the sides of p-q (kLeftOfPiece, kRightOfPiece) on
    // which such edges have the polygon's interior, as far as known.
    bool AlongEdge(const CPointFloat64& p, const CPointFloat64& q, double at, const std::vector<const Edge*>& near,
                   int* sides) const;
    // The same bits for an edge that runs along p-q.
    int InteriorSidesOf(const Edge& edge, const CPointFloat64& p, const CPointFloat64& q) const;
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
