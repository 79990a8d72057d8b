// Transforms between systems, checked against cs2cs (proj-bin) and PROJ's
// own answers, and the contract of ICoordSys around them.
#include <gtest/gtest.h>

#include <proj.h>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "CoordSysTestSupport.h"
#include "geometry/coordsys/CNativeProjection.h"
#include "geometry/support/ShapeTestSupport.h"
#include "support/TestData.h"

namespace korvel {
namespace {

using testsupport::CoordSysFromCode;
using testsupport::CoordSysFromWkt;
using testsupport::DefinitionOf;
using testsupport::NewCoordSys;

// Every system is given all ten points, so most of them lie far from the area it was made for and
// some cannot be transformed at all. The first point matters most: the trip back to WGS 84 uses it
// alone.
const std::vector<CPointFloat64> kWorldPoints = {{15, 50}, {9, 0.5}, {-100, 40}, {2.35, 48.85}, {144.75, 13.47},
                                                 {-133.7, 57},  {5.4, 52.2},  {51, 42}, {-45, 75}, {0, -75}};

struct CodeCase {
    int code;
    std::vector<CPointFloat64> points;  // longitude, latitude in the system's own geographic datum
    // Larger where this library's definition is rounded or only equivalent to PROJ's, so that the
    // difference comes from the parameters and not from the transform.
    double tolerance;                   // metres against PROJ's EPSG definition
    const char* why;
};

// The points serve only the comparison with PROJ's EPSG definitions; the test on our own
// definitions takes just the codes. Longitudes count from the system's own prime meridian: for
// 27572 the first one is 2.35 - 2.33722917 = 0.01277083 degrees east of Paris.
const std::vector<CodeCase> kCodes = {
    {32633, {{15, 50}, {9, 0.5}, {21, 70}}, 1e-6, "UTM north"},
    {32733, {{15, -30}, {12, -1}}, 1e-6, "UTM south"},
    {2056, {{7.44, 46.95}, {8.5, 47.3}, {6.2, 46.2}}, 1e-3, "Swiss: Hotine B stands in for somerc"},
    {28992, {{5.39, 52.16}, {4.0, 51.5}, {6.9, 53.3}}, 0.02, "sterea; the scale is written with six decimals"},
    {3031, {{0, -71}, {100, -80}, {-60, -65}}, 1e-6, "polar B south"},
    {3413, {{-45, 70}, {10, 80}, {-100, 65}}, 1e-6, "polar B north"},
    {3388, {{51, 42}, {48, 38}, {54, 45}}, 1e-6, "Mercator B"},
    {26931, {{-133.67, 57}, {-130, 56}, {-140, 59}}, 1e-6, "Hotine A"},
    {5514, {{14.4, 50.08}, {17, 49}, {19, 48.7}}, 1e-6, "Krovak east-north"},
    {2227, {{-120.5, 37}, {-121, 38}}, 1e-6, "US feet"},
    {27572, {{2.35 - 2.33722917, 48.85}, {-3.3, 47}, {3.6, 44}}, 1e-6, "grads, Paris"},
    {2051, {{25, -30}, {26, -29}}, 1e-6, "south-orientated"},
    {31467, {{9, 50}, {10, 48}}, 1e-6, "Gauss-Kruger zone"},
    {27700, {{-2, 52}, {0, 51.5}}, 0.1, "British grid: scale written with six decimals"},
    // One system for each further method the EPSG import draws.
    {31300, {{4.4, 50.8}, {5.5, 50.2}}, 1e-6, "Lambert conic, Belgian variant"},
    {3395, {{10, 50}, {-100, -40}}, 1e-6, "Mercator variant A"},
    {3001, {{106.8, -6.2}, {110, -7}, {98.7, 3.6}}, 1e-3, "Mercator variant A with scale 0.997"},
    {3002, {{119.4, -5.1}, {120, -3}}, 1e-3, "Mercator variant A with scale 0.997, another datum"},
    {3068, {{13.4, 52.5}}, 1e-6, "Cassini-Soldner"},
    {32661, {{0, 85}, {100, 70}}, 1e-6, "polar stereographic variant A"},
    {27200, {{174.8, -41.3}, {170.5, -45.9}}, 1e-6, "New Zealand Map Grid"},
    {29702, {{47.5, -18.9}, {44, -23}}, 1e-6, "Laborde, drawn as PROJ draws it; Paris meridian"},
    {5880, {{-47.9, -15.8}, {-60, -3}}, 1e-6, "polyconic"},
    {3035, {{10, 52}, {-5, 40}}, 1e-6, "Lambert azimuthal equal area"},
    {5070, {{-96, 40}, {-120, 35}}, 1e-6, "Albers"},
    {3410, {{10, 52}, {-100, -40}}, 1e-6, "cylindrical equal area on a sphere"},
};

// Our transform from the system's geographic half into the system equals
// cs2cs between PROJ's own EPSG definitions of the two.
TEST(Transform, MatchesProjsEpsgDefinitions) {
    if (!testsupport::HaveTool("cs2cs") || !testsupport::HaveTool("projinfo")) GTEST_SKIP() << "proj-bin missing";
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(std::to_string(c.code) + ": " + c.why);
        auto target = CoordSysFromCode(c.code);
        ASSERT_TRUE(target);
        // The geographic code is not reached through ICoordSys here, hence the cast to the
        // implementation class. Starting from the system's own geographic half keeps datum shifts
        // out of the comparison, leaving the projection alone to be checked.
        const int gcs = static_cast<CCommonCoordSysImpl*>(target.get())->Params().gcsCode;
        auto source = CoordSysFromCode(gcs);
        ASSERT_TRUE(source);
        const auto expected = testsupport::Cs2cs(testsupport::ProjinfoDefinition("EPSG:" + std::to_string(gcs)),
                                                 testsupport::ProjinfoDefinition("EPSG:" + std::to_string(c.code)),
                                                 c.points);
        // Both lists are indexed together below, so a short answer from cs2cs must end the test
        // first.
        ASSERT_EQ(expected.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            CPointFloat64 p = c.points[i];
            // The call is made on the target and takes the source as its argument. It overwrites
            // the point, which is why p is a copy.
            ASSERT_TRUE(target->TransformPoint(source.get(), &p));
            EXPECT_NEAR(p.x, expected[i].x, c.tolerance) << i;
            EXPECT_NEAR(p.y, expected[i].y, c.tolerance) << i;
        }
    }
}

// From WGS 84 into each system and back, against cs2cs given the very
// definitions this library composed: the PROJ plumbing adds nothing.
TEST(Transform, MatchesCs2csOnOurDefinitions) {
    if (!testsupport::HaveTool("cs2cs")) GTEST_SKIP() << "cs2cs (proj-bin) missing";
    auto wgs84 = CoordSysFromCode(4326);
    ASSERT_TRUE(wgs84);
    // The codes in kCodes are all projected. 4807, 4230 and 4267 add geographic targets, without
    // which the tighter angular tolerance below would go unused.
    std::vector<int> codes = {4807, 4230, 4267, 3785, 23031};
    for (const CodeCase& c : kCodes) codes.push_back(c.code);
    for (int code : codes) {
        SCOPED_TRACE(code);
        auto system = CoordSysFromCode(code);
        ASSERT_TRUE(system);
        // Projected results are in linear units and geographic ones in angular units, where 1e-6
        // would already be about a decimetre on the ground.
        const double tolerance = system->IsProjected() ? 1e-6 : 1e-10;
        const auto forward = testsupport::Cs2cs(DefinitionOf(wgs84.get()), DefinitionOf(system.get()), kWorldPoints);
        ASSERT_EQ(forward.size(), kWorldPoints.size());
        // One multipoint sends all the points through the array path of TransformShape. Failed
        // points keep their place in the part, so index i still means the same point in ours and
        // in forward.
        auto shape = testsupport::MakeShape(ShapeKind::MultiPoint, {kWorldPoints});
        ASSERT_TRUE(system->TransformShape(wgs84.get(), shape.get()));
        const auto ours = testsupport::PartsOf(shape.get())[0];
        // Built only from the points cs2cs could transform. Comparing it with the shape's stored
        // extent shows that the extent was recomputed after the move and that failed points were
        // left out of it.
        DRect extent;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (forward[i].x == HUGE_VAL) {
                EXPECT_EQ(ours[i].x, HUGE_VAL) << "cs2cs failed point " << i;
                continue;
            }
            extent.ExtendToPoint(forward[i]);
            EXPECT_NEAR(ours[i].x, forward[i].x, tolerance) << i;
            EXPECT_NEAR(ours[i].y, forward[i].y, tolerance) << i;
        }
        DRect stored;
        shape->GetExtent(&stored);
        EXPECT_NEAR(stored.xmin, extent.xmin, tolerance);
        EXPECT_NEAR(stored.ymax, extent.ymax, tolerance);

        // And back, point by point.
        const auto back = testsupport::Cs2cs(DefinitionOf(system.get()), DefinitionOf(wgs84.get()), {forward[0]});
        // The way back starts from the coordinates cs2cs produced, not from ours, so both sides
        // invert exactly the same input.
        CPointFloat64 p = forward[0];
        if (back[0].x == HUGE_VAL) {
            // Far from New Zealand its grid does not invert: cs2cs fails too.
            EXPECT_FALSE(wgs84->TransformPoint(system.get(), &p));
            EXPECT_EQ(p, forward[0]) << "a failed point is left as it was";
            continue;
        }
        ASSERT_TRUE(wgs84->TransformPoint(system.get(), &p));
        EXPECT_NEAR(p.x, back[0].x, 1e-9);
        EXPECT_NEAR(p.y, back[0].y, 1e-9);
    }
}

