// Identify and Recordsets through a Map's own layers: the Map asks each
// layer's search, and the Recordset knows the layer it came from.
#include <gtest/gtest.h>
#include <korvel/korvel.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../object/MapTestSupport.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "geometry/objects/CPointObj.h"
#include "platform/comrt/BStr.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/VariantValue.h"
#include "support/TestData.h"

#include <unistd.h>

namespace korvel {
namespace {

// Gives each test a Map of its own with the North Carolina counties as its single layer, which is
// therefore layer 0. When the data is missing or the layer cannot be added, SetUp ends early.
class MapSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = testsupport::RealData("r-cran-sf/nc.shp");
        if (path.empty()) KORVEL_DATA_SKIP() << "nc.shp missing: run scripts/fetch-test-data";
        map_ = test::NewMap();
        ASSERT_TRUE(map_);
        // The filter test draws into a bitmap of the same 800 by 400, so a pixel from FromMapPoint
        // can be looked up there directly.
        map_->put_Width(800);
        map_->put_Height(400);
        Variant source(FromUtf8(path));
        VARIANT_BOOL added = VARIANT_FALSE;
        // AddLayer reports in two ways, through the HRESULT and through the flag, and both have to
        // agree before a test may use the layer.
        ASSERT_EQ(map_->AddLayer(source.get(), &added), S_OK);
        ASSERT_EQ(added, VARIANT_TRUE);
    }
    // Searches at a point given in the layer's longitude and latitude, with a tolerance of 0. The
    // call must return S_OK even when nothing is there, so a null Recordset is the sign of a miss.
    ComPtr<IRecordset> Identify(double x, double y) {
        ComPtr<IPoint> point;
        *point.put() = NewPointObject(CPointFloat64{x, y});
        ComPtr<IRecordset> r;
        EXPECT_EQ(map_->Identify(point.get(), 0, r.put()), S_OK);
        return r;
    }

    ComPtr<ICMap> map_;
};

TEST_F(MapSearchTest, IdentifyFindsTheCountyAroundAPoint) {
    struct Case {
        double x, y;
        const char16_t* county;
    };
    for (const Case& c : {Case{-78.64, 35.78, u"Wake"}, Case{-80.84, 35.23, u"Mecklenburg"},
                          Case{-82.55, 35.60, u"Buncombe"}}) {
        SCOPED_TRACE(ToUtf8(c.county));
        ComPtr<IRecordset> r = Identify(c.x, c.y);
        ASSERT_TRUE(r);
        Variant field(u"NAME");
        VARIANT name;
        VariantInit(&name);
        ASSERT_EQ(r->get_Value(field.get(), &name), S_OK);
        // Checked before bstrVal is read, since another type would leave no valid string pointer
        // there.
        ASSERT_EQ(name.vt, VT_BSTR);
        EXPECT_EQ(std::u16string(name.bstrVal), c.county);
        VariantClear(&name);
        ComPtr<ICLayer> layer;
        EXPECT_EQ(r->get_Layer(layer.put()), S_OK);
        EXPECT_TRUE(layer) << "the Recordset knows its layer";
    }
    EXPECT_FALSE(Identify(-70, 30)) << "nothing in the Atlantic";
}

