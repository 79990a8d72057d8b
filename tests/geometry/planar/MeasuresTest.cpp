// Lengths, areas and centroids: hand-worked cases, the degenerate rings
// that must not give NaN, and real shapes against GEOS.
#include "geometry/encoding/WkbWriter.h"
#include "geometry/planar/Centroids.h"
#include "geometry/planar/Measures.h"
#include "geometry/shape/COnePartShape.h"

#include "geometry/support/GeosOracle.h"
#include "geometry/support/ShapeTestSupport.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;
using namespace korvel::testsupport;

namespace {

// With y pointing up this order is clockwise, the orientation that gives a positive area. The
// first point is repeated to close the ring.
const Ring kClockwiseSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};

// The ring is taken by value, so the shared constant stays unchanged. A closed ring stays closed,
// since its first and last points are equal.
Ring Reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

Ring Shifted(Ring r, double dx, double dy) {
    for (auto& p : r) p = {p.x + dx, p.y + dy};
    return r;
}

// Clockwise is positive here, the opposite of the usual mathematical convention. Fewer than three
// points give result 0, while three unclosed points are enough: the triangle with legs 2 and 2 has
// area 2.
TEST(RingArea, SignFollowsOrientation) {
    struct Case {
        const char* why;
        Ring ring;
        int result;
        double area;
    } cases[] = {
        {"clockwise square", kClockwiseSquare, 1, 1},
        {"counter-clockwise square", Reversed(kClockwiseSquare), 1, -1},
        {"far from the origin", Shifted(kClockwiseSquare, 500000, 4000000), 1, 1},
        {"not closed: the closing side is implied", Shifted({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 7, 3), 1, 1},
        {"two points", {{0, 0}, {1, 1}}, 0, 0},
        {"three points", {{0, 0}, {0, 2}, {2, 0}}, 1, 2},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a call that reports success without writing the area fails.
        double area = -99;
        EXPECT_EQ(RingArea(c.ring.data(), int(c.ring.size()), &area), c.result) << c.why;
        if (c.result) {
            EXPECT_EQ(area, c.area) << c.why;
        }
    }
}

TEST(ShapeArea, HolesSubtractAndOnlyPolygonsMeasure) {
    const Ring outer = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const Ring hole = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}};  // counter-clockwise
    const Ring island = Shifted(kClockwiseSquare, 20, 20);
    double area = -1;
    // No ring is flagged as a hole; the sign of each ring's area does the work. The
    // counter-clockwise ring adds -36 to 100, and the separate island adds 1, making 65.
    EXPECT_EQ(ShapeArea(MakeShape(ShapeKind::Polygon, {outer, hole, island}).get(), &area), 1);
    EXPECT_EQ(area, 100 - 36 + 1);

    area = -1;
    // Two kinds of failure treat the output differently: a shape of the wrong kind sets it to 0,
    // and a polygon without parts leaves it as it was. Callers should go by the result, not the
    // value.
    EXPECT_EQ(ShapeArea(MakeShape(ShapeKind::Line, {outer}).get(), &area), 0);
    EXPECT_EQ(area, 0);
    area = -1;
    EXPECT_EQ(ShapeArea(MakeShape(ShapeKind::Polygon, {}).get(), &area), 0);
    EXPECT_EQ(area, -1);  // untouched
}

TEST(ShapeLength, RingsAsStoredAndPointsAsNothing) {
    const Ring open = {{0, 0}, {3, 4}, {3, 0}};
    // The open ring measures 5 + 4 = 9; a closing side would add 3 and make 12. A one-point part
    // adds nothing. A multipoint succeeds with length 0, whereas a shape without parts or of an
    // unmeasured kind fails and leaves -1 in place.
    struct Case {
        int kind;
        Parts parts;
        int result;
        double length;
    } cases[] = {
        {ShapeKind::Line, {open, {{10, 10}}}, 1, 9},
        {ShapeKind::Polygon, {open}, 1, 9},  // no closing side added
        {ShapeKind::MultiPoint, {open}, 1, 0},
        {ShapeKind::Line, {}, 0, -1},
        {ShapeKind::Unmeasured, {open}, 0, -1},
    };
    for (const Case& c : cases) {
        double length = -1;
        EXPECT_EQ(ShapeLength(MakeShape(c.kind, c.parts).get(), &length), c.result) << c.kind;
        EXPECT_EQ(length, c.length) << c.kind;
    }
    // A count of 1 gives no segment to add, whatever follows in the array.
    EXPECT_EQ(PolylineLength(open.data(), 1), 0);
    struct IntPoint {
        int x, y;
    } screen[] = {{0, 0}, {3, 4}, {3, 10}};
    // The two segments are 5 and 6 long.
    EXPECT_EQ(ScreenPolylineLength(screen, 3), 11);
}