// A Mercator of one standard parallel keeps its scale factor, as PROJ
// reads the same WKT (projinfo), and one of two parallels its parallel.
TEST(Transform, MercatorScaleFactorFromWkt) {
    if (!testsupport::HaveTool("cs2cs") || !testsupport::HaveTool("projinfo")) GTEST_SKIP() << "proj-bin missing";
    // Only the projection name and the parameters in the middle vary. The parameters are spliced
    // in before the false easting, so the string passed must end with a comma.
    auto mercator = [](const std::string& projection, const std::string& parameters) {
        return "PROJCS[\"test\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
               "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"" +
               projection + "\"],PARAMETER[\"central_meridian\",10]," + parameters +
               "PARAMETER[\"false_easting\",1000],PARAMETER[\"false_northing\",2000],UNIT[\"metre\",1]]";
    };
    const struct {
        std::string wkt;
        const char* why;
    } cases[] = {
        {mercator("Mercator_1SP", "PARAMETER[\"scale_factor\",0.5],"), "scale 0.5"},
        {mercator("Mercator_1SP", "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"scale_factor\",0.9996],"),
         "scale 0.9996 with the latitude of origin given"},
        {mercator("Mercator_2SP", "PARAMETER[\"standard_parallel_1\",35],"), "standard parallel 35"},
    };
    // The first point lies on the equator and the central meridian, where any scale gives (1000,
    // 2000); the other two tell scales apart. For scale 0.5 the point (25, 45) has x = 0.5 *
    // 1669792.36 + 1000, about 835896, against 1670792 if the factor were lost.
    const std::vector<CPointFloat64> points = {{10, 0}, {25, 45}, {-20, -60}};
    auto wgs84 = CoordSysFromCode(4326);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto system = CoordSysFromWkt(c.wkt);
        ASSERT_TRUE(system);
        const auto expected = testsupport::Cs2cs(DefinitionOf(wgs84.get()),
                                                 testsupport::ProjinfoDefinition(testsupport::Quote(c.wkt)), points);
        ASSERT_EQ(expected.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            CPointFloat64 p = points[i];
            ASSERT_TRUE(system->TransformPoint(wgs84.get(), &p));
            EXPECT_NEAR(p.x, expected[i].x, 1e-3) << i;
            EXPECT_NEAR(p.y, expected[i].y, 1e-3) << i;
        }
    }
}

