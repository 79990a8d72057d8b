// The label point of a shape: inside the polygon for hand-made shapes that
// defeat the centre of the bounds, and for every real country polygon,
// checked with GEOS.
#include "datasources/shape/CShpDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/geos/GeosBridge.h"
#include "geometry/shape/CShapeImpl.h"
#include "labels/ComputeLabelPoint.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

using namespace testsupport;

ComPtr<IShape> FromWkt(const char* wkt) {
    IShape* shape = nullptr;
    EXPECT_EQ(ShapeFromWkt(wkt, &shape), 1) << wkt;
    return ComPtr<IShape>::Adopt(shape);
}

// GEOS's answer: the polygon's interior contains the point.
bool GeosContains(IShape* polygon, const CPointFloat64& p) {
    GEOSContextHandle_t h = GeosHandle();
    const GeosGeometry area = ShapeToGeos(polygon);
    const GeosGeometry point(GEOSGeom_createPointFromXY_r(h, p.x, p.y));
    return GEOSContains_r(h, area.get(), point.get()) == 1;
}

TEST(ComputeLabelPointTest, InsideHandMadePolygons) {
    const struct {
        const char* name;
        const char* wkt;
    } cases[] = {
        {"triangle, apex up", "POLYGON((0 0, 10 0, 5 8, 0 0))"},
        {"triangle, apex down", "POLYGON((0 8, 10 8, 5 0, 0 8))"},
        // The centre of the bounds (5, 5) lies in the notch.
        {"C shape", "POLYGON((0 0, 10 0, 10 3, 3 3, 3 7, 10 7, 10 10, 0 10, 0 0))"},
        {"square with a square hole around the centre",
         "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 8, 8 8, 8 2, 2 2))"},
        {"two islands", "MULTIPOLYGON(((0 0, 1 0, 1 1, 0 1, 0 0)), ((5 5, 9 5, 9 9, 5 9, 5 5)))"},
        {"thin sliver, tall", "POLYGON((0 0, 0.01 0, 0.01 100, 0 100, 0 0))"},
        {"far from the origin, metres", "POLYGON((500000 4000000, 500040 4000000, 500020 4000030, 500000 4000000))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<IShape> shape = FromWkt(c.wkt);
        CPointFloat64 point{};
        ASSERT_EQ(ComputeLabelPoint(shape.get(), &point), 1);
        EXPECT_TRUE(GeosContains(shape.get(), point)) << point.x << " " << point.y;
    }
}

// A polygon collapsed to a point or a segment has no aspect to draw it at;
// its label point is the centre of its extent.
TEST(ComputeLabelPointTest, FlatExtentsAnswerTheirCentre) {
    const struct {
        const char* wkt;
        CPointFloat64 expected;
    } cases[] = {
        {"POLYGON((3 4, 3 4, 3 4, 3 4))", {3, 4}},
        {"POLYGON((0 4, 10 4, 6 4, 0 4))", {5, 4}},
        {"POLYGON((2 0, 2 6, 2 3, 2 0))", {2, 3}},
    };
    int evaluated = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        IShape* raw = nullptr;
        if (!ShapeFromWkt(c.wkt, &raw)) continue;  // the WKT reader may refuse a degenerate ring
        const ComPtr<IShape> shape = ComPtr<IShape>::Adopt(raw);
        CPointFloat64 point{};
        ASSERT_EQ(ComputeLabelPoint(shape.get(), &point), 1);
        EXPECT_EQ(point.x, c.expected.x);
        EXPECT_EQ(point.y, c.expected.y);
        ++evaluated;
    }
    EXPECT_EQ(evaluated, 3);
}

TEST(ComputeLabelPointTest, PointsAndLinesAnswerTheirCentre) {
    for (const char* wkt : {"POINT(3 4)", "LINESTRING(0 0, 10 0)", "MULTIPOINT((0 0), (2 2))"}) {
        SCOPED_TRACE(wkt);
        const ComPtr<IShape> shape = FromWkt(wkt);
        CPointFloat64 centre{}, point{};
        ASSERT_EQ(shape->GetCenter(&centre), 1);
        ASSERT_EQ(ComputeLabelPoint(shape.get(), &point), 1);
        EXPECT_EQ(point.x, centre.x);
        EXPECT_EQ(point.y, centre.y);
    }
}

TEST(ComputeLabelPointTest, EveryCountryPointLiesInsideItsCountry) {
    KORVEL_REQUIRE_DATA(path, "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    ComPtr<IGeoDS> source;
    char16_t error[kOpenErrorCapacity] = {};
    ASSERT_EQ(CreateShapefileSource(FromUtf8(path), u"", source.put(), error), 1) << ToUtf8(error);
    IDirectAccess* access = static_cast<CShpDS*>(source.get());
    ASSERT_GT(access->GetRecordCount(), 170);
    for (int32_t i = 0; i < access->GetRecordCount(); ++i) {
        ComPtr<CShapeImpl> shape(new CShapeImpl());
        ASSERT_EQ(access->ReadShape(i, shape.get()), 1) << i;
        CPointFloat64 point{};
        if (!ComputeLabelPoint(shape.get(), &point)) {
            ADD_FAILURE() << "no label point for record " << i;
            continue;
        }
        EXPECT_TRUE(GeosContains(shape.get(), point)) << "record " << i << " at " << point.x << " " << point.y;
    }
}

}  // namespace
}  // namespace korvel
