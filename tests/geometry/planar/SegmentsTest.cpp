// Segment contacts, polyline hits, crossings of shapes and ring orientation.
#include "geometry/planar/Orientation.h"
#include "geometry/planar/SegmentIntersection.h"
#include "geometry/planar/ShapeCrossings.h"

#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// Where collinear segments overlap along a stretch, the table pins down which point is reported:
// an end of B strictly inside A, the one nearer A's start if both are, and otherwise A's start. So
// A 0..10 with B 7..3 gives 3, A 0..10 with B 0..4 gives 4, and A 6..4 inside B 10..0 gives 6.
// Segments that only touch give the shared point.
TEST(SegmentsMeet, EveryKindOfContact) {
    struct Case {
        const char* why;
        CPointFloat64 a1, a2, b1, b2;
        bool meet;
        CPointFloat64 at;
    } cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {"T at an end", {0, 0}, {4, 0}, {2, 0}, {2, 5}, true, {2, 0}},
        {"shared end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, {1, 1}},
        {"apart", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false, {}},
        {"crossing lines, missing segments", {0, 0}, {1, 1}, {3, 0}, {2.5, 0.5}, false, {}},
        {"parallel apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {}},
        {"collinear, partial overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true, {1, 0}},
        {"collinear, B reaching below A", {1, 0}, {3, 0}, {0, 0}, {2, 0}, true, {2, 0}},
        {"collinear, touching ends", {0, 0}, {1, 0}, {1, 0}, {2, 0}, true, {1, 0}},
        {"collinear, touching the other way", {1, 0}, {2, 0}, {0, 0}, {1, 0}, true, {1, 0}},
        {"collinear, apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, {}},
        {"equal ranges, reversed", {0, 0}, {2, 2}, {2, 2}, {0, 0}, true, {0, 0}},
        {"B inside A: B's end nearer A's start", {0, 0}, {10, 0}, {7, 0}, {3, 0}, true, {3, 0}},
        {"A inside B reversed", {6, 0}, {4, 0}, {10, 0}, {0, 0}, true, {6, 0}},
        {"one end shared, B inside", {0, 0}, {10, 0}, {0, 0}, {4, 0}, true, {4, 0}},
        {"one end shared, A inside", {5, 0}, {10, 0}, {0, 0}, {10, 0}, true, {5, 0}},
        {"vertical collinear overlap", {0, 0}, {0, 4}, {0, 2}, {0, 9}, true, {0, 2}},
        {"point on a segment", {1, 1}, {1, 1}, {0, 0}, {2, 2}, true, {1, 1}},
        {"segment through a point", {0, 0}, {2, 2}, {1, 1}, {1, 1}, true, {1, 1}},
        {"point off a segment", {1, 2}, {1, 2}, {0, 0}, {2, 2}, false, {}},
        {"equal points", {3, 3}, {3, 3}, {3, 3}, {3, 3}, true, {3, 3}},
        {"different points", {3, 3}, {3, 3}, {3, 4}, {3, 4}, false, {}},
    };
    for (const Case& c : cases) {
        // No case expects (-99, -99), so a call that reports a contact without writing the point
        // fails the comparison below.
        CPointFloat64 at{-99, -99};
        EXPECT_EQ(SegmentsMeet(c.a1, c.a2, c.b1, c.b2, &at), c.meet) << c.why;
        // The point is compared only when the segments meet; this test leaves open what the output
        // holds after a miss.
        if (c.meet) {
            EXPECT_EQ(at, c.at) << c.why;
        }
        // The output point is optional: with null the answer must stay the same.
        EXPECT_EQ(SegmentsMeet(c.a1, c.a2, c.b1, c.b2, nullptr), c.meet) << c.why;
    }
}

// False from SegmentIntersection does not mean the segments are apart. These collinear segments
// share 1..2 on the x axis, and SegmentsMeet reports a contact for the same input in the table
// above.
TEST(SegmentIntersection, ParallelSegmentsAreLeftToSegmentsMeet) {
    CPointFloat64 at;
    EXPECT_FALSE(SegmentIntersection({0, 0}, {2, 0}, {1, 0}, {3, 0}, &at));
    EXPECT_TRUE(SegmentIntersection({0, 0}, {0, 2}, {-1, 1}, {1, 1}, &at));  // A vertical
    EXPECT_EQ(at, (CPointFloat64{0, 1}));
}

TEST(PolylineHits, ClosingSegmentsCountOnlyWhenAsked) {
    // The closing side is the line y = x. A horizontal probe at y = 5 from x = 0 to 5 stops short
    // of the side at x = 10, so only the closing side can be hit, right at the probe's end.
    const Ring open = {{0, 0}, {10, 0}, {10, 10}};  // closing side (10,10)-(0,0)
    CPointFloat64 at;
    EXPECT_FALSE(SegmentHitsPolyline({0, 5}, {5, 5}, open.data(), 3, false, &at));
    EXPECT_TRUE(SegmentHitsPolyline({0, 5}, {5, 5}, open.data(), 3, true, &at));
    EXPECT_EQ(at, (CPointFloat64{5, 5}));
    // This line at y = 3 ends at x = 4, again before the side at x = 10, and can meet only the
    // closing side, at (3, 3). The flag after each point count closes that polyline alone.
    const Ring other = {{-1, 3}, {4, 3}};
    EXPECT_FALSE(PolylineHitsPolyline(open.data(), 3, false, other.data(), 2, false, &at));
    EXPECT_TRUE(PolylineHitsPolyline(open.data(), 3, true, other.data(), 2, false, &at));
    EXPECT_EQ(at, (CPointFloat64{3, 3}));
}

TEST(ShapeCrossings, AllMeetingPointsInOrder) {
    // The second part is a lone point that touches nothing in b, so it must add no crossing. The
    // first part meets b once per segment: y = 0 at x = 5, then x = 10 at y = 5.
    auto a = MakeShape(ShapeKind::Line, {{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}}});
    auto b = MakeShape(ShapeKind::Line, {{{5, -5}, {5, 5}, {15, 5}}});
    ComPtr<IShape> crossings;
    ASSERT_EQ(ShapeCrossings(a.get(), b.get(), crossings.put()), 1);
    EXPECT_EQ(crossings->GetShapeType(), ShapeKind::MultiPoint);
    EXPECT_EQ(PartsOf(crossings.get()), (Parts{{{5, 0}, {10, 5}}}));

    // A one-point shape is a zero-length segment; duplicates are kept.
    auto point = MakeShape(ShapeKind::Point, {{{5, 0}}});
    ASSERT_EQ(ShapeCrossings(point.get(), a.get(), crossings.put()), 1);
    EXPECT_EQ(PartsOf(crossings.get()), (Parts{{{5, 0}}}));
    // (10, 0) ends the first segment of a and starts the second, so it is met once by each and
    // listed twice.
    auto corner = MakeShape(ShapeKind::Point, {{{10, 0}}});
    ASSERT_EQ(ShapeCrossings(corner.get(), a.get(), crossings.put()), 1);
    EXPECT_EQ(PartsOf(crossings.get()), (Parts{{{10, 0}, {10, 0}}}));

    // The line through this shape also runs through a's lone point (20, 20), but the shape itself
    // starts at (100, 100). With no crossing the call returns 0 and the pointer, which held the
    // corner result, must end up empty.
    auto far = MakeShape(ShapeKind::Line, {{{100, 100}, {200, 200}}});
    EXPECT_EQ(ShapeCrossings(far.get(), a.get(), crossings.put()), 0);
    EXPECT_FALSE(crossings);
}

// Two zigzag lines crossing at many places, some of them at vertices: every
// crossing GEOS finds and no other, in the order the segments of the first
// line meet them (a crossing at a shared vertex comes twice, once per
// segment).
TEST(ShapeCrossings, ZigzagsAgreeWithGeos) {
    Ring zig;
    Ring zag;
    for (int i = 0; i <= 40; ++i) {
        zig.push_back({double(i), (i % 2) ? 1.0 : -1.0});
        // Some vertices of zag lie exactly on zig. At i = 1 the vertex is (1.25, 0.5), and zig
        // falls from 1 at x = 1 to -1 at x = 2, which is 0.5 at x = 1.25. Quarters are exact in
        // binary, so the contact needs no tolerance.
        zag.push_back({i + 0.25, (i % 3) ? 0.5 : -0.75});
    }
    auto a = MakeShape(ShapeKind::Line, {zig});
    auto b = MakeShape(ShapeKind::Line, {zag});
    ComPtr<IShape> crossings;
    ASSERT_EQ(ShapeCrossings(a.get(), b.get(), crossings.put()), 1);
    Ring found = PartsOf(crossings.get())[0];
    const size_t withDuplicates = found.size();
    // Only neighbouring equal points are merged. That is enough because both copies come from two
    // successive zag segments meeting the same zig segment.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Proves the data really holds crossings at vertices; without them the duplicate rule would go
    // untested.
    EXPECT_GT(withDuplicates, found.size());

    Geos geos;
    auto toGeos = [&](const Ring& r) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos.handle(), unsigned(r.size()), 2);
        for (unsigned i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(geos.handle(), seq, i, r[i].x, r[i].y);
        // The line string takes over the coordinate sequence, so seq must not be destroyed
        // separately.
        return geos.Own(GEOSGeom_createLineString_r(geos.handle(), seq));
    };
    auto ga = toGeos(zig);
    auto gb = toGeos(zag);
    auto meet = geos.Own(GEOSIntersection_r(geos.handle(), ga.get(), gb.get()));
    const int n = GEOSGetNumGeometries_r(geos.handle(), meet.get());
    // Has to stop the test on a mismatch, since the loops below index both lists up to n.
    ASSERT_EQ(int(found.size()), n);
    std::vector<CPointFloat64> expected;
    for (int i = 0; i < n; ++i) {
        double x = 0;
        double y = 0;
        // The point still belongs to meet: it must not be destroyed here and is valid only while
        // meet lives.
        const GEOSGeometry* p = GEOSGetGeometryN_r(geos.handle(), meet.get(), i);
        GEOSGeomGetX_r(geos.handle(), p, &x);
        GEOSGeomGetY_r(geos.handle(), p, &y);
        expected.push_back({x, y});
    }
    // Comparing x alone is enough, as zig has a single y for each x.
    auto byX = [](const CPointFloat64& l, const CPointFloat64& r) { return l.x < r.x; };
    std::sort(expected.begin(), expected.end(), byX);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), byX));  // the zig runs left to right
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(found[size_t(i)].x, expected[size_t(i)].x, 1e-12) << i;
        EXPECT_NEAR(found[size_t(i)].y, expected[size_t(i)].y, 1e-12) << i;
    }
}

