// How a ring relates to a point set given as an array: a single point, a
// segment or another ring.
#ifndef KORVEL_DATASOURCES_REGIONS_CPOLYGONRELATION_H
#define KORVEL_DATASOURCES_REGIONS_CPOLYGONRELATION_H

#include "geometry/CPointFloat64.h"
#include "geometry/DRect.h"

namespace korvel {

class CPolygonRelation {
public:
    // Only CRingTest::kEvenOdd of the flags is kept; point tests count a
    // point on the ring as outside unless stated.
    explicit CPolygonRelation(int flags = 0) : evenOdd_(flags & 2) {}

    // B lies in ring A. A single point of B is tested with its boundary
    // counting inside. When the outlines meet, every point of B must lie in
    // A (boundary inside); otherwise B's first point must lie strictly in A.
    // `boundsA`, when given, saves recomputing A's bounds.
    [[nodiscard]] bool Contains(const CPointFloat64* ringA, int countA, const CPointFloat64* setB, int countB,
                                const DRect* boundsA = nullptr) const;
    // A and B meet: the outlines touch, or one lies inside the other.
    [[nodiscard]] bool Intersects(const CPointFloat64* ringA, int countA, const CPointFloat64* setB, int countB,
                                  const DRect* boundsA = nullptr) const;

private:
    [[nodiscard]] bool PointInRing(const CPointFloat64* ring, int count, const CPointFloat64& p,
                                   bool boundaryInside) const;

    int evenOdd_;
};

[[nodiscard]] DRect BoundsOfPoints(const CPointFloat64* points, int count);

}  // namespace korvel

#endif
