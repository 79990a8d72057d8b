// Charts drawn by a Map over its layers: the Layer's ChartRenderer, sector
// colours where the angles put them, bars on a baseline, in both smoothing
// modes, and the charts of real county and country layers.
#include "../object/MapTestSupport.h"

#include "support/ErrorText.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

#include <shapefil.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvel::test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;

// Points with the double fields A, B and C.
std::u16string WritePoints(const std::filesystem::path& folder,
                           const std::vector<std::array<double, 5>>& rows /* x, y, A, B, C */) {
    const std::string base = (folder / "charts").string();
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(base.c_str());
    for (const char* name : {"A", "B", "C"}) DBFAddField(dbf, name, FTDouble, 12, 3);
    for (size_t i = 0; i < rows.size(); ++i) {
        double x = rows[i][0], y = rows[i][1];
        SHPObject* o = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        for (int f = 0; f < 3; ++f) DBFWriteDoubleAttribute(dbf, static_cast<int>(i), f, rows[i][2 + f]);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return FromUtf8(base + ".shp");
}

ComPtr<ICLayer> AddFile(ICMap* map, const std::u16string& path) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(path.c_str());
    VARIANT_BOOL added = VARIANT_FALSE;
    EXPECT_EQ(map->AddLayer(v, &added), S_OK);
    VariantClear(&v);
    EXPECT_EQ(added, VARIANT_TRUE) << ToUtf8(path);
    ComPtr<ICLayer> layer;
    if (added) map->get_Layer(I4(0), layer.put());
    return layer;
}

ComPtr<ICChartRenderer> ChartsOf(ICLayer* layer, std::initializer_list<std::pair<const char16_t*, uint32_t>> items) {
    ComPtr<ICChartRenderer> charts;
    EXPECT_EQ(layer->get_ChartRenderer(charts.put()), S_OK);
    if (!charts) return charts;
    for (const auto& [field, colour] : items) EXPECT_EQ(charts->AddItem(BStr(field).get(), colour), S_OK);
    return charts;
}

// 100 x 100 pixels over (0, 0)-(100, 100): map (x, y) is pixel (x, 100 - y).
ComPtr<ICMap> SquareMap(eSmoothingMode smoothing) {
    ComPtr<ICMap> map = NewMap();
    map->put_Width(100);
    map->put_Height(100);
    map->put_BackColor(kWhite);
    map->put_SmoothingMode(smoothing);
    return map;
}

TEST(MapCharts, TheLayerKeepsOneChartRenderer) {
    testsupport::TempFolder folder;
    ComPtr<ICMap> map = SquareMap(mcNone);
    ComPtr<ICLayer> layer = AddFile(map.get(), WritePoints(folder.Path(), {{50, 50, 1, 1, 2}}));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->get_ChartRenderer(nullptr), E_INVALIDARG);
    ComPtr<ICChartRenderer> first, second;
    ASSERT_EQ(layer->get_ChartRenderer(first.put()), S_OK);
    ASSERT_EQ(layer->get_ChartRenderer(second.put()), S_OK);
    EXPECT_EQ(first.get(), second.get());
}