// Fixed numbers, so this check runs without any PROJ tool installed. x is 6378137 times 10 degrees
// in radians; y is 6378137 * ln(tan(70 degrees)), the spherical formula. An ellipsoidal Mercator
// would put y some 33 km lower.
TEST(Transform, WebMercatorNumbers) {
    auto wgs84 = CoordSysFromCode(4326);
    auto mercator = CoordSysFromCode(3785);
    CPointFloat64 p{10, 50};
    ASSERT_TRUE(mercator->TransformPoint(wgs84.get(), &p));
    EXPECT_NEAR(p.x, 1113194.908, 1e-3);
    EXPECT_NEAR(p.y, 6446275.841, 1e-3);
}

// The bounding box of a transformed rectangle equals PROJ's
// proj_trans_bounds on the same pair of definitions. 99 added points make
// PROJ sample each edge at width / 100, as TransformRect does.
TEST(Transform, RectangleMatchesProjTransBounds) {
    struct Case {
        int from, to;
        // In units of the from system. The arguments run xmin, ymax, xmax, ymin, so DRect(14, 50,
        // 16, 48) spans longitudes 14 to 16 and latitudes 48 to 50.
        DRect rect;
        const char* why;
    };
    const Case cases[] = {
        {4326, 32633, DRect(14, 50, 16, 48), "UTM: widest at the southern corners"},
        {4326, 3413, DRect(-60, 80, -30, 65), "polar: the far edge bulges"},
        {4326, 3785, DRect(-10, 60, 30, 35), "Mercator"},
        {32633, 4326, DRect(300000, 6000000, 700000, 5000000), "into geographic"},
        {4267, 2227, DRect(-122, 38.5, -120, 37), "NAD27 into NAD83 feet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + ": " + c.why);
        auto from = CoordSysFromCode(c.from);
        auto to = CoordSysFromCode(c.to);
        // TransformRect overwrites its argument, while PROJ below needs the original numbers from
        // c.rect.
        DRect rect = c.rect;
        ASSERT_TRUE(to->TransformRect(from.get(), &rect));

        PJ_CONTEXT* ctx = proj_context_create();
        proj_log_level(ctx, PJ_LOG_NONE);
        // Without +type=crs, PROJ reads such a string as a bare operation, not as the coordinate
        // system that proj_create_crs_to_crs_from_pj expects. Systems made from PROJ strings take
        // longitude before latitude, so x and y need no swapping.
        PJ* source = proj_create(ctx, (DefinitionOf(from.get()) + "+type=crs").c_str());
        PJ* target = proj_create(ctx, (DefinitionOf(to.get()) + "+type=crs").c_str());
        PJ* op = proj_create_crs_to_crs_from_pj(ctx, source, target, nullptr, nullptr);
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        const int ok = proj_trans_bounds(ctx, op, PJ_FWD, c.rect.xmin, c.rect.ymin, c.rect.xmax, c.rect.ymax, &xmin,
                                         &ymin, &xmax, &ymax, 99);
        // Everything is released before the ASSERT on the result, because a failed ASSERT returns
        // at once and would leak it. The context goes last, since the objects were created in it.
        proj_destroy(op);
        proj_destroy(target);
        proj_destroy(source);
        proj_context_destroy(ctx);
        ASSERT_TRUE(ok);
        const double tolerance = to->IsProjected() ? 1e-6 : 1e-11;
        EXPECT_NEAR(rect.xmin, xmin, tolerance);
        EXPECT_NEAR(rect.xmax, xmax, tolerance);
        EXPECT_NEAR(rect.ymin, ymin, tolerance);
        EXPECT_NEAR(rect.ymax, ymax, tolerance);
    }
    // The numbers themselves for the first case.
    auto utm = CoordSysFromCode(32633);
    DRect rect(14, 50, 16, 48);
    ASSERT_TRUE(utm->TransformRect(CoordSysFromCode(4326).get(), &rect));
    // Meridians 14 and 16 lie evenly about the central meridian 15, so both sides are 74595.112
    // from 500000. The lowest northing is not at a corner: parallels curve upwards away from the
    // central meridian, so the southern edge is lowest in its middle. Transforming the four
    // corners alone would miss it.
    EXPECT_NEAR(rect.xmin, 425404.888, 1e-3);
    EXPECT_NEAR(rect.ymax, 5539109.815, 1e-3);
    EXPECT_NEAR(rect.xmax, 574595.112, 1e-3);
    EXPECT_NEAR(rect.ymin, 5316300.224, 1e-3);
}

// A view from above longitude 0, latitude 0, which shows only what lies within 90 degrees of that
// point. It gives the tests below a simple way to make a point fail: (170, 0) is on the far side.
const char* const kOrthographic =
    "PROJCS[\"ortho\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Orthographic\"],"
    "PARAMETER[\"Longitude_Of_Center\",0.0],PARAMETER[\"Latitude_Of_Center\",0.0],UNIT[\"Meter\",1.0]]";

// Points on the far side of an orthographic view cannot be transformed:
// they become HUGE_VAL, stay out of extents, and a rectangle whose edges
// fail is measured through its interior.
TEST(Transform, FailedPointsAreHugeVal) {
    auto wgs84 = CoordSysFromCode(4326);
    auto ortho = CoordSysFromWkt(kOrthographic);
    ASSERT_TRUE(ortho);
    // The failing vertex stands between two good ones, so the test also shows that the vertices
    // after a failure are still transformed.
    auto shape = testsupport::MakeShape(ShapeKind::Line, {{{0, 0}, {170, 0}, {10, 10}}});
    ASSERT_TRUE(ortho->TransformShape(wgs84.get(), shape.get()));
    const auto points = testsupport::PartsOf(shape.get())[0];
    EXPECT_NEAR(points[0].x, 0, 1e-6);
    EXPECT_EQ(points[1].x, HUGE_VAL);
    EXPECT_EQ(points[1].y, HUGE_VAL);
    // About 6378137 * cos(10) * sin(10), or 1.09 million metres.
    EXPECT_GT(points[2].x, 1e6);
    DRect extent;
    shape->GetExtent(&extent);
    // Compared exactly, because the extent holds vertex coordinates unchanged: xmin comes from the
    // first vertex and xmax from the third. Had the failed vertex been counted, xmax would be
    // infinite.
    EXPECT_EQ(extent.xmin, 0.0);
    EXPECT_EQ(extent.xmax, points[2].x);

    // A single point behaves differently from a shape: failure is reported by the return value and
    // the coordinates stay, where TransformShape writes HUGE_VAL into the vertex.
    CPointFloat64 far{170, 0};
    EXPECT_FALSE(ortho->TransformPoint(wgs84.get(), &far));
    EXPECT_EQ(far, (CPointFloat64{170, 0})) << "a failed point is left as it was";

    DRect world(-180, 90, 180, -90);
    ASSERT_TRUE(ortho->TransformRect(wgs84.get(), &world));
    // The bounds come from samples, which approach the rim of the globe but need not hit it, so
    // one percent of the radius, about 64 km, is allowed.
    EXPECT_NEAR(world.xmin, -6378137, 6378137 * 0.01);
    EXPECT_NEAR(world.xmax, 6378137, 6378137 * 0.01);
    EXPECT_NEAR(world.ymax, 6356752, 6356752 * 0.01);

    DRect hidden(120, 10, 170, -10);
    EXPECT_FALSE(ortho->TransformRect(wgs84.get(), &hidden));
    EXPECT_EQ(hidden, DRect(120, 10, 170, -10)) << "nothing transformed: unchanged";
}

// The copy a layer draws holds no failed point: a HUGE_VAL vertex would be
// drawn at the far edge of the device space and a ring's fill would sweep
// the map. The source is untouched either way.
TEST(Transform, DrawingCopyLeavesOutFailedPoints) {
    auto wgs84 = CoordSysFromCode(4326);
    auto ortho = CoordSysFromWkt(kOrthographic);
    // This object lives on the stack. The reference taken here keeps its count above zero, so a
    // balanced AddRef and Release elsewhere cannot try to delete it.
    CShapeImpl scratch;
    scratch.AddRef();
    struct Case {
        ICoordSys* to;
        int kind;
        testsupport::Parts parts;
        // The length of this list is also the number of parts expected. In the first polygon the
        // outer ring loses its first and last vertex, both (170, 0), leaving three; closing it
        // again makes four. In the second polygon the first ring disappears, so only one count is
        // listed.
        std::vector<size_t> keptCounts;  // points per part of the copy
        const char* why;
    };
    const Case cases[] = {
        {ortho.get(), ShapeKind::Line, {{{0, 0}, {170, 0}, {10, 10}}}, {2}, "the far side of the globe"},
        {ortho.get(), ShapeKind::Polygon,
         {{{170, 0}, {0, 0}, {0, 10}, {10, 10}, {170, 0}}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}}},
         {4, 4},
         "a ring that lost its closing point is closed again"},
        {ortho.get(), ShapeKind::Polygon, {{{170, 0}, {160, 0}, {160, 10}, {170, 0}}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}}},
         {4},
         "a ring with nothing left goes"},
        {ortho.get(), ShapeKind::MultiPoint, {{{170, 0}, {10, 20}}}, {1}, "a multipoint loses the hidden point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto shape = testsupport::MakeShape(c.kind, c.parts);
        // The same scratch shape serves every case, so each call must replace what the previous
        // one left there. A leftover part would show in the part count below.
        IShape* copy = TransformShapeCopy(wgs84.get(), c.to, shape.get(), &scratch);
        ASSERT_EQ(copy, &scratch);
        EXPECT_EQ(testsupport::PartsOf(shape.get()), c.parts) << "the source is untouched";
        const auto parts = testsupport::PartsOf(copy);
        ASSERT_EQ(parts.size(), c.keptCounts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].size(), c.keptCounts[i]) << i;
            for (const CPointFloat64& p : parts[i]) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            if (c.kind == ShapeKind::Polygon) { EXPECT_EQ(parts[i].front(), parts[i].back()) << "closed"; }
        }
    }
    // Nothing transformable at all: the copy is returned as it is, all of
    // it at the same far corner.
    auto hidden = testsupport::MakeShape(ShapeKind::Line, {{{170, 0}, {160, 5}}});
    IShape* copy = TransformShapeCopy(wgs84.get(), ortho.get(), hidden.get(), &scratch);
    ASSERT_EQ(copy, &scratch);
    EXPECT_EQ(testsupport::PartsOf(copy)[0][0].x, HUGE_VAL);
}

