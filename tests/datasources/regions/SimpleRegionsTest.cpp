// The ring test, the ring relation and the six simple regions, as tables of
// cases with the reason for each answer.
#include "datasources/regions/CCircleSearchRegion.h"
#include "datasources/regions/CLineSearchRegion.h"
#include "datasources/regions/CPointInPolygonSearchRegion.h"
#include "datasources/regions/CPointSearchRegion.h"
#include "datasources/regions/CPolygonRelation.h"
#include "datasources/regions/CPolygonSearchRegion.h"
#include "datasources/regions/CRectangleSearchRegion.h"
#include "datasources/regions/CRingTest.h"
#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel {
namespace {

using testsupport::MakeShape;
using testsupport::Parts;
using Ring = std::vector<CPointFloat64>;

// The corners run clockwise with y upwards, and the fifth vertex repeats the first. Calls that
// pass a count of 5 use the closed ring; a count of 4 drops the repeat and leaves it open.
const Ring kSquare = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};

// Edge and corner points are asked with kBoundaryInside set and then with flags 0, so the flag
// alone accounts for the changed answer. Flags 0 means the winding rule with the boundary outside.
// The points left of the square, level with its top or bottom edge, guard against taking the line
// an edge lies on for the edge itself: (-1, 10) shares y = 10 with the top edge but ends short of
// x = 0.
TEST(RingTest, PointsAgainstASquare) {
    const int boundary = CRingTest::kBoundaryInside;
    const int evenOdd = CRingTest::kEvenOdd;
    struct Case {
        CPointFloat64 p;
        int flags;
        bool inside;
        const char* why;
    } cases[] = {
        {{0, 5}, boundary, true, "left edge, boundary inside"},
        {{0, 5}, 0, false, "left edge, boundary outside"},
        {{5, 10}, boundary, true, "top edge"},
        {{5, 10}, 0, false, "top edge"},
        {{10, 10}, boundary, true, "corner"},
        {{10, 10}, 0, false, "corner"},
        {{5, 5}, 0, true, "centre, winding"},
        {{5, 5}, evenOdd, true, "centre, even-odd"},
        {{5, 0}, 0, false, "bottom edge, on the ray's line"},
        {{-1, 10}, boundary, false, "left of a horizontal top edge"},
        {{11, 5}, boundary, false, "right of the square"},
        {{-1, 0}, boundary, false, "left, level with the bottom vertices"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRingTest(c.flags).ContainsPoint(kSquare.data(), 5, c.p), c.inside) << c.why;
}

// Vertices at exactly the point's height are where a crossing count goes wrong, because two edges
// share each of them. The diamond passes through y = 0 at (0, 0) and at (10, 0), so each must
// count as one crossing: one lies on either side of (5, 0), while from (-1, 0) or (11, 0) both lie
// on the same side and cancel.
TEST(RingTest, VerticesOnTheLineThroughThePoint) {
    // A diamond whose left and right vertices lie on y = 0 and a zigzag
    // ring that only touches y = 0 at (2, 0) from above.
    const Ring diamond = {{0, 0}, {5, 5}, {10, 0}, {5, -5}};
    // Both neighbours of (2, 0) are at y = 5, so the ring comes down to the line and goes back up
    // without crossing it. Counting that vertex as a single crossing would put (1, 0) or (3, 0)
    // inside.
    const Ring touch = {{0, 5}, {2, 0}, {4, 5}, {4, 10}, {0, 10}};
    EXPECT_TRUE(CRingTest(0).ContainsPoint(diamond.data(), 4, {5, 0}));
    EXPECT_FALSE(CRingTest(0).ContainsPoint(diamond.data(), 4, {11, 0}));
    EXPECT_FALSE(CRingTest(0).ContainsPoint(diamond.data(), 4, {-1, 0}));
    EXPECT_FALSE(CRingTest(0).ContainsPoint(touch.data(), 5, {3, 0}));
    EXPECT_FALSE(CRingTest(0).ContainsPoint(touch.data(), 5, {1, 0}));
    EXPECT_TRUE(CRingTest(0).ContainsPoint(touch.data(), 5, {2, 6}));
    // Open rings are closed implicitly.
    EXPECT_TRUE(CRingTest(0).ContainsPoint(kSquare.data(), 4, {5, 5}));
    // Degenerate rings.
    EXPECT_FALSE(CRingTest(CRingTest::kBoundaryInside).ContainsPoint(kSquare.data(), 0, {0, 0}));
    // A ring of one vertex has no area, so it holds that vertex alone, and only as boundary.
    EXPECT_TRUE(CRingTest(CRingTest::kBoundaryInside).ContainsPoint(kSquare.data(), 1, {0, 0}));
    EXPECT_FALSE(CRingTest(CRingTest::kBoundaryInside).ContainsPoint(kSquare.data(), 1, {0, 1}));
}

TEST(RingTest, WindingAndEvenOddDifferOnARingThatWindsTwice) {
    // Twice around the square: winding number 2 at the centre.
    const Ring twice = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // The winding rule asks for a number other than zero, and 2 qualifies. Even-odd counts
    // crossings instead: a ray from (5, 5) to the right meets the edge x = 10 twice, which is
    // even, so the same point is outside.
    EXPECT_TRUE(CRingTest(0).ContainsPoint(twice.data(), 9, {5, 5}));
    EXPECT_FALSE(CRingTest(CRingTest::kEvenOdd).ContainsPoint(twice.data(), 9, {5, 5}));
}

// The second argument can be a closed ring, a two-point segment, a lone point or nothing, told
// apart by its vertices and count. Contains does not imply Intersects: the point (0, 5) on the
// edge is contained but does not intersect, so a caller cannot use one answer as a shortcut for
// the other.
TEST(PolygonRelation, RingAgainstSegmentsRingsAndPoints) {
    const CPolygonRelation relation;
    struct Case {
        Ring b;
        bool contains;
        bool intersects;
        const char* why;
    } cases[] = {
        {{{2, 2}, {8, 8}}, true, true, "segment inside"},
        {{{2, 2}, {12, 8}}, false, true, "segment crossing the edge"},
        {{{0, 0}, {10, 10}}, true, true, "diagonal between corners: outlines meet, ends on the ring"},
        {{{12, 2}, {18, 8}}, false, false, "segment outside"},
        {{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}, {-5, -5}}, false, true, "ring around the square"},
        {{{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}}, true, true, "ring inside"},
        {{{5, 5}}, true, true, "single point inside"},
        {{{0, 5}}, true, false, "single point on the edge: contained (boundary in), not intersecting"},
        {{}, false, false, "empty set"},
    };
    for (const Case& c : cases) {
        // The empty row gives n = 0, and data() of an empty vector may be null, so both calls have
        // to answer without reading a vertex.
        const int n = static_cast<int>(c.b.size());
        EXPECT_EQ(relation.Contains(kSquare.data(), 5, c.b.data(), n), c.contains) << c.why;
        EXPECT_EQ(relation.Intersects(kSquare.data(), 5, c.b.data(), n), c.intersects) << c.why;
    }
    // With one vertex as the containing ring, a segment is contained only if both of its ends
    // equal that vertex, so moving one end to (4, 3) is enough to fail. Intersects also takes the
    // point first and the ring second: (3, 3) lies inside the square.
    const Ring single = {{3, 3}};
    EXPECT_TRUE(relation.Contains(single.data(), 1, Ring{{3, 3}, {3, 3}}.data(), 2));
    EXPECT_FALSE(relation.Contains(single.data(), 1, Ring{{3, 3}, {4, 3}}.data(), 2));
    EXPECT_TRUE(relation.Intersects(single.data(), 1, kSquare.data(), 5));
}

