// A Map's coordinate system decides its unit, and changing it keeps the map
// scale; layers in other systems are drawn into the Map's, in the right
// place.
#include <gtest/gtest.h>

#include <korvel/korvel.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../object/MapTestSupport.h"
#include "geometry/coordsys/CoordSysTestSupport.h"
#include "platform/comrt/ComPtr.h"
#include "support/TestData.h"

namespace korvel {
namespace {

template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateUtil(&clsid, &object), 1);
    if (!object) return {};
    T* typed = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&typed)), S_OK);
    object->Release();
    return ComPtr<T>::Adopt(typed);
}

ComPtr<ICoordSystem> System(int code) {
    auto system = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
    EXPECT_EQ(system->put_Code(static_cast<eCoordSystemCode>(code)), S_OK);
    return system;
}

ComPtr<IRectangle> Rectangle(double left, double top, double right, double bottom) {
    auto r = Create<IRectangle>(CLSID_MyRectangle, IID_IRectangle);
    r->put_Left(left);
    r->put_Top(top);
    r->put_Right(right);
    r->put_Bottom(bottom);
    return r;
}

int UnitOf(ICMap* map) {
    eMeasureUnit unit{};
    EXPECT_EQ(map->get_MapUnit(&unit), S_OK);
    return static_cast<int>(unit);
}

double ScaleOf(ICMap* map) {
    double scale = 0;
    EXPECT_EQ(map->get_MapScale(&scale), S_OK);
    return scale;
}

double ExtentWidth(ICMap* map) {
    ComPtr<IRectangle> extent;
    EXPECT_EQ(map->get_Extent(extent.put()), S_OK);
    double width = 0;
    extent->get_Width(&width);
    return width;
}

TEST(MapCoordinateSystem, SystemDecidesTheUnitAndTheScaleIsKept) {
    auto map = Create<ICMap>(CLSID_Map, IID_ICMap);
    map->put_MapUnit(mcMeter);
    ASSERT_EQ(map->putref_FullExtent(Rectangle(0, 800, 1000, 0).get()), S_OK);
    const double scale = ScaleOf(map.get());
    ASSERT_GT(scale, 0);
    EXPECT_NEAR(ExtentWidth(map.get()), 1000, 1e-6);

    // California zone III in US survey feet.
    auto feet = System(2227);
    ASSERT_EQ(map->putref_CoordinateSystem(feet.get()), S_OK);
    ComPtr<ICoordSystem> held;
    ASSERT_EQ(map->get_CoordinateSystem(held.put()), S_OK);
    EXPECT_EQ(held.get(), feet.get()) << "the host's object, not a copy";
    EXPECT_EQ(UnitOf(map.get()), 9003);
    EXPECT_NEAR(ScaleOf(map.get()), scale, scale * 1e-9);
    // The same scale in feet shows as many feet as there were metres.
    EXPECT_NEAR(ExtentWidth(map.get()), 1000 / (1200.0 / 3937.0), 1e-3);

    // The system's unit wins over the one a host asks for.
    ASSERT_EQ(map->put_MapUnit(mcMeter), S_OK);
    EXPECT_EQ(UnitOf(map.get()), 9003);

    // Dropping the system changes nothing else: still feet until the host
    // says otherwise.
    ASSERT_EQ(map->putref_CoordinateSystem(nullptr), S_OK);
    held.reset();
    ASSERT_EQ(map->get_CoordinateSystem(held.put()), S_OK);
    EXPECT_FALSE(held);
    EXPECT_EQ(UnitOf(map.get()), 9003);
    ASSERT_EQ(map->put_MapUnit(mcMeter), S_OK);
    EXPECT_EQ(UnitOf(map.get()), 9001);

    // A geographic system measures in degrees.
    ASSERT_EQ(map->putref_CoordinateSystem(System(4326).get()), S_OK);
    EXPECT_EQ(UnitOf(map.get()), 9102);
}

std::string TestData(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    const std::filesystem::path path = std::filesystem::path(root ? root : "") / relative;
    return std::filesystem::exists(path) ? path.string() : std::string();
}

bool AddLayer(ICMap* map, const std::string& path) { return test::AddLayerByPath(map, FromUtf8(path)); }