// The answers are 2 for clockwise, 1 for counter-clockwise and 0 for undecided. An empty ring
// counts as 2, while a single point gives 0. Zero does not prove a ring without area: the repeated
// vertex case encloses a unit square.
TEST(RingLowestPointOrientation, ClockwiseCounterClockwiseAndUndecided) {
    const Ring clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Ring counter = clockwise;
    std::reverse(counter.begin(), counter.end());
    // The lowest point has a repeated neighbour: the three points it is judged by fall on one line.
    const Ring repeated = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 0}};
    struct Case {
        const char* why;
        Ring ring;
        int orientation;
        DRect bounds;
    } cases[] = {
        {"clockwise", clockwise, 2, DRect(0, 1, 1, 0)},
        {"counter-clockwise", counter, 1, DRect(0, 1, 1, 0)},
        {"no points", {}, 2, DRect()},
        {"one point", {{4, 5}}, 0, DRect(4, 5, 4, 5)},
        {"a line", {{0, 0}, {2, 0}, {1, 0}, {0, 0}}, 0, DRect(0, 0, 2, 0)},
        {"lowest point at index 0, a tie to its left", {{2, 0}, {0, 0}, {1, 3}, {2, 0}}, 2, DRect(0, 3, 2, 0)},
        {"repeated vertex", repeated, 0, DRect(0, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        // The nines must be overwritten, not extended: a box grown from them would keep 9 as its
        // right and top edge. This holds for the empty ring too.
        DRect bounds(9, 9, 9, 9);
        EXPECT_EQ(RingLowestPointOrientation(c.ring.data(), int(c.ring.size()), &bounds), c.orientation) << c.why;
        EXPECT_EQ(bounds, c.bounds) << c.why;
        EXPECT_EQ(RingLowestPointOrientation(c.ring.data(), int(c.ring.size()), nullptr), c.orientation) << c.why;
    }
}

}  // namespace
