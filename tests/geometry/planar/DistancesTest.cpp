// Distances, nearest points and points along lines.
#include "geometry/planar/Distances.h"
#include "geometry/planar/PointInRing.h"
#include "geometry/shape/CShapeImpl.h"

#include "geometry/support/ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// The hole leaves a solid band 2 wide between the two rings. Both rings repeat their first point.
const Ring kOuter = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};        // clockwise
const Ring kHole = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};             // counter-clockwise

TEST(PointToSegmentDistance, EndsAndPerpendiculars) {
    // The foot of the perpendicular counts only while it lies on the segment; otherwise the nearer
    // end does. From (-3, 4) the end (0, 0) is 3 across and 4 up, hence 5. In the last row the
    // foot falls exactly on b, (1, 1).
    struct Case {
        CPointFloat64 p, a, b;
        double distance;
    } cases[] = {
        {{0, 5}, {0, 0}, {10, 0}, 5},
        {{-3, 4}, {0, 0}, {10, 0}, 5},   // before a
        {{13, 4}, {0, 0}, {10, 0}, 5},   // beyond b
        {{3, 4}, {1, 1}, {1, 1}, std::hypot(2, 3)},  // a single point
        {{0, 2}, {-1, -1}, {1, 1}, std::sqrt(2.0)},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(PointToSegmentDistance(c.p, c.a, c.b), c.distance);
}

TEST(DistanceToShape, ByKind) {
    const auto polygon = MakeShape(ShapeKind::Polygon, {kOuter, kHole});
    // A solid interior and any edge give 0, while the inside of a hole is measured to its rim: (3,
    // 5) is 1 from the side x = 2. From (-3, 14) the nearest corner is (0, 10), a 3-4-5 triangle.
    struct Case {
        const char* why;
        IShape* shape;
        CPointFloat64 p;
        double distance;
    } cases[] = {
        {"inside the solid part", polygon.get(), {1, 5}, 0},
        {"inside the hole", polygon.get(), {3, 5}, 1},
        {"on the hole's edge", polygon.get(), {2, 5}, 0},
        {"outside", polygon.get(), {-3, 14}, 5},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(DistanceToShape(c.p, c.shape), c.distance) << c.why;

    const auto line = MakeShape(ShapeKind::Line, {{{0, 0}, {10, 0}}, {{0, 3}}});
    // The foot on the first part is (5, 0), 2 below the point; the lone point of the second part
    // is farther off.
    EXPECT_EQ(DistanceToShape({5, 2}, line.get()), 2);
    const auto points = MakeShape(ShapeKind::MultiPoint, {{{0, 0}, {3, 4}}, {{1, 1}}});
    EXPECT_EQ(DistanceToShape({3, 5}, points.get()), 1);  // part 0 only
    // -1 means that there is nothing to measure to: a kind without distances, a line with no
    // segment, or no vertices. Code that looks for a minimum must test for it first, since -1 is
    // below every real distance.
    EXPECT_EQ(DistanceToShape({0, 0}, MakeShape(ShapeKind::Unmeasured, {kOuter}).get()), -1);
    EXPECT_EQ(DistanceToShape({0, 0}, MakeShape(ShapeKind::Line, {{{1, 1}}}).get()), -1);
    EXPECT_EQ(MinDistToVertices({0, 0}, MakeShape(ShapeKind::MultiPoint, {}).get()), -1);
    // A part without points: no region can be built, and the distance is 0.
    EXPECT_EQ(DistanceToShape({50, 50}, MakeShape(ShapeKind::Polygon, {kOuter, {}}).get()), 0);
}

TEST(DistanceToPolygon, RingTypesDecideHolesWhenKnown) {
    // Two clockwise rings: without ring types the inner one is an outer ring
    // of its own; flagged a hole, it cuts the point out.
    const Ring inner = {{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}};
    auto asRead = MakeShape(ShapeKind::Polygon, {kOuter, inner});
    // Both rings count as solid here, so the centre lies inside and the distance is 0.
    EXPECT_EQ(DistanceToPolygon({5, 5}, asRead.get()), 0);

    ComPtr<CShapeImpl> typed(new CShapeImpl);
    typed->CopyFrom(asRead.get(), 0);
    // The arguments are the part index and the ring type, where 1 marks a hole. The type is set
    // after CopyFrom because part 1 comes from the copy.
    typed->SetPartRingType(1, 1);
    // The inner square spans 2 to 8, so its centre is 3 from each side.
    EXPECT_EQ(DistanceToPolygon({5, 5}, typed.get()), 3);
    // One part is never a hole, whatever its orientation.
    EXPECT_EQ(DistanceToPolygon({5, 5}, MakeShape(ShapeKind::Polygon, {kHole}).get()), 0);
}

TEST(LocatePointInRing, BoundaryAndWinding) {
    const Ring open = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};  // not closed
    // The boundary is an answer of its own, for corners as well as sides. (5, 0) is on the side
    // that the open ring only implies, and (-1, 10) is level with the top edge but beyond its end.
    struct Case {
        CPointFloat64 p;
        RingLocation where;
    } cases[] = {{{5, 5}, RingLocation::Inside},   {{0, 5}, RingLocation::Boundary}, {{5, 10}, RingLocation::Boundary},
                 {{5, 0}, RingLocation::Boundary}, {{10, 0}, RingLocation::Boundary}, {{11, 5}, RingLocation::Outside},
                 {{-1, 10}, RingLocation::Outside}, {{5, 10.5}, RingLocation::Outside}};
    for (const Case& c : cases) {
        // The closed ring passes five points and the open one four; both must give the same
        // answer, so a repeated closing point must not change the result.
        EXPECT_EQ(LocatePointInRing(c.p, kOuter.data(), 5), c.where) << c.p.x << "," << c.p.y;
        EXPECT_EQ(LocatePointInRing(c.p, open.data(), 4), c.where) << c.p.x << "," << c.p.y;
    }
    // A ring wound twice around the point is still around it.
    const Ring twice = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // An even-odd count of crossings would find two sides between the centre and the outside and
    // call it outside. The winding number is two turns, which is not zero, so the point is inside.
    EXPECT_EQ(LocatePointInRing({5, 5}, twice.data(), int(twice.size())), RingLocation::Inside);
}

TEST(NearestPointOnSegment, FeetAndEnds) {
    // The foot's position along the segment is held between the two ends. For (0, 10) against the
    // diagonal it is 100 / 200 = 0.5, giving (5, 5). A segment of no length has no direction to
    // project on, so its one point is the answer: 3 across, 4 up, distance 5.
    struct Case {
        CPointFloat64 a, b, p, nearest;
        double distance;
    } cases[] = {
        {{0, 0}, {10, 0}, {4, 3}, {4, 0}, 3},
        {{0, 0}, {10, 0}, {-4, 3}, {0, 0}, 5},
        {{0, 0}, {10, 0}, {14, -3}, {10, 0}, 5},
        {{0, 0}, {0, 10}, {3, 12}, {0, 10}, std::hypot(3, 2)},
        {{0, 0}, {10, 10}, {0, 10}, {5, 5}, std::sqrt(50.0)},
        {{2, 2}, {2, 2}, {5, 6}, {2, 2}, 5},
        {{0, 0}, {10, 10}, {10, 10}, {10, 10}, 0},
    };
    for (const Case& c : cases) {
        CPointFloat64 nearest;
        EXPECT_DOUBLE_EQ(NearestPointOnSegment(c.a, c.b, c.p, &nearest), c.distance);
        EXPECT_EQ(nearest, c.nearest);
    }
}

TEST(NearestPointOnPolyline, FractionAlongTheLine) {
    const Ring line = {{0, 0}, {10, 0}, {10, 10}};
    CPointFloat64 nearest;
    double fraction = -1;
    double distance = -1;
    // The foot (10, 5) lies 10 + 5 = 15 along a line of length 20, so the fraction is 0.75. It
    // measures length, not the vertex index.
    ASSERT_EQ(NearestPointOnPolyline({12, 5}, line.data(), 3, &nearest, &fraction, &distance), 1);
    EXPECT_EQ(nearest, (CPointFloat64{10, 5}));
    EXPECT_DOUBLE_EQ(fraction, 0.75);
    EXPECT_DOUBLE_EQ(distance, 2);
    // Equally near both segments: the first wins.
    ASSERT_EQ(NearestPointOnPolyline({11, -1}, line.data(), 3, &nearest, &fraction, &distance), 1);
    EXPECT_EQ(nearest, (CPointFloat64{10, 0}));
    // The shared corner is 10 of 20 along the line.
    EXPECT_DOUBLE_EQ(fraction, 0.5);
    // One point makes no segment, so the call reports failure with 0.
    EXPECT_EQ(NearestPointOnPolyline({0, 0}, line.data(), 1, &nearest, &fraction, &distance), 0);
    const Ring still = {{3, 3}, {3, 3}};
    ASSERT_EQ(NearestPointOnPolyline({0, 0}, still.data(), 2, &nearest, &fraction, &distance), 1);
    // The total length is 0, and dividing by it would give NaN; the fraction is 0 instead.
    EXPECT_EQ(fraction, 0);
}

TEST(NearestPointOnShape, NearestPartWins) {
    // The middle part is a single point with no segment, yet it still takes an index, so the
    // winning line is reported as part 2.
    auto shape = MakeShape(ShapeKind::Line, {{{0, 0}, {10, 0}}, {{100, 100}}, {{0, 5}, {10, 5}}});
    CPointFloat64 nearest;
    int part = -1;
    ASSERT_EQ(NearestPointOnShape({3, 4}, shape.get(), &nearest, &part), 1);
    EXPECT_EQ(nearest, (CPointFloat64{3, 5}));
    EXPECT_EQ(part, 2);
    // The part index is optional, so null is accepted for it. Both lines are 2.5 away, and a later
    // part must be strictly nearer to win.
    ASSERT_EQ(NearestPointOnShape({3, 2.5}, shape.get(), &nearest, nullptr), 1);  // a tie: part 0
    EXPECT_EQ(nearest, (CPointFloat64{3, 0}));
    // Only the distance functions accept points; a multipoint has no line to find a foot on, and
    // the result is 0.
    EXPECT_EQ(NearestPointOnShape({0, 0}, MakeShape(ShapeKind::MultiPoint, {{{1, 1}}}).get(), &nearest, &part), 0);
}

TEST(PointAlongPolyline, FractionsOfTheLength) {
    // The repeated vertex makes a segment of no length in the middle, which must not cause a
    // division by zero. The total length is 4 + 6 = 10, so fraction 0.2 means 2 along and 0.4
    // lands on the repeated vertex.
    const Ring line = {{0, 0}, {4, 0}, {4, 0}, {4, 6}};
    // Fractions outside 0 to 1 are refused. NaN needs care because it fails every ordered
    // comparison, so testing only for below 0 or above 1 would let it through.
    struct Case {
        float fraction;
        int result;
        CPointFloat64 point;
    } cases[] = {
        {0.0f, 1, {0, 0}}, {0.2f, 1, {2, 0}}, {0.4f, 1, {4, 0}}, {1.0f, 1, {4, 6}},
        {1.5f, 0, {}},     {-0.1f, 0, {}},    {NAN, 0, {}},
    };
    for (const Case& c : cases) {
        CPointFloat64 p{-9, -9};
        EXPECT_EQ(PointAlongPolyline(line.data(), 4, c.fraction, &p), c.result) << c.fraction;
        if (c.result) {
            // The fraction is a float, and 0.2f is not exactly 0.2, so the point is compared with
            // a tolerance.
            EXPECT_NEAR(p.x, c.point.x, 1e-6);
            EXPECT_NEAR(p.y, c.point.y, 1e-6);
        }
    }
    CPointFloat64 single{0, 0};
    // A line of one point has no length to divide, and the answer is that point.
    EXPECT_EQ(PointAlongPolyline(line.data() + 3, 1, 0.7f, &single), 1);
    EXPECT_EQ(single, (CPointFloat64{4, 6}));

    // The screen version works on any type with integer x and y. The length is 7 + 3 = 10, so 0.5
    // stops at x = -5 and 0.95 goes about 2.5 into the second segment.
    struct IntPoint {
        int x, y;
    } screen[] = {{0, 0}, {-7, 0}, {-7, 3}}, at{};
    EXPECT_EQ(PointAlongScreenPolyline(screen, 3, 0.5f, &at), 1);
    EXPECT_EQ(at.x, -5);  // -5.0
    EXPECT_EQ(PointAlongScreenPolyline(screen, 3, 0.95f, &at), 1);
    EXPECT_EQ(at.x, -7);
    EXPECT_EQ(at.y, 2);  // 2.5 truncated toward zero
}

}  // namespace