TEST(MapCharts, PieSectorsAndBarsLandWhereTheirValuesPutThem) {
    testsupport::TempFolder folder;
    const std::u16string path = WritePoints(folder.Path(), {{50, 50, 1, 1, 2}});
    for (eSmoothingMode smoothing : {mcNone, mcAntialias}) {
        SCOPED_TRACE(smoothing == mcNone ? "aliased" : "antialiased");
        ComPtr<ICMap> map = SquareMap(smoothing);
        ComPtr<ICLayer> layer = AddFile(map.get(), path);
        ASSERT_TRUE(layer);
        ASSERT_EQ(map->putref_Extent(NewRectangle(0, 100, 100, 0).get()), S_OK);
        ComPtr<ICChartRenderer> charts = ChartsOf(layer.get(), {{u"A", kRed}, {u"b", kGreen}, {u"C", kBlue}});
        ASSERT_TRUE(charts);
        charts->put_OutlineWidth(0);

        // A 30-pixel pie about (50, 50) starting at twelve o'clock: A the
        // upper right quarter, B the lower right, C the left half.
        HostBitmap pie(100, 100);
        ASSERT_EQ(map->DrawMapHdc(pie.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        EXPECT_EQ(pie.At(57, 43), ToRgb(kRed));
        EXPECT_EQ(pie.At(57, 57), ToRgb(kGreen));
        EXPECT_EQ(pie.At(42, 45), ToRgb(kBlue));
        EXPECT_EQ(pie.At(42, 55), ToRgb(kBlue));
        EXPECT_EQ(pie.At(50, 30), kWhite) << "outside the pie";

        // Bars of 1, 1 and 2 in 30 x 30: heights 7, 7 and 15 on one
        // baseline at 50 + 8.
        charts->put_ChartType(mcBar);
        HostBitmap bars(100, 100);
        ASSERT_EQ(map->DrawMapHdc(bars.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        EXPECT_EQ(bars.At(39, 55), ToRgb(kRed));
        EXPECT_EQ(bars.At(49, 55), ToRgb(kGreen));
        EXPECT_EQ(bars.At(59, 45), ToRgb(kBlue));
        EXPECT_EQ(bars.At(39, 47), kWhite) << "above the short bar";
        EXPECT_EQ(bars.At(50, 62), kWhite) << "below the baseline";
    }
}

// Text is black; the charts are pure colours.
bool IsDark(uint32_t rgb) { return (rgb >> 16) < 0x40 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40; }

// One square polygon (10, 10)-(90, 90) with A = 1 and the label text
// "Label text".
std::u16string WriteSquare(const std::filesystem::path& folder) {
    const std::string base = (folder / "square").string();
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(base.c_str());
    DBFAddField(dbf, "A", FTDouble, 12, 3);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    double x[] = {10, 10, 90, 90, 10}, y[] = {10, 90, 90, 10, 10};
    SHPObject* o = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
    SHPWriteObject(shp, -1, o);
    SHPDestroyObject(o);
    DBFWriteDoubleAttribute(dbf, 0, 0, 1);
    DBFWriteStringAttribute(dbf, 0, 1, "Label text");
    SHPClose(shp);
    DBFClose(dbf);
    return FromUtf8(base + ".shp");
}

TEST(MapCharts, APolygonsLabelKeepsClearOfItsChart) {
    testsupport::TempFolder folder;
    ComPtr<ICMap> map = SquareMap(mcNone);
    ComPtr<ICLayer> layer = AddFile(map.get(), WriteSquare(folder.Path()));
    ASSERT_TRUE(layer);
    ASSERT_EQ(map->putref_Extent(NewRectangle(0, 100, 100, 0).get()), S_OK);
    layer->put_LabelField(BStr(u"NAME").get());
    layer->put_ShowLabels(VARIANT_TRUE);
    ComPtr<ICFont> font;
    layer->get_LabelFont(font.put());
    font->put_Color(0);
    ComPtr<ICChartRenderer> charts = ChartsOf(layer.get(), {{u"A", kRed}});
    charts->put_OutlineWidth(0);

    HostBitmap host(100, 100);
    ASSERT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    int textInside = 0, textAnywhere = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool dark = IsDark(host.At(x, y));
            textAnywhere += dark;
            textInside += dark && x > 35 && x < 65 && y > 35 && y < 65;
        }
    EXPECT_GT(textAnywhere, 10) << "the label is drawn";
    EXPECT_EQ(textInside, 0) << "but not over the chart";
}

// Point labels are placed before any layer is drawn; the chart at the
// point is still in their way, as a marker of the chart's size is.
TEST(MapCharts, APointsLabelKeepsClearOfItsChart) {
    testsupport::TempFolder folder;
    for (int opacity : {1, 0}) {
        SCOPED_TRACE(opacity ? "drawn" : "transparent layer");
        ComPtr<ICMap> map = SquareMap(mcNone);
        ComPtr<ICLayer> layer = AddFile(map.get(), WritePoints(folder.Path(), {{50, 50, 1, 1, 2}}));
        ASSERT_TRUE(layer);
        ASSERT_EQ(map->putref_Extent(NewRectangle(0, 100, 100, 0).get()), S_OK);
        layer->put_LabelField(BStr(u"A").get());
        layer->put_ShowLabels(VARIANT_TRUE);
        layer->put_Opacity(opacity);
        ComPtr<ICFont> font;
        layer->get_LabelFont(font.put());
        font->put_Color(0);
        ComPtr<ICChartRenderer> charts = ChartsOf(layer.get(), {{u"A", kRed}, {u"B", kGreen}, {u"C", kBlue}});
        charts->put_OutlineWidth(0);

        HostBitmap host(100, 100);
        ASSERT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
        int textInside = 0, textAnywhere = 0, chart = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const uint32_t c = host.At(x, y);
                const bool dark = IsDark(c);
                textAnywhere += dark;
                textInside += dark && x > 36 && x < 64 && y > 36 && y < 64;
                chart += c == ToRgb(kBlue);
            }
        EXPECT_GT(textAnywhere, 5) << "the label is drawn";
        EXPECT_EQ(textInside, 0) << "but not over the chart";
        EXPECT_EQ(chart > 0, opacity == 1) << "charts of the label pass are not drawn";
    }
}

std::string TestData() {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return root ? root : "";
}

// Counts the pixels of each colour in the image's bytes.
int CountColour(ICMap* map, uint32_t rgb) {
    HostBitmap host(400, 200);
    EXPECT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) n += host.At(x, y) == rgb;
    return n;
}

TEST(MapCharts, CountiesWithBirthPiesAndCountriesWithBars) {
    const std::string root = TestData();
    if (root.empty()) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA is not set";
    ComPtr<ICMap> map = NewMap();
    map->put_Width(400);
    map->put_Height(200);
    map->put_BackColor(kWhite);
    ComPtr<ICLayer> counties = AddFile(map.get(), FromUtf8(root + "/r-cran-sf/nc.shp"));
    ASSERT_TRUE(counties);
    ComPtr<ICChartRenderer> pies =
        ChartsOf(counties.get(), {{u"BIR74", kRed}, {u"SID74", kGreen}, {u"NWBIR74", kBlue}});
    pies->put_MinPieSize(6);
    pies->put_MaxPieSize(24);
    // Every one of the 100 counties has births, and most non-white births.
    EXPECT_GT(CountColour(map.get(), ToRgb(kRed)), 100 * 6);
    EXPECT_GT(CountColour(map.get(), ToRgb(kBlue)), 50);
    int32_t smallest = 0;
    pies->get_MinPieSize(&smallest);
    EXPECT_EQ(smallest, 6);

    ComPtr<ICMap> world = NewMap();
    world->put_Width(400);
    world->put_Height(200);
    world->put_BackColor(kWhite);
    ComPtr<ICLayer> countries =
        AddFile(world.get(), FromUtf8(root + "/python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp"));
    ASSERT_TRUE(countries);
    ComPtr<ICChartRenderer> bars = ChartsOf(countries.get(), {{u"pop_est", kGreen}});
    bars->put_ChartType(mcBar);
    bars->put_BarWidth(4);
    bars->put_BarHeight(40);
    // China and India stand 40 and about 39 pixels tall; most countries
    // are a sliver.
    const int green = CountColour(world.get(), ToRgb(kGreen));
    EXPECT_GT(green, 2 * 2 * 35);
    EXPECT_LT(green, 177 * 2 * 40 / 4);
}

// The Layer's renderer refuses an item for a field the layer lacks and
// says which; an item whose field is gone by drawing time (renamed, or a
// relate removed) is skipped as an item of a text field is, and the other
// items of every county still draw.
TEST(MapCharts, AMissingFieldIsRefusedAndOtherwiseSkippedLikeATextField) {
    const std::string root = TestData();
    if (root.empty()) KORVEL_DATA_SKIP() << "KORVEL_TEST_DATA is not set";
    auto countiesWithPies = [&](const char16_t* second) {
        ComPtr<ICMap> map = NewMap();
        map->put_Width(400);
        map->put_Height(200);
        map->put_BackColor(kWhite);
        ComPtr<ICLayer> counties = AddFile(map.get(), FromUtf8(root + "/r-cran-sf/nc.shp"));
        ComPtr<ICChartRenderer> pies = ChartsOf(counties.get(), {{u"BIR74", kRed}, {u"NAME", kGreen}});
        pies->put_Field(1, BStr(second).get());
        return map;
    };
    const int withTextField = CountColour(countiesWithPies(u"NAME").get(), ToRgb(kRed));
    EXPECT_GT(withTextField, 100 * 6 * 6) << "every county's pie, red all round";
    EXPECT_EQ(CountColour(countiesWithPies(u"NO_SUCH_FIELD").get(), ToRgb(kRed)), withTextField);

    ComPtr<ICMap> map = NewMap();
    ComPtr<ICLayer> counties = AddFile(map.get(), FromUtf8(root + "/r-cran-sf/nc.shp"));
    ComPtr<ICChartRenderer> charts;
    ASSERT_EQ(counties->get_ChartRenderer(charts.put()), S_OK);
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(charts->AddItem(BStr(u"NO_SUCH_FIELD").get(), kRed), E_INVALIDARG);
    EXPECT_EQ(testsupport::ErrorText(), u"The layer has no field named \"NO_SUCH_FIELD\".");
    for (const char16_t* field : {u"bir74", u"FeatureID", u"NAME"}) EXPECT_EQ(charts->AddItem(BStr(field).get(), kRed), S_OK);
    int32_t count = 0;
    charts->get_Count(&count);
    EXPECT_EQ(count, 3) << "the refused item was not added";

    // A renderer that outlives its layer no longer knows its fields.
    counties = nullptr;
    map = nullptr;
    EXPECT_EQ(charts->AddItem(BStr(u"NO_SUCH_FIELD").get(), kRed), S_OK);
}

}  // namespace
}  // namespace korvel::test