void Fill(ICMap* map, int32_t index, OLE_COLOR colour) {
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map->get_Layer(test::I4(index), layer.put()), S_OK);
    ComPtr<ISymbol> symbol;
    layer->get_Symbol(symbol.put());
    symbol->put_FillColor(colour);
    symbol->put_LineColor(colour);
}

// The North Carolina counties (NAD27 projection file) over the world's
// countries (WGS 84 projection file) on a Map in Web Mercator. Where places
// must appear is worked out by cs2cs from PROJ's own EPSG definitions, not
// by this library. (In a conic or transverse system centred on North
// Carolina, Antarctica and Africa fold over the Atlantic, in GDAL's output
// as here.)
TEST(MapCoordinateSystem, CountiesInNad27OverCountriesInWgs84) {
    const std::string nc = TestData("r-cran-sf/nc.shp");
    const std::string world = TestData("python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    if (nc.empty() || world.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    if (!testsupport::HaveTool("cs2cs") || !testsupport::HaveTool("projinfo")) GTEST_SKIP() << "proj-bin missing";

    auto map = test::NewMap();
    map->put_Width(600);
    map->put_Height(300);
    map->put_BackColor(0xFFFFFF);
    map->put_SmoothingMode(static_cast<eSmoothingMode>(0));
    ASSERT_EQ(map->putref_CoordinateSystem(System(3785).get()), S_OK);
    ASSERT_TRUE(AddLayer(map.get(), world));
    ASSERT_TRUE(AddLayer(map.get(), nc));
    Fill(map.get(), 1, 0xC0C0C0);  // countries, grey
    Fill(map.get(), 0, 0x00FF00);  // counties, green
    ASSERT_EQ(map->putref_Extent(test::NewRectangle(-9450000, 4450000, -8350000, 3950000).get()), S_OK);

    struct Probe {
        CPointFloat64 lonLat;  // NAD27
        uint32_t colour;
        const char* where;
    };
    const Probe probes[] = {
        {{-78.6157498, 35.7928200}, 0x00FF00, "Wake county"},
        {{-81.4949582, 36.4211235}, 0x00FF00, "Ashe county"},
        {{-81.03, 34.00}, 0xC0C0C0, "South Carolina"},
        {{-79.00, 36.85}, 0xC0C0C0, "Virginia"},
        {{-76.50, 33.50}, 0xFFFFFF, "the Atlantic"},
    };
    std::vector<CPointFloat64> lonLats;
    for (const Probe& p : probes) lonLats.push_back(p.lonLat);
    const auto projected = testsupport::Cs2cs(testsupport::ProjinfoDefinition("EPSG:4267"),
                                              testsupport::ProjinfoDefinition("EPSG:3857"), lonLats);
    ASSERT_EQ(projected.size(), lonLats.size());

    test::HostBitmap bitmap(600, 300);
    ASSERT_TRUE(bitmap.Valid());
    ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    for (size_t i = 0; i < projected.size(); ++i) {
        VARIANT px, py;
        VariantInit(&px);
        VariantInit(&py);
        ASSERT_EQ(map->FromMapPoint(test::NewPoint(projected[i].x, projected[i].y).get(), &px, &py), S_OK);
        ASSERT_TRUE(px.lVal >= 0 && px.lVal < 600 && py.lVal >= 0 && py.lVal < 300) << probes[i].where;
        EXPECT_EQ(bitmap.At(px.lVal, py.lVal), probes[i].colour) << probes[i].where;
    }
}

// The extent of every vertex of a shapefile as GDAL projects it into an EPSG
// system: ogrinfo's extent of what ogr2ogr wrote. Empty when GDAL fails.
DRect GdalProjectedExtent(const std::string& shp, int code) {
    testsupport::TempFolder folder;
    const std::string out = (folder.Path() / "projected.shp").string();
    const std::string text = testsupport::RunTool("(ogr2ogr -t_srs EPSG:" + std::to_string(code) + " " +
                                                  testsupport::Quote(out) + " " + testsupport::Quote(shp) +
                                                  " && ogrinfo -so -al " + testsupport::Quote(out) + ")");
    DRect extent;
    const size_t at = text.find("Extent: (");
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &extent.xmin, &extent.ymin, &extent.xmax,
                    &extent.ymax) != 4)
        return DRect();
    return extent;
}

