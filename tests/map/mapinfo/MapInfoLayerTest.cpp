// MapInfo tables as Map layers: a TAB copy of a shapefile is added by its
// path and draws where its shapefile twin draws.
#include "../object/MapTestSupport.h"

#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/MapInfoFixtures.h"
#include "datasources/support/OgrOracle.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace korvel::test {
namespace {

using testsupport::TempFolder;

ComPtr<ICLayer> Top(ICMap* map) {
    ComPtr<ICLayer> layer;
    EXPECT_EQ(map->get_Layer(I4(0), layer.put()), S_OK);
    return layer;
}

// One layer alone on a white Map over `view`, filled and outlined in grey.
void Draw(const std::u16string& path, const DRect& view, HostBitmap& bitmap, int mode) {
    auto map = NewMap();
    map->put_Width(600);
    map->put_Height(300);
    map->put_BackColor(0xFFFFFF);
    map->put_SmoothingMode(static_cast<eSmoothingMode>(mode));
    ASSERT_TRUE(AddLayerByPath(map.get(), path));
    ComPtr<ISymbol> symbol;
    Top(map.get())->get_Symbol(symbol.put());
    symbol->put_FillColor(0x808080);
    symbol->put_LineColor(0x202020);
    ASSERT_EQ(map->putref_Extent(NewRectangle(view.xmin, view.ymax, view.xmax, view.ymin).get()), S_OK);
    ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
}

TEST(MapInfoLayer, TableDrawsWhereItsShapefileTwinDraws) {
    const struct {
        const char* source;
        std::vector<std::string> options;
        DRect view;
    } cases[] = {
        {"r-cran-sf/nc.shp", {"-unsetFieldWidth"}, DRect(-84.5, 37, -75, 33.5)},
        {"python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp", {"-unsetFieldWidth"}, DRect(-20, 60, 50, 25)},
        {"python3-geopandas/naturalearth_cities/naturalearth_cities.shp", {}, DRect(-20, 60, 50, 25)},
        {"r-cran-sf/storms_xyz.shp", {"-dim", "XY"}, DRect(-100, 50, -20, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string original = testsupport::RealData(c.source);
        if (original.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
        TempFolder temp;
        const std::string table = (temp.Path() / "layer.tab").string();
        ASSERT_TRUE(testsupport::Ogr2Ogr(original, table, c.options));
        for (int mode : {0, 1}) {
            HostBitmap shp(600, 300), tab(600, 300);
            Draw(FromUtf8(original), c.view, shp, mode);
            Draw(FromUtf8(table), c.view, tab, mode);
            // MapInfo stores coordinates on a fixed grid: a few edge pixels
            // may fall on the other side, and antialiased edges, drawn from
            // exact positions, may shade a step or two apart.
            const int tolerance = mode == 0 ? 0 : 24;
            const auto differ = [&](uint32_t a, uint32_t b) {
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
                        tolerance)
                        return true;
                return false;
            };
            int differing = 0, drawn = 0;
            for (int y = 0; y < 300; ++y) {
                for (int x = 0; x < 600; ++x) {
                    differing += differ(shp.At(x, y), tab.At(x, y));
                    drawn += shp.At(x, y) != 0xFFFFFF;
                }
            }
            EXPECT_GT(drawn, 500) << "the case should draw something";
            EXPECT_LT(differing, drawn / 50 + 20) << "mode " << mode;
        }
    }
}

TEST(MapInfoLayer, AddedByPathWithItsKindExtentAndName) {
    const std::string original = testsupport::RealData("r-cran-sf/nc.shp");
    if (original.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    TempFolder temp;
    const std::string table = (temp.Path() / "Counties.TAB").string();
    ASSERT_TRUE(testsupport::Ogr2Ogr(original, table, {"-unsetFieldWidth"}));
    auto map = NewMap();
    ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(table)));
    ComPtr<ICLayer> layer = Top(map.get());
    BSTR name = nullptr;
    layer->get_Name(&name);
    EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"Counties");
    SysFreeString(name);
    eLayerType type{};
    layer->get_LayerType(&type);
    EXPECT_EQ(type, mcPolygonLayer);
    int32_t sourceType = 0;
    layer->get_DataSourceType(&sourceType);
    EXPECT_EQ(sourceType, 4);
    ComPtr<IRectangle> extent;
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    // GDAL wrote the table as "Counties.tab"; the Map found it by the name
    // it was given, whatever the letter case.
    const testsupport::MiReading gdal((temp.Path() / "Counties.tab").string());
    ASSERT_TRUE(gdal.opened);
    const DRect e = ReadRect(extent.get());
    EXPECT_EQ(e, DRect(gdal.extent[0], gdal.extent[3], gdal.extent[2], gdal.extent[1]));

    // A file that is neither a shapefile nor a table is refused, with the
    // shapefile opener's reason.
    temp.Write("notes.txt", "nothing to see");
    EXPECT_FALSE(AddLayerByPath(map.get(), temp.Wide("notes.txt")));
    BSTR error = nullptr;
    map->get_FileError(&error);
    EXPECT_NE(SysStringLen(error), 0u);
    SysFreeString(error);
    int32_t count = 0;
    map->get_LayerCount(&count);
    EXPECT_EQ(count, 1);
}

// A table layer searches, exports and labels like a shapefile layer.
TEST(MapInfoLayer, SearchesExportsAndLabels) {
    const std::string original = testsupport::RealData("r-cran-sf/nc.shp");
    if (original.empty()) KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    TempFolder temp;
    const std::string table = (temp.Path() / "nc.tab").string();
    ASSERT_TRUE(testsupport::Ogr2Ogr(original, table, {"-unsetFieldWidth"}));
    auto map = NewMap();
    map->put_Width(600);
    map->put_Height(300);
    map->put_BackColor(0xFFFFFF);
    ASSERT_TRUE(AddLayerByPath(map.get(), FromUtf8(table)));
    ComPtr<ICLayer> layer = Top(map.get());

    // GDAL's answer to the same question.
    int expected = 0;
    const testsupport::MiReading gdal(table);
    size_t births = 0;
    while (births < gdal.fields.size() && gdal.fields[births].name != "BIR74") ++births;
    ASSERT_LT(births, gdal.fields.size());
    for (const auto& f : gdal.features) expected += f.real[births] > 3000;
    ASSERT_GT(expected, 0);

    BStr expression = BStrOf(u"BIR74 > 3000");
    ComPtr<IRecordset> found;
    ASSERT_EQ(layer->SearchExpression(expression.get(), found.put()), S_OK);
    int32_t count = 0;
    found->get_RecordCount(&count);
    EXPECT_EQ(count, expected);

    BStr target = BStrOf(temp.Wide("big.shp"));
    VARIANT_BOOL exported = VARIANT_FALSE;
    ASSERT_EQ(found->Export(target.get(), &exported), S_OK);
    ASSERT_EQ(exported, VARIANT_TRUE);
    const testsupport::OgrLayer written = testsupport::ReadWithOgr((temp.Path() / "big.shp").string());
    EXPECT_EQ(written.count, expected);

    // The county names are drawn as on the shapefile twin. Ink is any pixel
    // at least half dark in every channel: the outlines are light grey, and
    // smoothed glyphs need not reach pure black anywhere, whatever face
    // fontconfig resolves and however its stems meet the pixel grid.
    auto labelInk = [](const std::u16string& path) {
        auto labelled = NewMap();
        labelled->put_Width(600);
        labelled->put_Height(300);
        labelled->put_BackColor(0xFFFFFF);
        EXPECT_TRUE(AddLayerByPath(labelled.get(), path));
        ComPtr<ICLayer> top = Top(labelled.get());
        ComPtr<ISymbol> symbol;
        top->get_Symbol(symbol.put());
        symbol->put_FillColor(0xFFFFFF);
        symbol->put_LineColor(0xC0C0C0);
        BStr field = BStrOf(u"NAME");
        top->put_LabelField(field.get());
        top->put_ShowLabels(VARIANT_TRUE);
        HostBitmap bitmap(600, 300);
        EXPECT_EQ(labelled->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        int n = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 600; ++x) {
                const uint32_t c = bitmap.At(x, y);
                n += (c >> 16 & 0xFF) <= 0x80 && (c >> 8 & 0xFF) <= 0x80 && (c & 0xFF) <= 0x80;
            }
        return n;
    };
    const int twin = labelInk(FromUtf8(original));
    const int ours = labelInk(FromUtf8(table));
    EXPECT_GT(twin, 500);
    EXPECT_NEAR(ours, twin, twin / 10 + 5);
}

}  // namespace
}  // namespace korvel::test