// The sign of the radius is dropped, so -2 behaves as 2 in the bounds and in every distance test
// below. Init has to come before the questions, since it sets the centre and radius they use.
TEST(CircleRegion, NegativeRadiusAndItsBoundary) {
    CCircleSearchRegion circle;
    circle.Init({0, 0}, -2);
    DRect bounds;
    circle.GetBounds(&bounds);
    // DRect takes xmin, ymax, xmax, ymin. A radius kept negative would turn these bounds inside
    // out.
    EXPECT_EQ(bounds, DRect(-2, 2, 2, -2));
    // (2, 0) is exactly one radius from the centre: ContainsPoint includes the boundary,
    // ContainsPointInterior leaves it out.
    EXPECT_TRUE(circle.ContainsPoint({2, 0}));
    EXPECT_FALSE(circle.ContainsPointInterior({2, 0}));
    EXPECT_TRUE(circle.IntersectsRect(DRect(1, 1, 3, -1)));
    // Containment is decided by the corners. Those of the first rectangle are 1.41 from the
    // centre, within 2; those of the next are 2.12 away and stick out, although its sides at 1.5
    // are within the radius.
    EXPECT_TRUE(circle.ContainsRect(DRect(-1, 1, 1, -1)));
    EXPECT_FALSE(circle.ContainsRect(DRect(-1.5, 1.5, 1.5, -1.5)));
    EXPECT_TRUE(circle.IntersectsRect(DRect(-10, 10, 10, -10)));  // around the circle
    // The nearest corner, (1.5, 1.5), is 2.12 from the centre, so comparing bounds alone would
    // wrongly report a hit.
    EXPECT_FALSE(circle.IntersectsRect(DRect(1.5, 1.9, 3, 1.5)));  // in the bounds' corner only
    // A chord passing within the radius, one just outside, and a segment
    // that points at the circle but stops short.
    EXPECT_TRUE(circle.IntersectsSegment({-5, 1}, {5, 1}));
    EXPECT_FALSE(circle.IntersectsSegment({-5, 2.01}, {5, 2.01}));
    // The line through this segment passes the centre, but its nearest end is 3 away. The distance
    // must be taken to the segment, not to the endless line.
    EXPECT_FALSE(circle.IntersectsSegment({-5, 0}, {-3, 0}));
    // Both ends are equal, so there is no direction to project on and the segment has to be
    // handled as a point, here 7.07 from the centre.
    EXPECT_FALSE(circle.IntersectsSegment({5, 5}, {5, 5}));
    EXPECT_EQ(circle.IsConvex(), 1);
}

