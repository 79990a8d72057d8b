/*
 * Decides whether a ring holds or meets a point, a segment or another ring. Both relations settle
 * single points first, reject sets whose bounds are disjoint, and then ask whether the outlines
 * touch. That answer decides how much point testing is left: when the outlines stay apart, one
 * point can speak for its whole set.
 */
#include "datasources/regions/CPolygonRelation.h"

#include "datasources/regions/CRingTest.h"
#include "geometry/planar/SegmentIntersection.h"

namespace korvel {

DRect BoundsOfPoints(const CPointFloat64* points, int count) {
    DRect bounds;
    if (points && count > 0) bounds.ExtendToPoints(points, static_cast<size_t>(count));
    return bounds;
}

bool CPolygonRelation::PointInRing(const CPointFloat64* ring, int count, const CPointFloat64& p,
                                   bool boundaryInside) const {
    return CRingTest(evenOdd_ | (boundaryInside ? CRingTest::kBoundaryInside : 0)).ContainsPoint(ring, count, p);
}

bool CPolygonRelation::Contains(const CPointFloat64* ringA, int countA, const CPointFloat64* setB, int countB,
                                const DRect* boundsA) const {
    if (!ringA || !setB || countA <= 0 || countB <= 0) return false;
    if (countB == 1) return PointInRing(ringA, countA, setB[0], true);
    // A ring of one point has no inside, so it holds only sets made of copies of that point.
    if (countA == 1) {
        for (int i = 0; i < countB; ++i)
            if (!(setB[i] == ringA[0])) return false;
        return true;
    }
    const DRect a = boundsA ? *boundsA : BoundsOfPoints(ringA, countA);
    if (!RectsIntersect(a, BoundsOfPoints(setB, countB))) return false;
    // A two-point set is a segment: closing it would only repeat it.
    if (PolylineHitsPolyline(ringA, countA, true, setB, countB, countB > 2, nullptr)) {
        for (int i = 0; i < countB; ++i)
            if (!PointInRing(ringA, countA, setB[i], true)) return false;
        return true;
    }
    // The outlines stay apart, so B is wholly inside or wholly outside A. For a square from 0 to
    // 10, a ring starting at (2,2) passes, while one surrounding the square starts outside and
    // fails.
    return PointInRing(ringA, countA, setB[0], false);
}

bool CPolygonRelation::Intersects(const CPointFloat64* ringA, int countA, const CPointFloat64* setB, int countB,
                                  const DRect* boundsA) const {
    if (!ringA || !setB || countA <= 0 || countB <= 0) return false;
    if (countB == 1) return PointInRing(ringA, countA, setB[0], false);
    if (countA == 1) return PointInRing(setB, countB, ringA[0], false);
    const DRect a = boundsA ? *boundsA : BoundsOfPoints(ringA, countA);
    if (!RectsIntersect(a, BoundsOfPoints(setB, countB))) return false;
    if (PolylineHitsPolyline(ringA, countA, true, setB, countB, countB > 2, nullptr)) return true;
    // With no touching outlines, either set may be the inner one, so the test runs both ways.
    return PointInRing(ringA, countA, setB[0], false) || PointInRing(setB, countB, ringA[0], false);
}

}  // namespace korvel