TEST(Transform, DegenerateAndTinyRectangles) {
    auto wgs84 = CoordSysFromCode(4326);
    auto utm = CoordSysFromCode(32633);
    // 1e-9 wide at half a million metres: x + width/100 == x. The sampling
    // must still end.
    DRect tiny(500000.0, 5500000.0 + 1e-9, 500000.0 + 1e-9, 5500000.0);
    ASSERT_TRUE(wgs84->TransformRect(utm.get(), &tiny));
    EXPECT_NEAR(tiny.xmin, 15.0, 1e-9);
    EXPECT_NEAR(tiny.ymin, 49.6, 0.1);

    DRect point(15, 50, 15, 50);
    // The rectangle call refuses a single position, although the same coordinates would pass
    // through TransformPoint.
    EXPECT_FALSE(utm->TransformRect(wgs84.get(), &point)) << "zero width and height samples nothing";
    DRect empty;
    EXPECT_FALSE(utm->TransformRect(wgs84.get(), &empty));
    // Zero width alone is no obstacle as long as there is some height. Two degrees of latitude are
    // roughly 222 km, hence the bound of 200000.
    DRect vertical(15, 51, 15, 49);
    ASSERT_TRUE(utm->TransformRect(wgs84.get(), &vertical));
    EXPECT_NEAR(vertical.xmin, 500000, 1e-6);
    EXPECT_GT(vertical.Height(), 200000);
}