TEST(TurnAngleDegrees, SignedAngleAtTheMiddlePoint) {
    // The angle lies between the directions from the middle point to its two neighbours. Here they
    // are (-1, 0) and (0, 1), with cross product -1 and dot product 0, so a left turn gives -90
    // and a right turn gives 90.
    EXPECT_DOUBLE_EQ(TurnAngleDegrees({0, 0}, {1, 0}, {1, 1}), -90);
    // A straight line may come out as 180 or -180, which are the same angle, so the sign is
    // dropped.
    EXPECT_DOUBLE_EQ(std::fabs(TurnAngleDegrees({0, 0}, {1, 0}, {2, 0})), 180);
    EXPECT_DOUBLE_EQ(TurnAngleDegrees({0, 0}, {1, 0}, {1, -1}), 90);
    EXPECT_EQ(Cross({0, 0}, {1, 0}, {1, 1}), -1);
    EXPECT_EQ(Dot({0, 0}, {1, 0}, {2, 0}), -1);
}

TEST(ShapeCentroid, DefinedPointForEveryShape) {
    // Polygons weigh rings by signed area: the hole case has 16 at x = 2 less 2 at x = 2.5, or 27
    // / 14. With no area at all the mean of the points is used, without the closing repeat: 0 and
    // 4 give 2, not 4 / 3. Lines use the point halfway along, ignoring gaps between parts: half of
    // 2 + 4 is 3, which is 1 into the second part.
    struct Case {
        const char* why;
        int kind;
        Parts parts;
        int result;
        CPointFloat64 centroid;
    } cases[] = {
        {"square", ShapeKind::Polygon, {Shifted(kClockwiseSquare, 4, 6)}, 1, {4.5, 6.5}},
        {"square with a hole on the right",
         ShapeKind::Polygon,
         {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {{2, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}}},
         1,
         {(16 * 2.0 - 2 * 2.5) / 14, 2}},
        {"zero-area ring: the mean of its points", ShapeKind::Polygon, {{{0, 0}, {4, 0}, {0, 0}}}, 1, {2, 0}},
        {"one point repeated", ShapeKind::Polygon, {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}, 1, {3, 3}},
        {"a sliver ring weighs nothing beside a square",
         ShapeKind::Polygon,
         {kClockwiseSquare, {{5, 5}, {9, 9}, {5, 5}}},
         1,
         {0.5, 0.5}},
        {"a one-point ring weighs nothing", ShapeKind::Polygon, {{{50, 50}}, kClockwiseSquare}, 1, {0.5, 0.5}},
        {"two-part line of lengths 2 and 4: 1 into the second",
         ShapeKind::Line,
         {{{0, 0}, {2, 0}}, {{10, 0}, {10, 4}}},
         1,
         {10, 1}},
        {"line of no length", ShapeKind::Line, {{{7, 7}, {7, 7}}}, 1, {7, 7}},
        {"multipoint: the mean", ShapeKind::MultiPoint, {{{1, 0}, {0, 1}}}, 1, {0.5, 0.5}},
        {"collinear multipoint", ShapeKind::MultiPoint, {{{0, 0}, {1, 1}, {5, 5}}}, 1, {2, 2}},
        {"point", ShapeKind::Point, {{{-3, 2}}}, 1, {-3, 2}},
        {"no parts", ShapeKind::Polygon, {}, 0, {}},
        {"kind 9", ShapeKind::Unmeasured, {kClockwiseSquare}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The start value lies far from every expected centroid, so an output left unwritten shows
        // up.
        CPointFloat64 centroid{-99, -99};
        ASSERT_EQ(ShapeCentroid(MakeShape(c.kind, c.parts).get(), &centroid), c.result);
        // After a failure the point has no defined value, so it is not compared.
        if (!c.result) continue;
        EXPECT_DOUBLE_EQ(centroid.x, c.centroid.x);
        EXPECT_DOUBLE_EQ(centroid.y, c.centroid.y);
    }
}

TEST(RingCentroid, OnePointAndAreaOut) {
    const CPointFloat64 one{2, 3};
    CPointFloat64 c;
    double area = 42;
    // A single point is its own centroid and succeeds, but leaves the area alone. A caller that
    // sums areas must set the variable first.
    EXPECT_EQ(RingCentroid(&one, 1, &c, &area), 1);
    EXPECT_EQ(c, one);
    EXPECT_EQ(area, 42);  // not written
    EXPECT_EQ(RingCentroid(&one, 0, &c, &area), 0);
    // Centroid sums multiply three coordinates. At 1e7 that reaches 1e21, beyond the roughly 9e15
    // up to which a double holds every integer, so sums taken from the origin would lose the 0.5.
    // Exact equality below requires working relative to a point near the ring.
    const Ring far = Shifted(kClockwiseSquare, 1e7, -1e7);
    EXPECT_EQ(RingCentroid(far.data(), 5, &c, &area), 1);
    EXPECT_EQ(c, (CPointFloat64{1e7 + 0.5, -1e7 + 0.5}));
    EXPECT_EQ(area, 1);
}

// Areas, perimeters and centroids of every real polygon (islands, holes,
// long coastlines) against GEOS's own algorithms.
TEST(Measures, RealPolygonsAgreeWithGeos) {
    Geos geos;
    int checked = 0;
    for (const char* file : {kNcShp, kNaturalEarthShp}) {
        const auto path = TestDataFile(file);
        // A missing file is passed over here; the test is skipped only if nothing at all was
        // checked.
        if (path.empty()) continue;
        for (const auto& shape : ReadShapefile(path)) {
            std::vector<uint8_t> wkb;
            // The shape reaches GEOS as WKB, so this comparison also depends on the writer keeping
            // every ring and coordinate.
            ASSERT_EQ(ShapeToWkbBuffer(shape.get(), wkb), 1);
            auto g = geos.FromWkb(wkb);
            ASSERT_TRUE(g);
            const double geosArea = geos.Area(g.get());
            double area = 0;
            double length = 0;
            ASSERT_EQ(ShapeArea(shape.get(), &area), 1);
            ASSERT_EQ(ShapeLength(shape.get(), &length), 1);
            // The tolerance is relative, because areas differ widely in size between shapes. GEOS
            // reports a positive area, so the signed sum of the rings must be positive too.
            EXPECT_NEAR(area, geosArea, 1e-12 * geosArea) << checked;
            EXPECT_NEAR(length, geos.Length(g.get()), 1e-12 * length) << checked;

            // GEOS returns a new geometry that the caller must destroy, so it is handed to Own.
            auto gc = geos.Own(GEOSGetCentroid_r(geos.handle(), g.get()));
            double gx = 0;
            double gy = 0;
            GEOSGeomGetX_r(geos.handle(), gc.get(), &gx);
            GEOSGeomGetY_r(geos.handle(), gc.get(), &gy);
            CPointFloat64 c;
            // This goes through the shape's own GetCenter, so the method is tested along with the
            // centroid arithmetic.
            ASSERT_EQ(shape->GetCenter(&c), 1);
            DRect extent;
            shape->GetExtent(&extent);
            // The tolerance follows the shape's size, not the coordinate, since a centroid can lie
            // near 0, where a relative tolerance would shrink to nothing.
            const double size = std::max(extent.Width(), extent.Height());
            EXPECT_NEAR(c.x, gx, 1e-9 * size) << checked;
            EXPECT_NEAR(c.y, gy, 1e-9 * size) << checked;
            ++checked;
        }
    }
    if (checked == 0) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA not available";
    // The exact total across both files catches a reader that drops shapes without an error.
    EXPECT_EQ(checked, 277);
}

// Real lines: the centre of a one-part line is its point halfway along.
TEST(Measures, RealLinesAgreeWithGeos) {
    const auto path = TestDataFile("r-cran-sf/storms_xyz.shp");
    if (path.empty()) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA not available";
    Geos geos;
    int checked = 0;
    for (const auto& shape : ReadShapefile(path)) {
        // GEOS is asked below for the halfway point of one line, so shapes with several parts are
        // left out.
        if (shape->GetPartCount() != 1) continue;
        std::vector<uint8_t> wkb;
        ASSERT_EQ(ShapeToWkbBuffer(shape.get(), wkb), 1);
        auto multi = geos.FromWkb(wkb);
        // This pointer refers to a member inside multi, so it is not handed to Own, and multi must
        // outlive it.
        const GEOSGeometry* line = GEOSGetGeometryN_r(geos.handle(), multi.get(), 0);
        double length = 0;
        ShapeLength(shape.get(), &length);
        EXPECT_NEAR(length, geos.Length(line), 1e-12 * length);
        // Unlike the member above, the interpolated point is a new geometry that must be
        // destroyed. 0.5 is a fraction of the length, not a distance.
        auto half = geos.Own(GEOSInterpolateNormalized_r(geos.handle(), line, 0.5));
        double gx = 0;
        double gy = 0;
        GEOSGeomGetX_r(geos.handle(), half.get(), &gx);
        GEOSGeomGetY_r(geos.handle(), half.get(), &gy);
        CPointFloat64 c;
        ASSERT_EQ(shape->GetCenter(&c), 1);
        // The fraction travels in single precision.
        EXPECT_NEAR(c.x, gx, 1e-6 * length);
        EXPECT_NEAR(c.y, gy, 1e-6 * length);
        ++checked;
    }
    // Without this check, a file holding no one-part lines would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

}  // namespace