// A whole-world layer's full extent holds every country, also where the
// projected lon/lat box reaches furthest from inside, not on its outline
// (the far side of an azimuthal system's centre, the pole opposite a polar
// one).
TEST(MapCoordinateSystem, FullExtentHoldsEveryProjectedVertex) {
    const std::string world = TestData("python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    if (world.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    if (!testsupport::HaveTool("ogr2ogr") || !testsupport::HaveTool("ogrinfo")) GTEST_SKIP() << "gdal-bin missing";
    // Lambert azimuthal equal-area for Europe; Antarctic polar stereographic.
    for (const int code : {3035, 3031}) {
        SCOPED_TRACE(code);
        const DRect gdal = GdalProjectedExtent(world, code);
        ASSERT_FALSE(gdal.IsEmpty());
        auto map = test::NewMap();
        ASSERT_EQ(map->putref_CoordinateSystem(System(code).get()), S_OK);
        ASSERT_TRUE(AddLayer(map.get(), world));
        ComPtr<IRectangle> full;
        ASSERT_EQ(map->get_FullExtent(full.put()), S_OK);
        const DRect ours = test::ReadRect(full.get());
        EXPECT_LE(ours.xmin, gdal.xmin);
        EXPECT_LE(ours.ymin, gdal.ymin);
        EXPECT_GE(ours.xmax, gdal.xmax);
        EXPECT_GE(ours.ymax, gdal.ymax);
    }
}

// On an orthographic globe the far side cannot be shown: the countries
// reaching round the back (Russia, Antarctica, ...) are drawn with what
// lies in front, never with a fill swept out to where their hidden points
// would be.
TEST(MapCoordinateSystem, FarSideOfTheGlobeIsLeftOut) {
    const std::string world = TestData("python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    if (world.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    auto ortho = Create<ICoordSystem>(CLSID_CoordSystem, IID_ICoordSystem);
    BStr wkt = test::BStrOf(
        u"PROJCS[\"World_Orthographic\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        u"6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        u"PROJECTION[\"Orthographic\"],PARAMETER[\"Longitude_Of_Center\",0.0],PARAMETER[\"Latitude_Of_Center\",0.0],"
        u"UNIT[\"Meter\",1.0]]");
    VARIANT_BOOL set = VARIANT_FALSE;
    ASSERT_EQ(ortho->SetWKT(wkt.get(), &set), S_OK);
    ASSERT_EQ(set, VARIANT_TRUE);

    auto map = test::NewMap();
    map->put_Width(400);
    map->put_Height(400);
    map->put_BackColor(0xFFFFFF);
    map->put_SmoothingMode(static_cast<eSmoothingMode>(0));
    ASSERT_EQ(map->putref_CoordinateSystem(ortho.get()), S_OK);
    ASSERT_TRUE(AddLayer(map.get(), world));
    Fill(map.get(), 0, 0xC0C0C0);
    ASSERT_EQ(map->putref_Extent(test::NewRectangle(-6400000, 6400000, 6400000, -6400000).get()), S_OK);

    test::HostBitmap bitmap(400, 400);
    ASSERT_TRUE(bitmap.Valid());
    ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    // Longitude and latitude on the visible side, and the colour there.
    const struct {
        double lon, lat;
        uint32_t colour;
        const char* where;
    } probes[] = {
        {20, 0, 0xC0C0C0, "central Africa"},
        {-30, -30, 0xFFFFFF, "the South Atlantic"},
        {-30, 30, 0xFFFFFF, "the North Atlantic"},
        {65, 15, 0xFFFFFF, "the Arabian Sea"},
        {0, -50, 0xFFFFFF, "the Southern Ocean"},
        {80, -30, 0xFFFFFF, "the Indian Ocean"},
    };
    for (const auto& p : probes) {
        // Orthographic on the sphere of radius a is close enough at this
        // scale (one pixel is 32 km).
        const double a = 6378137.0, d = 0.017453292519943295;
        const double x = a * std::cos(p.lat * d) * std::sin(p.lon * d);
        const double y = a * std::sin(p.lat * d);
        VARIANT px, py;
        VariantInit(&px);
        VariantInit(&py);
        ASSERT_EQ(map->FromMapPoint(test::NewPoint(x, y).get(), &px, &py), S_OK);
        ASSERT_TRUE(px.lVal >= 0 && px.lVal < 400 && py.lVal >= 0 && py.lVal < 400) << p.where;
        EXPECT_EQ(bitmap.At(px.lVal, py.lVal), p.colour) << p.where;
    }
}

}  // namespace
}  // namespace korvel