TEST(Transform, UnknownSystemsPassThrough) {
    auto unknown = NewCoordSys();
    auto other = NewCoordSys();
    auto wgs84 = CoordSysFromCode(4326);
    auto utm = CoordSysFromCode(32633);
    CPointFloat64 p{15, 50};
    // With an unknown or null system on either side the methods have nothing to convert, so they
    // report success and leave the coordinates alone. True therefore does not prove that anything
    // was transformed.
    EXPECT_TRUE(unknown->TransformPoint(wgs84.get(), &p));
    EXPECT_TRUE(utm->TransformPoint(unknown.get(), &p));
    EXPECT_TRUE(utm->TransformPoint(nullptr, &p));
    EXPECT_EQ(p, (CPointFloat64{15, 50}));
    DRect r(1, 2, 3, 0);
    EXPECT_TRUE(unknown->TransformRect(utm.get(), &r));
    EXPECT_EQ(r, DRect(1, 2, 3, 0));

    // Between two systems, a missing or unknown one gives false.
    EXPECT_FALSE(TransformPointsBetween(unknown.get(), utm.get(), &p));
    EXPECT_FALSE(TransformPointsBetween(wgs84.get(), nullptr, &p));
    EXPECT_FALSE(TransformRectBetween(unknown.get(), other.get(), &r));
    EXPECT_EQ(p, (CPointFloat64{15, 50}));
    EXPECT_FALSE(SameCoordSys(unknown.get(), other.get())) << "code 0 is never the same";
    // An object is the same as itself even with code 0, so identity counts independently of the
    // code.
    EXPECT_TRUE(SameCoordSys(unknown.get(), unknown.get()));

    auto shape = testsupport::MakeShape(ShapeKind::Point, {{{15, 50}}});
    EXPECT_FALSE(TransformShapeBetween(unknown.get(), utm.get(), shape.get()));
    // The shape is the one the refused call above was given. Landing on easting 500000 shows that
    // it still held (15, 50).
    EXPECT_TRUE(TransformShapeBetween(wgs84.get(), utm.get(), shape.get()));
    EXPECT_NEAR(testsupport::PartsOf(shape.get())[0][0].x, 500000, 1e-6);
}