TEST(CircleRegion, MultipointHalfInside) {
    CCircleSearchRegion circle;
    circle.Init({0, 0}, 1);
    // One point inside is enough to intersect, while containment needs them all: (3, 0) is outside
    // radius 1 and spoils it.
    auto multipoint = MakeShape(ShapeKind::MultiPoint, {{{0.5, 0}, {3, 0}}});
    EXPECT_TRUE(circle.IntersectsShape(multipoint.get()));
    EXPECT_FALSE(circle.ContainsShape(multipoint.get()));
    auto inside = MakeShape(ShapeKind::MultiPoint, {{{0.5, 0}, {0, 0.5}}});
    EXPECT_TRUE(circle.ContainsShape(inside.get()));
    // With no points, "all of them are inside" would be true by default. An empty shape must be
    // answered no to both questions.
    auto empty = MakeShape(ShapeKind::Polygon, {});
    EXPECT_FALSE(circle.IntersectsShape(empty.get()));
    EXPECT_FALSE(circle.ContainsShape(empty.get()));
}

TEST(CircleRegion, PolygonsAroundIt) {
    CCircleSearchRegion circle;
    circle.Init({5, 5}, 1);
    // Surrounds the circle without touching it: found by the anchor.
    auto around = MakeShape(ShapeKind::Polygon, {kSquare});
    // The square's edges are 5 from the centre and the radius is 1, so no edge test can find this
    // hit.
    EXPECT_TRUE(circle.IntersectsShape(around.get()));
    EXPECT_FALSE(circle.ContainsShape(around.get()));
    // The same square with a hole around the circle: the anchor lies in two
    // rings, so the polygon does not meet the circle.
    const Ring hole = {{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}};
    // The hole's edges are 2 from the centre, still beyond the radius, so the answer again rests
    // on how many rings hold the anchor.
    auto holed = MakeShape(ShapeKind::Polygon, {kSquare, hole});
    EXPECT_FALSE(circle.IntersectsShape(holed.get()));
    // A line through the circle and one passing by.
    EXPECT_TRUE(circle.IntersectsShape(MakeShape(ShapeKind::Line, {{{0, 5}, {10, 5.5}}}).get()));
    // This line stays 2 away from the centre at its nearest, twice the radius.
    EXPECT_FALSE(circle.IntersectsShape(MakeShape(ShapeKind::Line, {{{0, 7}, {10, 7}}}).get()));
}

