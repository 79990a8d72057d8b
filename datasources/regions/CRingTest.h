// Whether a point lies in a ring: the test under every ring-based region.
#ifndef KORVEL_DATASOURCES_REGIONS_CRINGTEST_H
#define KORVEL_DATASOURCES_REGIONS_CRINGTEST_H

#include "geometry/CPointFloat64.h"

namespace korvel {

class CRingTest {
public:
    // Mode flags.
    static constexpr int kBoundaryInside = 1;  // a point on the ring counts as inside
    static constexpr int kEvenOdd = 2;         // even-odd counting; winding without it

    explicit CRingTest(int flags = 0) : flags_(flags) {}
    void SetMode(int flags) { flags_ = flags; }

    // The ring is taken as closed: the segment from the last point back to
    // the first is implied when the ring does not repeat it. A ring without
    // points holds nothing; a ring of one point holds only that point. A
    // point exactly on a segment gets the boundary bit's answer. Crossings
    // are decided by the sign of exact cross products, never by a tolerance.
    [[nodiscard]] bool ContainsPoint(const CPointFloat64* ring, int count, const CPointFloat64& point) const;

private:
    int flags_;
};

// How the edge a-b of a ring meets the half-line from `point` towards
// larger x, under CRingTest's rules: kOnRingEdge when the point lies on the
// edge, +1 for an upward crossing, -1 for a downward one, 0 for none. An
// edge whose box does not reach the half-line answers 0 (or kOnRingEdge).
inline constexpr int kOnRingEdge = 2;
[[nodiscard]] int RingEdgeCrossing(const CPointFloat64& a, const CPointFloat64& b, const CPointFloat64& point);

// The point lies on the closed segment a-b: collinear and within its box.
[[nodiscard]] bool PointOnSegment(const CPointFloat64& p, const CPointFloat64& a, const CPointFloat64& b);

}  // namespace korvel

#endif