TEST(Transform, SameCodeMeansNothingToDo) {
    // 32633 by code and as ESRI text with its authority: different records,
    // one code.
    auto byCode = CoordSysFromCode(32633);
    auto byWkt = CoordSysFromWkt(
        "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
        "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
        "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
        "UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",\"32633\"]]");
    ASSERT_TRUE(byWkt);
    EXPECT_TRUE(SameCoordSys(byCode.get(), byWkt.get()));
    // Compared exactly below: a real trip through PROJ could change the last digits, so unchanged
    // values show that the shortcut was taken.
    CPointFloat64 p{123, 456};
    EXPECT_TRUE(TransformPointsBetween(byWkt.get(), byCode.get(), &p));
    EXPECT_EQ(p, (CPointFloat64{123, 456}));

    auto copy = testsupport::MakeShape(ShapeKind::Point, {{{15, 50}}});
    CShapeImpl scratch;
    scratch.AddRef();
    // With nothing to do, the source shape itself comes back and scratch is not used. A caller
    // must therefore use the returned pointer, and must not alter that shape as if it were a
    // private copy.
    EXPECT_EQ(TransformShapeCopy(byWkt.get(), byCode.get(), copy.get(), &scratch), copy.get());
    auto wgs84 = CoordSysFromCode(4326);
    IShape* moved = TransformShapeCopy(wgs84.get(), byCode.get(), copy.get(), &scratch);
    ASSERT_EQ(moved, &scratch);
    EXPECT_EQ(testsupport::PartsOf(copy.get())[0][0], (CPointFloat64{15, 50})) << "the source shape is untouched";
    EXPECT_NEAR(testsupport::PartsOf(moved)[0][0].x, 500000, 1e-6);
}

// PROJ reports refused definitions and failed points on standard error
// unless told otherwise; the library writes nothing there.
TEST(Transform, ProjWritesNothingToStandardError) {
    testsupport::TempFolder folder;
    const std::string path = (folder.Path() / "stderr.txt").string();
    // Text already buffered must reach the real standard error before the descriptor is switched,
    // or it would land in the file and fail the test.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    // Redirecting descriptor 2 also catches what the PROJ library writes by itself. No ASSERT may
    // stand between here and the second dup2, because an early return would leave the process
    // without its standard error.
    dup2(file, 2);
    close(file);
    {
        // The inner block destroys all these objects while the redirection still holds, so
        // messages written during their release are caught too.
        auto wgs84 = CoordSysFromCode(4326);
        auto tunisia = CoordSysFromCode(22300);  // a definition PROJ refuses
        // Creating the system by its code succeeds; the definition is refused only when the
        // projection is asked for.
        tunisia->GetNativeProjection();
        auto ortho = CoordSysFromWkt(kOrthographic);
        CPointFloat64 far{170, 0};
        ortho->TransformPoint(wgs84.get(), &far);
        auto nad27 = CoordSysFromCode(4267);
        CPointFloat64 p{-100, 40};
        // This pair needs a datum change, for which PROJ may look for grid files and would
        // normally report what it cannot find.
        wgs84->TransformPoint(nad27.get(), &p);
        CNativeProjection refused;
        refused.Make("+proj=nonsense +no_defs");
    }
    // Flushed again before the descriptor is restored, so that buffered messages end up in the
    // file and not on the terminal.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "");
}