TEST_F(MapSearchTest, ExportTakesTheLayersCodePage) {
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map_->get_Layer(test::I4(0), layer.put()), S_OK);
    ComPtr<IRecordset> all;
    ASSERT_EQ(layer->get_Recordset(all.put()), S_OK);
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("korvel-layer-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The ".cpg" and ".prj" files read below are found by this base name, so they change with it.
    BStr target(FromUtf8((dir / "nc.shp").string()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(all->Export(target.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(testsupport::ReadFile(dir / "nc.cpg"), "1252") << "nc's language driver 87 is code page 1252";
    const std::string sourcePrj = testsupport::ReadFile(testsupport::RealData("r-cran-sf/nc.prj"));
    // Without this check, a source file that could not be read might equal a missing copy, both as
    // empty text.
    ASSERT_FALSE(sourcePrj.empty());
    EXPECT_EQ(testsupport::ReadFile(dir / "nc.prj"), sourcePrj) << "the source's projection file goes along";
    std::filesystem::remove_all(dir);
}

// A layer in UTM exports with its system: GDAL reopens the copy in the same
// system as the source. A layer without a system leaves no stale ".prj".
TEST(LayerExport, WritesTheCoordinateSystem) {
    const std::string nc = testsupport::RealData("r-cran-sf/nc.shp");
    if (nc.empty()) KORVEL_DATA_SKIP() << "nc.shp missing: run scripts/fetch-test-data";
    // Both tools are needed: ogr2ogr makes the reprojected source and ogrinfo reads the systems
    // back.
    if (std::system("command -v ogr2ogr >/dev/null 2>&1 && command -v ogrinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal-bin missing";
    const auto dir = std::filesystem::temp_directory_path() / ("korvel-utm-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string utm = (dir / "utm.shp").string();
    // EPSG:32617 is WGS 84 / UTM zone 17N, the name looked for in the exported copy below. The
    // quotes keep paths with spaces in one piece.
    ASSERT_EQ(std::system(("ogr2ogr -t_srs EPSG:32617 '" + utm + "' '" + nc + "' >/dev/null 2>&1").c_str()), 0);
    // Only the ".shp", ".shx" and ".dbf" are copied. Leaving out the ".prj" is what makes this a
    // layer without a coordinate system.
    std::filesystem::copy_file(dir / "utm.shp", dir / "bare.shp");
    std::filesystem::copy_file(dir / "utm.shx", dir / "bare.shx");
    std::filesystem::copy_file(dir / "utm.dbf", dir / "bare.dbf");
    // A stale projection file under the target name must not describe the copy.
    testsupport::WriteFile(dir / "bare-out.prj", testsupport::ReadFile(dir / "utm.prj"));

    // Returns the part of ogrinfo's summary that describes the coordinate system, so that file
    // names and extents cannot make two equal systems look different. It is empty when the tool
    // cannot be started or prints no such heading.
    auto srsOf = [](const std::filesystem::path& shp) {
        std::string text;
        if (FILE* out = popen(("ogrinfo -ro -so -al '" + shp.string() + "' 2>/dev/null").c_str(), "r")) {
            char buffer[512];
            while (fgets(buffer, sizeof buffer, out)) text += buffer;
            pclose(out);
        }
        const size_t at = text.find("Layer SRS WKT:");
        const size_t end = text.find("Data axis to CRS axis mapping");
        // With the heading at 200 and the axis line at 900, 700 characters are taken. When the
        // axis line is missing, npos as the length takes the text to its end.
        return at == std::string::npos ? std::string() : text.substr(at, end == std::string::npos ? end : end - at);
    };
    for (const char* name : {"utm", "bare"}) {
        SCOPED_TRACE(name);
        auto map = test::NewMap();
        Variant source(FromUtf8((dir / (std::string(name) + ".shp")).string()));
        VARIANT_BOOL added = VARIANT_FALSE;
        ASSERT_EQ(map->AddLayer(source.get(), &added), S_OK);
        ASSERT_EQ(added, VARIANT_TRUE);
        ComPtr<ICLayer> layer;
        ASSERT_EQ(map->get_Layer(test::I4(0), layer.put()), S_OK);
        ComPtr<IRecordset> all;
        ASSERT_EQ(layer->get_Recordset(all.put()), S_OK);
        BStr target(FromUtf8((dir / (std::string(name) + "-out.shp")).string()));
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(all->Export(target.get(), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        const auto prj = dir / (std::string(name) + "-out.prj");
        // The ".prj" planted under this name before the loop has to be gone after the export, as
        // it would place the copy in a system its source never named.
        if (std::string(name) == "bare") {
            EXPECT_FALSE(std::filesystem::exists(prj));
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(prj));
        const std::string exported = srsOf(dir / "utm-out.shp");
        // Finding the zone's name also guards the comparison that follows, which two empty texts
        // would pass.
        EXPECT_NE(exported.find("UTM zone 17N"), std::string::npos) << exported;
        EXPECT_EQ(exported, srsOf(dir / "utm.shp"));
    }
    std::filesystem::remove_all(dir);
}

// Through IDispatch, as a script sets it: an Empty VARIANT or "" clears the
// filter, and the county the filter hid is drawn again.
TEST_F(MapSearchTest, EmptyFilterExpressionClearsTheFilter) {
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map_->get_Layer(test::I4(0), layer.put()), S_OK);
    ComPtr<ISymbol> symbol;
    layer->get_Symbol(symbol.put());
    // Fill and outline share one colour, so it does not matter which of them covers the tested
    // pixel. Green and the white background also read the same with red and blue swapped, so the
    // byte order of a pixel plays no part.
    symbol->put_FillColor(0x00FF00);
    symbol->put_LineColor(0x00FF00);
    map_->put_BackColor(0xFFFFFF);
    // Must come before FromMapPoint, because the pixel of a map point depends on the extent.
    // Neither extent nor size changes afterwards, so one conversion serves all the drawings.
    ASSERT_EQ(map_->putref_Extent(test::NewRectangle(-84.5, 37, -75.5, 33.5).get()), S_OK);
    // Ashe county: 1,091 births in 1974.
    VARIANT px, py;
    VariantInit(&px);
    VariantInit(&py);
    ASSERT_EQ(map_->FromMapPoint(test::NewPoint(-81.4949582, 36.4211235).get(), &px, &py), S_OK);
    // Draws the whole map into a new bitmap on each call, so a pixel left from an earlier drawing
    // cannot pass for the current state.
    auto colourAtAshe = [&]() {
        test::HostBitmap bitmap(800, 400);
        EXPECT_TRUE(bitmap.Valid());
        EXPECT_EQ(map_->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        return bitmap.At(px.lVal, py.lVal);
    };
    // The starting state has to be green; otherwise a white pixel later would not show that the
    // filter hid the county.
    ASSERT_EQ(colourAtAshe(), 0x00FF00u);

    test::ByName script(layer.get());
    VARIANT empty;
    VariantInit(&empty);
    const Variant blank(u"");
    // The copies in this list are shallow: the text still belongs to blank, which outlives the
    // loop, so nothing here is cleared by hand.
    for (const VARIANT& clearing : {empty, blank.get()}) {
        // Set again in each round, so that both ways of clearing start from an active filter.
        // Ashe's 1,091 births are not above 14000, so the county disappears.
        const Variant filter(u"BIR74 > 14000");
        ASSERT_EQ(script.Put(u"FilterExpression", filter.get()), S_OK);
        EXPECT_EQ(colourAtAshe(), 0xFFFFFFu) << "filtered out";
        ASSERT_EQ(script.Put(u"FilterExpression", clearing), S_OK);
        EXPECT_EQ(colourAtAshe(), 0x00FF00u) << "shown again";
        BSTR text = nullptr;
        ASSERT_EQ(layer->get_FilterExpression(&text), S_OK);
        // Attach takes over the BSTR from the getter and frees it.
        EXPECT_EQ(BStr::Attach(text).ToString(), u"");
    }
}

// A table written in UTF-8 with driver id 0 and no ".cpg", as current GIS
// software writes them, reads its accented names and exports them labelled
// UTF-8, so GDAL reads the copy's text as the source's.
TEST(LayerExport, Utf8TableWithoutCpgKeepsItsText) {
    const std::string world = testsupport::RealData("python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    if (world.empty()) KORVEL_DATA_SKIP() << "Natural Earth missing: run scripts/fetch-test-data";
    if (std::system("command -v ogr2ogr >/dev/null 2>&1 && command -v ogrinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gdal-bin missing";
    const auto dir = std::filesystem::temp_directory_path() / ("korvel-utf8-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "world.shp";
    ASSERT_EQ(std::system(("ogr2ogr -lco ENCODING=UTF-8 '" + source.string() + "' '" + world + "' >/dev/null 2>&1").c_str()),
              0);
    // The ENCODING option makes ogr2ogr write this file. Removing it leaves the reader without a
    // label, which is the case under test.
    std::filesystem::remove(dir / "world.cpg");

    auto map = test::NewMap();
    Variant path(FromUtf8(source.string()));
    VARIANT_BOOL added = VARIANT_FALSE;
    ASSERT_EQ(map->AddLayer(path.get(), &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    ComPtr<ICLayer> layer;
    ASSERT_EQ(map->get_Layer(test::I4(0), layer.put()), S_OK);
    ComPtr<IRecordset> all;
    ASSERT_EQ(layer->get_Recordset(all.put()), S_OK);
    bool found = false;
    // Ends at the last record or when get_EOF fails. There is no early exit, so the Recordset
    // stands at its end when Export is called, and the name expected in the copy requires Export
    // to write the records before that position too.
    for (VARIANT_BOOL eof = VARIANT_FALSE; all->get_EOF(&eof) == S_OK && !eof; all->MoveNext()) {
        Variant field(u"name");
        VARIANT name;
        VariantInit(&name);
        ASSERT_EQ(all->get_Value(field.get(), &name), S_OK);
        // The accented letter is the two bytes C3 B4 in the table. Read as UTF-8 they give the one
        // character U+00F4; read as code page 1252 they would give two, and the comparison would
        // fail.
        if (name.vt == VT_BSTR && std::u16string(name.bstrVal) == u"C\u00f4te d'Ivoire") found = true;
        VariantClear(&name);
    }
    EXPECT_TRUE(found) << "the UTF-8 name reads as one character per letter";

    BStr target(FromUtf8((dir / "copy.shp").string()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(all->Export(target.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(testsupport::ReadFile(dir / "copy.cpg"), "UTF-8");
    std::string names;
    // The pattern replaces the accented part with a wildcard, so the record is found however its
    // letters were written; the check below then judges the bytes.
    if (FILE* out = popen(("ogrinfo -ro -q -al '" + (dir / "copy.shp").string() + "' -where \"name LIKE 'C%Ivoire'\" "
                           "2>/dev/null | grep 'name (String)'")
                              .c_str(),
                          "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, out)) names += buffer;
        pclose(out);
    }
    EXPECT_NE(names.find("C\xC3\xB4te d'Ivoire"), std::string::npos) << names;
    std::filesystem::remove_all(dir);
}

// Objects made by class id start out empty: a Recordset without a source is already at its end,
// and Statistics count 0. The variables begin with other values, so the getters have to write
// them.
TEST(FactoryTest, RecordsetAndStatisticsComeFromTheFactory) {
    ComPtr<IRecordset> r = test::Create<IRecordset>(CLSID_Recordset, IID_IRecordset);
    ASSERT_TRUE(r);
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_EQ(r->get_EOF(&eof), S_OK);
    EXPECT_EQ(eof, VARIANT_TRUE);
    ComPtr<IStatistics> s = test::Create<IStatistics>(CLSID_Statistics, IID_IStatistics);
    ASSERT_TRUE(s);
    int32_t count = -1;
    EXPECT_EQ(s->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace korvel
