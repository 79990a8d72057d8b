// The Map's view and conversions: what each view member keeps (the scale,
// the centre), pixel <-> map conversions including the deep zoom where
// device offsets exceed 32 bits, and the distance and unit conversions
// against independently known values.
#include "MapTestSupport.h"

#include <cmath>
#include <limits>

namespace korvel::test {
namespace {

void ExpectNear(const DRect& actual, const DRect& expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.xmin, expected.xmin, tolerance) << what;
    EXPECT_NEAR(actual.ymax, expected.ymax, tolerance) << what;
    EXPECT_NEAR(actual.xmax, expected.xmax, tolerance) << what;
    EXPECT_NEAR(actual.ymin, expected.ymin, tolerance) << what;
}

CPointFloat64 Centre(const DRect& r) { return {(r.xmin + r.xmax) / 2, (r.ymin + r.ymax) / 2}; }

// A Map in metres showing 1000 x 800 m on its 500 x 400 pixels.
ComPtr<ICMap> MetreMap() {
    ComPtr<ICMap> map = NewMap();
    map->put_MapUnit(static_cast<eMeasureUnit>(9001));
    EXPECT_EQ(map->putref_FullExtent(NewRectangle(0, 800, 1000, 0).get()), S_OK);
    return map;
}

TEST(MapView, FullExtentOfANewMapIsTheView) {
    ComPtr<ICMap> map = NewMap();
    // Reversed corners are normalised; the 10 x 10 square is widened to
    // the 5:4 device about its centre.
    ASSERT_EQ(map->putref_FullExtent(NewRectangle(10, 0, 0, 10).get()), S_OK);
    ExpectNear(Extent(map.get()), DRect(-1.25, 10, 11.25, 0), 1e-12, "view");
    ComPtr<IRectangle> full;
    ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
    EXPECT_EQ(ReadRect(full.get()), DRect(0, 10, 10, 0));
}

TEST(MapView, FullExtentPutKeepsTheScaleAndCentresOnTheNewExtent) {
    ComPtr<ICMap> map = MetreMap();
    const double scale = Scale(map.get());
    ASSERT_GT(scale, 0);
    ASSERT_EQ(map->putref_FullExtent(NewRectangle(5000, 9000, 9000, 1000).get()), S_OK);
    EXPECT_NEAR(Scale(map.get()), scale, scale * 1e-9);
    const CPointFloat64 c = Centre(Extent(map.get()));
    EXPECT_NEAR(c.x, 7000, 1e-6);
    EXPECT_NEAR(c.y, 5000, 1e-6);
    // A null rectangle forgets the host's extent but not the view.
    EXPECT_EQ(map->putref_FullExtent(nullptr), S_OK);
    ComPtr<IRectangle> full;
    ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
    EXPECT_EQ(ReadRect(full.get()), DRect());
    EXPECT_NEAR(Centre(Extent(map.get())).x, 7000, 1e-6);
}

// Silently refused, as setters refuse out-of-range values: a NaN or
// infinite side would leave the map without any view from then on.
TEST(MapView, NonFiniteExtentsAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ComPtr<ICMap> map = MetreMap();
    const DRect view = Extent(map.get());
    for (ComPtr<IRectangle> bad : {NewRectangle(nan, 800, 1000, 0), NewRectangle(0, inf, 1000, 0),
                                   NewRectangle(-inf, 800, inf, 0)}) {
        EXPECT_EQ(map->putref_FullExtent(bad.get()), S_OK);
        EXPECT_EQ(map->putref_Extent(bad.get()), S_OK);
        EXPECT_EQ(map->SetCachedLayersExtent(bad.get()), S_OK);
        ExpectNear(Extent(map.get()), view, 1e-9, "the view stays");
        ComPtr<IRectangle> full;
        ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
        EXPECT_EQ(ReadRect(full.get()), DRect(0, 800, 1000, 0));
    }
    ASSERT_EQ(map->ZoomFull(), S_OK);
    ExpectNear(Extent(map.get()), DRect(0, 800, 1000, 0), 1e-9, "the full extent stays");
}

TEST(MapView, ChangingTheSizeKeepsScaleAndCentre) {
    ComPtr<ICMap> map = MetreMap();
    const double scale = Scale(map.get());
    map->put_Width(1000);
    map->put_Height(300);
    EXPECT_NEAR(Scale(map.get()), scale, scale * 1e-9);
    const DRect view = Extent(map.get());
    EXPECT_NEAR(Centre(view).x, 500, 1e-6);
    EXPECT_NEAR(Centre(view).y, 400, 1e-6);
    // Twice the pixels at the same scale show twice the ground.
    EXPECT_NEAR(view.xmax - view.xmin, 2000, 1e-6);
    EXPECT_NEAR(view.ymax - view.ymin, 600, 1e-6);
}

TEST(MapView, ViewMembers) {
    ComPtr<ICMap> map = MetreMap();
    const double scale = Scale(map.get());

    ASSERT_EQ(map->CenterAt(NewPoint(100, 50).get()), S_OK);
    EXPECT_NEAR(Scale(map.get()), scale, scale * 1e-9) << "CenterAt keeps the scale";
    ExpectNear(Extent(map.get()), DRect(-400, 450, 600, -350), 1e-9, "CenterAt");

    ASSERT_EQ(map->ZoomIn(NewPoint(0, 0).get()), S_OK);
    ExpectNear(Extent(map.get()), DRect(-250, 200, 250, -200), 1e-9, "ZoomIn halves about the point");

    ASSERT_EQ(map->ZoomOut(NewPoint(10, 20).get()), S_OK);
    ExpectNear(Extent(map.get()), DRect(-490, 420, 510, -380), 1e-9, "ZoomOut doubles about the point");

    ASSERT_EQ(map->ZoomScale(NewPoint(300, 300).get(), 2 * scale), S_OK);
    EXPECT_NEAR(Scale(map.get()), 2 * scale, scale * 1e-9);
    ExpectNear(Extent(map.get()), DRect(-700, 1100, 1300, -500), 1e-6, "ZoomScale");

    ASSERT_EQ(map->put_MapScale(scale / 4), S_OK);
    ExpectNear(Extent(map.get()), DRect(175, 400, 425, 200), 1e-6, "MapScale keeps the centre");

    ASSERT_EQ(map->ZoomFull(), S_OK);
    ExpectNear(Extent(map.get()), DRect(0, 800, 1000, 0), 1e-9, "ZoomFull");

    ComPtr<IRectangle> asked = NewRectangle(200, 100, 300, 200);  // upside down
    ASSERT_EQ(map->putref_Extent(asked.get()), S_OK);
    ExpectNear(Extent(map.get()), DRect(187.5, 200, 312.5, 100), 1e-9, "Extent, normalised and fitted");
}

TEST(MapView, RotationTurnsTheVisibleExtent) {
    ComPtr<ICMap> map = MetreMap();
    ASSERT_EQ(map->put_Rotation(90), S_OK);
    // Extent is the unrotated view; the corner pixels of a 90-degree view
    // come from the turned one.
    ExpectNear(Extent(map.get()), DRect(0, 800, 1000, 0), 1e-9, "unrotated");
    ComPtr<IPoint> topLeft;
    ASSERT_EQ(map->ToMapPoint(0, 0, topLeft.put()), S_OK);
    double x = 0, y = 0;
    topLeft->get_X(&x);
    topLeft->get_Y(&y);
    // (0, 0) is (-250, -200) pixels from the centre; turned back by 90
    // degrees it is 200 pixels left and 250 pixels down, 2 m a pixel.
    EXPECT_NEAR(x, 500 - 400, 4);
    EXPECT_NEAR(y, 400 - 500, 4);
}

TEST(MapView, NullArgumentsAreRefused) {
    ComPtr<ICMap> map = MetreMap();
    const DRect before = Extent(map.get());
    EXPECT_EQ(map->CenterAt(nullptr), E_POINTER);
    EXPECT_EQ(map->ZoomIn(nullptr), E_POINTER);
    EXPECT_EQ(map->ZoomOut(nullptr), E_POINTER);
    EXPECT_EQ(map->ZoomScale(nullptr, 1000), E_POINTER);
    EXPECT_EQ(map->putref_Extent(nullptr), E_POINTER);
    VARIANT x, y;
    VariantInit(&x);
    VariantInit(&y);
    EXPECT_EQ(map->FromMapPoint(nullptr, &x, &y), E_POINTER);
    EXPECT_EQ(map->FromMapPoint(NewPoint(1, 1).get(), nullptr, &y), E_POINTER);
    EXPECT_EQ(map->FromMapPoint(NewPoint(1, 1).get(), &x, nullptr), E_POINTER);
    double d = 99;
    EXPECT_EQ(map->MeasureDistance(nullptr, NewPoint(1, 1).get(), &d), E_POINTER);
    EXPECT_EQ(d, 0) << "the result is cleared first";
    EXPECT_EQ(Extent(map.get()), before);
}

TEST(MapView, NewMapWithoutExtentHasNoView) {
    ComPtr<ICMap> map = NewMap();
    EXPECT_EQ(map->ZoomFull(), S_OK);
    EXPECT_EQ(map->ZoomIn(NewPoint(1, 1).get()), S_OK);
    EXPECT_EQ(map->put_Width(800), S_OK);
    EXPECT_EQ(Extent(map.get()), DRect());
    EXPECT_EQ(Scale(map.get()), 0);
    double d = -1;
    EXPECT_EQ(map->ToMapDistance(10, &d), S_OK);
    EXPECT_EQ(d, 0);
}

TEST(MapConversions, PixelsAndMapPointsBothWays) {
    ComPtr<ICMap> map = MetreMap();  // 2 m a pixel, (0, 0) at pixel (0, 400)
    const struct {
        double x, y;
        int32_t px, py;
    } cases[] = {
        {0, 0, 0, 400}, {1000, 800, 500, 0}, {500, 400, 250, 200}, {3.9, 796.1, 1, 2}, {-200, 1000, -100, -100},
    };
    for (const auto& c : cases) {
        VARIANT x, y;
        VariantInit(&x);
        VariantInit(&y);
        ASSERT_EQ(map->FromMapPoint(NewPoint(c.x, c.y).get(), &x, &y), S_OK);
        EXPECT_EQ(x.vt, VT_I4);
        EXPECT_EQ(y.vt, VT_I4);
        EXPECT_EQ(x.lVal, c.px) << c.x;
        EXPECT_EQ(y.lVal, c.py) << c.y;

        ComPtr<IPoint> back;
        ASSERT_EQ(map->ToMapPoint(c.px, c.py, back.put()), S_OK);
        double bx = 0, by = 0;
        back->get_X(&bx);
        back->get_Y(&by);
        EXPECT_NEAR(bx, c.x, 2.0) << "within a pixel";
        EXPECT_NEAR(by, c.y, 2.0) << "within a pixel";
    }
    double d = 0;
    ASSERT_EQ(map->ToMapDistance(40, &d), S_OK);
    EXPECT_DOUBLE_EQ(d, 80);
}

// Far outside the view, and in a deep zoom on projected coordinates, device
// positions exceed 32 bits: they clamp to a defined far-off pixel instead
// of wrapping around onto the screen.
TEST(MapConversions, DeepZoomAndFarPointsClampInsteadOfWrapping) {
    ComPtr<ICMap> map = NewMap();
    map->put_MapUnit(static_cast<eMeasureUnit>(9001));
    ASSERT_EQ(map->putref_FullExtent(NewRectangle(500000, 5000010, 500010, 5000000).get()), S_OK);
    // A micrometre per pixel around a UTM northing of 5000 km.
    ASSERT_EQ(map->putref_Extent(NewRectangle(500005, 5000005.0004, 500005.0005, 5000005).get()), S_OK);
    double perPixel = 0;
    map->ToMapDistance(1, &perPixel);
    ASSERT_NEAR(perPixel, 1e-6, 1e-9);
    const CPointFloat64 c = Centre(Extent(map.get()));

    const struct {
        double x, y;
        int32_t px, py;  // 0 where only the direction matters
        const char* what;
    } cases[] = {
        {c.x, c.y, 250, 200, "the centre"},
        {c.x + 100e-6, c.y - 50e-6, 350, 250, "100 right, 50 down"},
        {0, 0, 0, 0, "the origin, 5e12 pixels away"},
        {1e300, -1e300, 0, 0, "beyond any integer"},
        {-1e300, 1e300, 0, 0, "beyond any integer"},
    };
    for (const auto& k : cases) {
        VARIANT x, y;
        VariantInit(&x);
        VariantInit(&y);
        ASSERT_EQ(map->FromMapPoint(NewPoint(k.x, k.y).get(), &x, &y), S_OK) << k.what;
        ASSERT_EQ(x.vt, VT_I4) << k.what;
        if (k.px || k.py) {
            EXPECT_NEAR(x.lVal, k.px, 1) << k.what;
            EXPECT_NEAR(y.lVal, k.py, 1) << k.what;
            continue;
        }
        // Far off on the side the point lies, never wrapped onto the screen.
        EXPECT_TRUE(k.x < c.x ? x.lVal < -1000000 : x.lVal > 1000000) << k.what << " x " << x.lVal;
        EXPECT_TRUE(k.y < c.y ? y.lVal > 1000000 : y.lVal < -1000000) << k.what << " y " << y.lVal;
    }
}

TEST(MapConversions, DistancesAndUnits) {
    ComPtr<ICMap> map = NewMap();
    double d = -1;
    ASSERT_EQ(map->MeasureDistance(NewPoint(1, 2).get(), NewPoint(4, 6).get(), &d), S_OK);
    EXPECT_DOUBLE_EQ(d, 5);

    // Statute miles on the WGS 84 ellipsoid: a degree of the equator is
    // 111319.49 m, the first degree of a meridian 110574.39 m.
    const struct {
        double x1, y1, x2, y2, miles;
    } geodesic[] = {
        {0, 0, 1, 0, 111319.49 * 0.0006214},
        {0, 0, 0, 1, 110574.39 * 0.0006214},
        {0, 0, 0, 0, 0},
    };
    for (const auto& g : geodesic) {
        ASSERT_EQ(map->ConvertDegrees(NewPoint(g.x1, g.y1).get(), NewPoint(g.x2, g.y2).get(), &d), S_OK);
        EXPECT_NEAR(d, g.miles, g.miles * 2e-4 + 1e-9);
    }

    // 1000 m over 500 pixels at 72 dpi; degrees are rounded.
    ASSERT_EQ(map->CalculateScale(1000, static_cast<eMeasureUnit>(9001), 500, &d), S_OK);
    EXPECT_NEAR(d, 2.0 * 72 / 0.0254, 1e-3);
    ASSERT_EQ(map->CalculateScale(1, static_cast<eMeasureUnit>(9102), 500, &d), S_OK);
    EXPECT_EQ(d, std::round(d));
    ASSERT_EQ(map->CalculateScale(0, static_cast<eMeasureUnit>(9001), 500, &d), S_OK);
    EXPECT_EQ(d, 0);

    ASSERT_EQ(map->ConvertDistance(1, static_cast<eMeasureUnit>(9001), static_cast<eMeasureUnit>(9002), &d), S_OK);
    EXPECT_NEAR(d, 1 / 0.3048, 1e-9);
    ASSERT_EQ(map->ConvertDistance(1, static_cast<eMeasureUnit>(9036), static_cast<eMeasureUnit>(9001), &d), S_OK);
    EXPECT_NEAR(d, 1000, 1e-9);
}

}  // namespace
}  // namespace korvel::test