TEST(CoordSys, CodesAndUnits) {
    struct Case {
        int code;
        int unit;
        int projected;
    };
    const Case cases[] = {{4326, 9102, 0}, {32633, 9001, 1}, {2227, 9003, 1}, {4807, 9105, 0}, {3785, 9001, 1},
                          {104000, 9102, 0}};
    for (const Case& c : cases) {
        auto system = CoordSysFromCode(c.code);
        ASSERT_TRUE(system) << c.code;
        EXPECT_EQ(system->GetCode(), c.code);
        EXPECT_EQ(system->GetUnit(), c.unit) << c.code;
        EXPECT_EQ(system->IsProjected(), c.projected) << c.code;
        EXPECT_EQ(system->IsGeographic(), !c.projected) << c.code;
        EXPECT_EQ(system->IsUnknown(), 0);
    }
    auto unknown = NewCoordSys();
    EXPECT_EQ(unknown->GetCode(), 0);
    EXPECT_EQ(unknown->GetUnit(), 0);
    // A fresh system calls itself geographic although it describes nothing, so IsGeographic alone
    // does not show that a system is usable; IsUnknown must be asked as well.
    EXPECT_EQ(unknown->IsGeographic(), 1);
    EXPECT_EQ(unknown->IsUnknown(), 1);
    void* object = reinterpret_cast<void*>(1);
    // Even the base interface is turned down, so QueryInterface cannot be used here to obtain
    // another pointer to the object.
    EXPECT_EQ(unknown->QueryInterface(IID_IUnknown, &object), E_ABORT);
}

// A failed set leaves the previous system exactly as it was, whether it
// came with a code or not.
TEST(CoordSys, FailedSetKeepsThePreviousSystem) {
    auto system = CoordSysFromCode(4326);
    EXPECT_FALSE(system->SetCode(123));
    EXPECT_EQ(system->GetCode(), 4326);

    ASSERT_TRUE(system->SetWKT(u"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378000,300]],PRIMEM[\"Greenwich\",0]]"));
    // This system was set from text without an authority code, so the code could not reveal a
    // change and the whole definition is kept for comparison. It is compared once after all the
    // failing calls, so damage done by any of them would show.
    const std::string before = DefinitionOf(system.get());
    // Each call fails for a different reason: a local system, a projection with an unheard-of
    // name, unbalanced brackets, a null pointer, a refused code and a file that does not exist.
    EXPECT_FALSE(system->SetWKT(u"LOCAL_CS[\"l\",UNIT[\"Meter\",1]]"));
    EXPECT_FALSE(system->SetWKT(u"PROJCS[\"p\",GEOGCS[\"g\"],PROJECTION[\"Unheard_Of\"]]"));
    EXPECT_FALSE(system->SetWKT(u"GEOGCS[\"unterminated\""));
    EXPECT_FALSE(system->SetWKT(nullptr));
    EXPECT_FALSE(system->SetCode(2218));
    EXPECT_FALSE(system->LoadFromFile(u"/nonexistent/file.prj"));
    EXPECT_EQ(DefinitionOf(system.get()), before);
    EXPECT_EQ(system->IsUnknown(), 0);
}