// Unlike the circle and the polygon region, the rectangle counts its edges as interior: (10, 5) on
// the right edge passes ContainsPointInterior, and a diagonal ending on two corners is contained.
TEST(RectangleRegion, HasNoStrictInterior) {
    CRectangleSearchRegion rect;
    rect.Init(DRect(0, 10, 10, 0));
    EXPECT_TRUE(rect.ContainsPointInterior({10, 5}));
    EXPECT_TRUE(rect.ContainsShape(MakeShape(ShapeKind::Line, {{{0, 0}, {10, 10}}}).get()));
    // Both ends are outside and the segment runs straight through, so testing the ends alone would
    // miss it.
    EXPECT_TRUE(rect.IntersectsSegment({-5, 5}, {15, 5}));
    EXPECT_FALSE(rect.IntersectsSegment({-5, 11}, {15, 11}));
    EXPECT_TRUE(rect.IntersectsRect(DRect(10, 20, 20, 10)));  // corner touch
    CPointFloat64 anchor;
    // The anchor is the corner at xmin and ymax, a point that belongs to the region because edges
    // count.
    rect.GetAnchorPoint(&anchor);
    EXPECT_EQ(anchor, (CPointFloat64{0, 10}));
}

TEST(PolygonRegion, ClosesItsRing) {
    CPolygonSearchRegion ring;
    const Ring open = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // Four open vertices go in and five are kept, the last a copy of the first, so edge loops over
    // Ring() need no special case for the closing edge.
    ASSERT_EQ(ring.Init(open.data(), 4, nullptr), 1);
    EXPECT_EQ(ring.Ring().size(), 5u);
    EXPECT_EQ(ring.Ring().back(), (CPointFloat64{0, 0}));
    EXPECT_TRUE(ring.ContainsPoint({10, 5}));
    // The same point on the right edge is in the ring for ContainsPoint and out for the strict
    // test, which the multipoint checks further down depend on.
    EXPECT_FALSE(ring.ContainsPointInterior({10, 5}));
    EXPECT_TRUE(ring.ContainsRect(DRect(1, 9, 9, 1)));
    EXPECT_FALSE(ring.ContainsRect(DRect(1, 9, 11, 1)));
    // The rectangle surrounds the ring and their outlines never meet, so the hit has to come from
    // one holding the other.
    EXPECT_TRUE(ring.IntersectsRect(DRect(-5, 15, 15, -5)));
    EXPECT_EQ(ring.Init(open.data(), 0, nullptr), 0);
    EXPECT_EQ(ring.Ring().size(), 5u);  // a failed Init keeps the ring
    // Points: any point with its boundary for meeting, all strictly inside
    // for lying in the ring.
    auto onEdge = MakeShape(ShapeKind::MultiPoint, {{{10, 5}, {20, 20}}});
    // (10, 5) on the edge is enough to meet the ring. It is not strictly inside, and (20, 20) is
    // outside altogether, so containment fails.
    EXPECT_TRUE(ring.IntersectsShape(onEdge.get()));
    EXPECT_FALSE(ring.ContainsShape(onEdge.get()));
    EXPECT_TRUE(ring.ContainsShape(MakeShape(ShapeKind::Point, {{{5, 5}}}).get()));
}