TEST(CoordSys, ProjectionFiles) {
    testsupport::TempFolder folder;
    // A UTF-8 byte order mark in front and a line break at the end must not stop the text from
    // being read.
    folder.Write("bom.prj", "\xEF\xBB\xBFGEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                            "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]\r\n");
    folder.Write("empty.prj", "");
    // 2 << 20 is 2097152, so the padding alone makes this file two mebibytes long, with its
    // brackets still balanced.
    folder.Write("huge.prj", "GEOGCS[\"x\"" + std::string(2 << 20, ' ') + "]");
    ICoordSys* system = nullptr;
    ASSERT_TRUE(CreateCoordSysFromFile(folder.Wide("bom.prj").c_str(), &system));
    EXPECT_EQ(system->IsGeographic(), 1);
    system->Release();
    // An invented address that is never dereferenced. Finding it unchanged at the end shows that a
    // failed call does not write to the output pointer, not even null, so callers must initialise
    // theirs.
    ICoordSys* untouched = reinterpret_cast<ICoordSys*>(8);
    EXPECT_FALSE(CreateCoordSysFromFile(folder.Wide("empty.prj").c_str(), &untouched));
    EXPECT_FALSE(CreateCoordSysFromFile(folder.Wide("huge.prj").c_str(), &untouched));
    EXPECT_FALSE(CreateCoordSysFromFile(folder.Wide("missing.prj").c_str(), &untouched));
    EXPECT_FALSE(CreateCoordSysFromFile(nullptr, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<ICoordSys*>(8));
}

TEST(CoordSys, CloneCopiesAndNeedsAUsableSystem) {
    auto utm = CoordSysFromCode(32733);
    ICoordSys* copy = nullptr;
    ASSERT_TRUE(utm->Clone(&copy));
    EXPECT_EQ(copy->GetCode(), 32733);
    EXPECT_EQ(DefinitionOf(copy), DefinitionOf(utm.get()));
    EXPECT_TRUE(copy->GetNativeProjection());
    // The caller owns the clone and has to release it.
    copy->Release();

    // Reset so that the final check means something: the refused calls must leave it null and not
    // return a half-made copy.
    copy = nullptr;
    EXPECT_FALSE(NewCoordSys()->Clone(&copy)) << "an unknown system";
    auto tunisia = CoordSysFromCode(22300);  // Tunisia Mining Grid: no PROJ form
    // A system can exist by its code and still have no projection. Clone refuses it just as it
    // refuses an unknown one, so callers must check the result even for a known code.
    ASSERT_TRUE(tunisia);
    EXPECT_FALSE(tunisia->GetNativeProjection());
    EXPECT_FALSE(tunisia->Clone(&copy));
    EXPECT_EQ(copy, nullptr);
}

TEST(CoordSys, ScratchArraysAreReleased) {
    auto wgs84 = CoordSysFromCode(4326);
    auto utm = CoordSysFromCode(32633);
    auto shape = testsupport::MakeShape(ShapeKind::Line, {std::vector<CPointFloat64>(1000, {15, 50})});
    {
        // The guard works at the end of its block: the arrays grown for the 1000 vertices are
        // still there inside it and gone after it. The projection itself survives, as the last
        // line still calls through it.
        ReleaseTransformBuffers guard(utm.get());
        ASSERT_TRUE(utm->TransformShape(wgs84.get(), shape.get()));
        EXPECT_GE(utm->GetNativeProjection()->ScratchCapacity(), 1000u);
    }
    EXPECT_EQ(utm->GetNativeProjection()->ScratchCapacity(), 0u);
}

// The North Carolina counties (NAD27) land where GDAL puts them in WGS 84.
TEST(Transform, NorthCarolinaFromItsProjectionFile) {
    const auto prj = testsupport::TestDataFile("r-cran-sf/nc.prj");
    const auto shp = testsupport::TestDataFile(testsupport::kNcShp);
    if (prj.empty() || shp.empty() || !testsupport::HaveTool("ogr2ogr"))
        KORVEL_DATA_SKIP() << "test data or GDAL missing";
    ICoordSys* nad27 = nullptr;
    ASSERT_TRUE(CreateCoordSysFromFile(FromUtf8(prj.string()).c_str(), &nad27));
    auto nc = ComPtr<ICoordSys>::Adopt(nad27);
    auto wgs84 = CoordSysFromCode(4326);
    auto shapes = testsupport::ReadShapefile(shp);
    ASSERT_EQ(shapes.size(), 100u);
    DRect ours;
    for (auto& shape : shapes) {
        // The vertices are moved in place, so the extent read next is already in WGS 84. The union
        // over all counties is then set against the extent GDAL reports for its own conversion of
        // the same file.
        ASSERT_TRUE(wgs84->TransformShape(nc.get(), shape.get()));
        DRect e;
        shape->GetExtent(&e);
        ours.Union(e);
    }
    testsupport::TempFolder folder;
    const std::string out = (folder.Path() / "nc84.shp").string();
    ASSERT_EQ(std::system(("ogr2ogr -t_srs EPSG:4326 '" + out + "' '" + shp.string() + "' >/dev/null 2>&1").c_str()), 0);
    const std::string info = testsupport::RunTool("ogrinfo -so -al '" + out + "'");
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // ogrinfo prints much more than the extent, so reading starts where that label is found. The
    // format takes the lower left corner first, then the upper right, and all four numbers must be
    // read or the comparison would use the zeros above.
    const size_t at = info.find("Extent: (");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &xmin, &ymin, &xmax, &ymax), 4);
    // NAD27 to WGS 84 picks its operation per point in PROJ 9 and GDAL may
    // pick another: a few metres (1e-4 degree) apart at most.
    EXPECT_NEAR(ours.xmin, xmin, 1e-4);
    EXPECT_NEAR(ours.xmax, xmax, 1e-4);
    EXPECT_NEAR(ours.ymin, ymin, 1e-4);
    EXPECT_NEAR(ours.ymax, ymax, 1e-4);
}

}  // namespace
}  // namespace korvel