TEST(LineRegion, ToleranceAndDirection) {
    CLineSearchRegion line;
    const Ring points = {{0, 0}, {10, 0}};
    ASSERT_EQ(line.Init(points.data(), 2, nullptr), 1);
    EXPECT_TRUE(line.ContainsPoint({5, 0.0000005}));
    EXPECT_FALSE(line.ContainsPoint({5, 0.000002}));
    EXPECT_TRUE(line.ContainsSegment({0, 0}, {10, 0}));
    EXPECT_FALSE(line.ContainsSegment({10, 0}, {0, 0}));
    EXPECT_FALSE(line.ContainsSegment({0, 0}, {5, 0}));
    EXPECT_TRUE(line.IntersectsSegment({5, -1}, {5, 1}));
    EXPECT_TRUE(line.IntersectsRect(DRect(2, 1, 3, -1)));
    EXPECT_FALSE(line.IntersectsRect(DRect(2, 3, 3, 1)));
    // The line runs exactly along the square's bottom edge, and sharing an edge counts as meeting.
    EXPECT_TRUE(line.IntersectsShape(MakeShape(ShapeKind::Polygon, {kSquare}).get()));
    CLineSearchRegion single;
    // One point makes no segment, so nothing intersects this line, not even a rectangle around the
    // point.
    single.Init(points.data(), 1, nullptr);
    EXPECT_FALSE(single.IntersectsRect(DRect(-1, 1, 1, -1)));
}

TEST(PointRegion, TestsEveryPoint) {
    CPointSearchRegion set;
    const Ring points = {{100, 100}, {5, 5}};
    ASSERT_EQ(set.Init(points.data(), 2, nullptr), 1);
    // An empty set is refused, and the checks below still rely on the two points from the first
    // Init.
    EXPECT_EQ(set.Init(points.data(), 0, nullptr), 0);
    // The polygon holds the second point only, with no vertex or edge near
    // either point: only testing every point finds it.
    auto square = MakeShape(ShapeKind::Polygon, {kSquare});
    EXPECT_TRUE(set.IntersectsShape(square.get()));
    auto twoParts = MakeShape(ShapeKind::Polygon, {kSquare, {{20, 20}, {20, 30}, {30, 30}, {30, 20}, {20, 20}}});
    EXPECT_TRUE(set.IntersectsShape(twoParts.get()));
    // Points have no area, so they cannot contain a polygon even when one of them lies inside it.
    EXPECT_FALSE(set.ContainsShape(square.get()));
    EXPECT_TRUE(set.IntersectsShape(MakeShape(ShapeKind::Point, {{{5, 5}}}).get()));
    EXPECT_TRUE(set.IntersectsShape(MakeShape(ShapeKind::Line, {{{0, 5}, {10, 5}}}).get()));
    EXPECT_FALSE(set.IntersectsShape(MakeShape(ShapeKind::Line, {{{0, 6}, {10, 6}}}).get()));
    EXPECT_TRUE(set.IntersectsRect(DRect(4, 6, 6, 4)));
    // This rectangle lies between the two points, within their common bounds but holding neither,
    // so a test on the bounds alone would be wrong.
    EXPECT_FALSE(set.IntersectsRect(DRect(6, 90, 90, 6)));
}

// The region asks which polygons hold a point. A line through (5, 5) is refused for its kind, and
// the triangle is refused because (5, 5) is its vertex and the boundary does not count.
TEST(PointInPolygonRegion, OnlyPolygonsHoldingThePoint) {
    CPointInPolygonSearchRegion region;
    region.Init({5, 5});
    DRect bounds;
    region.GetBounds(&bounds);
    EXPECT_EQ(bounds, DRect(5, 5, 5, 5));
    EXPECT_TRUE(region.IntersectsShape(MakeShape(ShapeKind::Polygon, {kSquare}).get()));
    EXPECT_FALSE(region.IntersectsShape(MakeShape(ShapeKind::Line, {{{0, 5}, {10, 5}}}).get()));
    EXPECT_FALSE(region.IntersectsShape(MakeShape(ShapeKind::Polygon, {{{5, 5}, {5, 10}, {10, 10}, {5, 5}}}).get()));
    EXPECT_FALSE(region.ContainsShape(MakeShape(ShapeKind::Polygon, {kSquare}).get()));
    // The answer is no even for a rectangle around the point, so only IntersectsShape can be used
    // to find matches.
    EXPECT_FALSE(region.IntersectsRect(DRect(0, 10, 10, 0)));
}

}  // namespace
}  // namespace korvel
