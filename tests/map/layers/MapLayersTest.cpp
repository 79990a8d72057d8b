// A Map with real shapefile layers: the layer list (add, find, move,
// remove, visibility by scale, FileError), the Layer's defaults, and
// pixels of rendered maps at places known from the data.
#include "../object/MapTestSupport.h"

#include "map/ILayer.h"
#include "support/TestData.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvel::test {
namespace {

// Gives UTF-16 because the Map takes its paths as BSTR; SetUp turns it back to UTF-8 for the file
// system.
std::u16string TestData(const char* relative) {
    const char* root = std::getenv("KORVEL_TEST_DATA");
    return FromUtf8(std::string(root ? root : "") + "/" + relative);
}

// SetUp looks for this file alone. Tests that use the other two find out through ASSERT_TRUE on
// Add.
const char* kNc = "r-cran-sf/nc.shp";
const char* kCities = "python3-geopandas/naturalearth_cities/naturalearth_cities.shp";
const char* kCountries = "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp";

// GoogleTest builds a new fixture for each test, so each starts with its own Map and no layers.
// The helpers go through the map member, so a test may replace it halfway and keep using them.
class MapLayers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ToUtf8(TestData(kNc))))
            KORVEL_DATA_SKIP() << "no test data; run scripts/fetch-test-data";
    }

    // Success comes from the out parameter: AddLayerEx returns S_OK for a file it could not open
    // as well. The VARIANT only borrows the string, which path frees, so it must not be cleared
    // here.
    bool Add(const char* relative, bool setInitExtent = true) {
        BStr path = BStrOf(TestData(relative));
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = path.get();
        VARIANT_BOOL added = VARIANT_FALSE;
        EXPECT_EQ(map->AddLayerEx(source, setInitExtent ? VARIANT_TRUE : VARIANT_FALSE, &added), S_OK);
        return added == VARIANT_TRUE;
    }
    // Index 0 is the layer added last, which is drawn on top; earlier layers move to higher
    // indexes.
    ComPtr<ICLayer> LayerAt(int32_t index) {
        ComPtr<ICLayer> layer;
        EXPECT_EQ(map->get_Layer(I4(index), layer.put()), S_OK);
        return layer;
    }
    std::u16string NameOf(ICLayer* layer) {
        BSTR name = nullptr;
        layer->get_Name(&name);
        std::u16string text(name ? name : u"", SysStringLen(name));
        SysFreeString(name);
        return text;
    }
    // Joins the names in list order with nothing between them, so layers renamed to single letters
    // read as one word, such as "QRP".
    std::u16string Names() {
        int32_t count = 0;
        map->get_LayerCount(&count);
        std::u16string names;
        for (int32_t i = 0; i < count; ++i) names += NameOf(LayerAt(i).get());
        return names;
    }
    void Rename(int32_t index, const char16_t* name) {
        BStr text{std::u16string_view(name)};
        LayerAt(index)->put_Name(text.get());
    }
    // The device pixel of a map point.
    POINT Pixel(double x, double y) {
        VARIANT px, py;
        VariantInit(&px);
        VariantInit(&py);
        // The result depends on the Map's size and view at the time of the call, so ask for pixels
        // after both are set, and again if either changes.
        EXPECT_EQ(map->FromMapPoint(NewPoint(x, y).get(), &px, &py), S_OK);
        return POINT{px.lVal, py.lVal};
    }

    ComPtr<ICMap> map = NewMap();
};

TEST_F(MapLayers, AddingAShapefileZoomsToItsExtent) {
    ASSERT_TRUE(Add(kNc));
    int32_t count = 0;
    map->get_LayerCount(&count);
    EXPECT_EQ(count, 1);
    ComPtr<ICLayer> layer = LayerAt(0);
    EXPECT_EQ(NameOf(layer.get()), u"nc");
    ComPtr<IRectangle> extent;
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    // ogrinfo: Extent: (-84.323853, 33.881992) - (-75.456978, 36.589649)
    const DRect e = ReadRect(extent.get());
    // ogrinfo prints six decimals, hence the tolerance of 1e-6.
    EXPECT_NEAR(e.xmin, -84.323853, 1e-6);
    EXPECT_NEAR(e.ymin, 33.881992, 1e-6);
    EXPECT_NEAR(e.xmax, -75.456978, 1e-6);
    EXPECT_NEAR(e.ymax, 36.589649, 1e-6);
    const DRect view = Extent(map.get());
    // Containing is all that can be asked: the view has the Map's proportions, not the layer's,
    // and is larger in at least one direction when the two differ.
    EXPECT_TRUE(view.ContainsRect(e));
    eLayerType type{};
    layer->get_LayerType(&type);
    EXPECT_EQ(type, mcPolygonLayer);
    eLabelStyle style{};
    layer->get_LabelStyle(&style);
    EXPECT_EQ(style, 2);  // polygon centre
    int32_t sourceType = 0;
    layer->get_DataSourceType(&sourceType);
    EXPECT_EQ(sourceType, 1);

    // A second layer keeps the view.
    map->ZoomIn(NewPoint(-79, 35).get());
    const DRect zoomed = Extent(map.get());
    ASSERT_TRUE(Add(kCities));
    const DRect after = Extent(map.get());
    // The left and top edges are compared because a zoom to the cities, which are spread over the
    // world, would move both far away.
    EXPECT_NEAR(after.xmin, zoomed.xmin, 1e-9);
    EXPECT_NEAR(after.ymax, zoomed.ymax, 1e-9);
}

TEST_F(MapLayers, WhenTheFirstLayerSetsTheView) {
    // ogrinfo's extent, rounded inwards.
    const DRect nc(-84.3238, 36.5896, -75.4570, 33.8820);
    // Without the initial extent the first layer still shows whole: there
    // was no view to keep.
    ASSERT_TRUE(Add(kNc, false));
    // Rectangles here are given as left, top, right, bottom. With the corners rounded inwards,
    // -84.3238 for -84.323853, the check also holds for a view that fits the layer exactly.
    EXPECT_TRUE(Extent(map.get()).ContainsRect(nc));

    // A view the host set before any layer was added gives way to the
    // first layer; once layers were added, it is kept.
    map = NewMap();
    // At 1:1000 the view is far smaller than the state, so it can contain the layer afterwards
    // only if the add replaced it.
    map->put_MapScale(1000);
    ASSERT_TRUE(Add(kNc));
    EXPECT_TRUE(Extent(map.get()).ContainsRect(nc));
    // Emptying the list does not make the next layer a first one again: the Map still counts as
    // having had layers, and the view zoomed to below survives the add.
    map->RemoveAllLayers();
    map->ZoomIn(NewPoint(-79, 35).get());
    const DRect kept = Extent(map.get());
    ASSERT_TRUE(Add(kNc));
    const DRect after = Extent(map.get());
    EXPECT_NEAR(after.xmin, kept.xmin, 1e-9);
    EXPECT_NEAR(after.xmax, kept.xmax, 1e-9);
    // Shows that the view kept is really a part of the layer; otherwise equal edges would not tell
    // keeping from zooming to the whole again.
    EXPECT_FALSE(after.ContainsRect(nc));
}

TEST_F(MapLayers, FileErrorTellsWhyAnAddFailedOnce) {
    BStr missing(std::u16string_view(u"/nonexistent/roads.shp"));
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = missing.get();
    // Starts as true, and the count below as -1, so that the checks fail if the call leaves them
    // unwritten.
    VARIANT_BOOL added = VARIANT_TRUE;
    // A file that cannot be opened is no COM error: the call returns S_OK and reports the failure
    // through added and FileError.
    ASSERT_EQ(map->AddLayer(source, &added), S_OK);
    EXPECT_EQ(added, VARIANT_FALSE);
    int32_t count = -1;
    map->get_LayerCount(&count);
    EXPECT_EQ(count, 0);
    BSTR first = nullptr, second = nullptr;
    ASSERT_EQ(map->get_FileError(&first), S_OK);
    ASSERT_EQ(map->get_FileError(&second), S_OK);
    EXPECT_NE(std::u16string(first, SysStringLen(first)).find(u"roads"), std::u16string::npos);
    // The first read took the message and cleared it.
    EXPECT_EQ(SysStringLen(second), 0u);
    SysFreeString(first);
    SysFreeString(second);
    EXPECT_EQ(map->get_FileError(nullptr), E_INVALIDARG);

    // Anything that is neither a path nor a source object is refused, and
    // FileError says what the argument should have been.
    VARIANT empty;
    VariantInit(&empty);
    VARIANT point;
    VariantInit(&point);
    point.vt = VT_DISPATCH;
    // Keeps the point alive while the VARIANT holds its bare pointer. The VARIANT owns no
    // reference, so it is never cleared.
    ComPtr<IPoint> notASource = NewPoint(1, 2);
    point.pdispVal = notASource.get();
    // A number, an empty VARIANT and an object that is no data source. Each add has to set the
    // message anew, since the read at the end of the turn before cleared it.
    for (const VARIANT& kind : {R8(1.0), empty, point}) {
        VARIANT_BOOL refused = VARIANT_TRUE;
        EXPECT_EQ(map->AddLayer(kind, &refused), S_OK);
        EXPECT_EQ(refused, VARIANT_FALSE);
        BSTR why = nullptr;
        map->get_FileError(&why);
        EXPECT_NE(std::u16string(why, SysStringLen(why)).find(u"must be a file path"), std::u16string::npos)
            << "vt " << kind.vt;
        SysFreeString(why);
    }
    map->get_LayerCount(&count);
    EXPECT_EQ(count, 0);
    // A null result pointer gives E_POINTER, unlike the null in get_FileError above, which gives
    // E_INVALIDARG.
    EXPECT_EQ(map->AddLayer(source, nullptr), E_POINTER);
}

TEST_F(MapLayers, MoveRemoveAndFindLayers) {
    // The same file may be added several times. All three layers are then called "nc", so they are
    // renamed to tell them apart.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Add(kNc));
    Rename(0, u"P");
    Rename(1, u"Q");
    Rename(2, u"R");
    struct Move {
        int32_t from, to;
        const char16_t* after;
        HRESULT hr;
    };
    // Each move starts from the order the one before left. The target is the index the layer has
    // afterwards: from PQR, moving 0 to 2 takes P out, leaves QR and puts P at index 2, giving
    // QRP. A target equal to the count, 3, is refused and changes nothing.
    const Move moves[] = {
        {0, 2, u"QRP", S_OK}, {2, 0, u"PQR", S_OK}, {2, 0, u"RPQ", S_OK}, {1, 1, u"RPQ", S_OK},
        {0, 3, u"RPQ", E_INVALIDARG}, {-1, 0, u"RPQ", E_INVALIDARG},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(map->MoveLayer(m.from, m.to), m.hr) << m.from << "->" << m.to;
        EXPECT_EQ(Names(), m.after) << m.from << "->" << m.to;
    }

    // By name: trimmed, without regard to case.
    ComPtr<ICLayer> found;
    BStr spaced{std::u16string_view(u"  q \t")};
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = spaced.get();
    ASSERT_EQ(map->get_Layer(name, found.put()), S_OK);
    EXPECT_EQ(NameOf(found.get()), u"Q");
    BStr unknown{std::u16string_view(u"nothing")};
    name.bstrVal = unknown.get();
    ComPtr<ICLayer> none;
    // A name that no layer has gets an error code of its own; an argument of the wrong type or an
    // index out of range gives E_INVALIDARG.
    EXPECT_EQ(map->get_Layer(name, none.put()), static_cast<HRESULT>(0x80040000 + 521));
    EXPECT_EQ(map->get_Layer(R8(1.0), none.put()), E_INVALIDARG);
    EXPECT_EQ(map->get_Layer(I4(3), none.put()), E_INVALIDARG);

    EXPECT_EQ(map->RemoveLayer(3), E_INVALIDARG);
    // The order is RPQ after the moves, so index 1 is P.
    EXPECT_EQ(map->RemoveLayer(1), S_OK);
    EXPECT_EQ(Names(), u"RQ");
    EXPECT_EQ(map->RemoveAllLayers(), S_OK);
    EXPECT_EQ(Names(), u"");
}

TEST_F(MapLayers, RemoveLayerByIDRemovesTheLayerNamed) {
    ASSERT_TRUE(Add(kNc));
    ASSERT_TRUE(Add(kNc));
    Rename(0, u"upper");
    Rename(1, u"lower");
    // Give the upper layer the lower one's ID, as layers over in-memory
    // sources all share ID 1.
    ComPtr<ICLayer> lower = LayerAt(1);
    // The ID is reached through ILayer, the interface behind the public Layer.
    ComPtr<ILayer> lowerInner = lower.query<ILayer>(IID_ILayer);
    ComPtr<ILayer> upperInner = LayerAt(0).query<ILayer>(IID_ILayer);
    ASSERT_TRUE(lowerInner && upperInner);
    int id = 0;
    lowerInner->GetID(&id);
    upperInner->SetID(id);
    // With equal IDs, a search by ID from the top would meet the upper layer first. That "upper"
    // remains shows that the object passed in decides.
    EXPECT_EQ(map->RemoveLayerByID(lower.get()), S_OK);
    EXPECT_EQ(Names(), u"upper");
    // A Layer not in the list changes nothing; a bare one is refused.
    EXPECT_EQ(map->RemoveLayerByID(lower.get()), S_OK);
    EXPECT_EQ(Names(), u"upper");
    // A Layer created directly was never filled by an add. It is refused, while the layer just
    // removed, which was filled, gives S_OK.
    ComPtr<ICLayer> bare = Create<ICLayer>(CLSID_Layer, IID_ICLayer);
    EXPECT_EQ(map->RemoveLayerByID(bare.get()), E_INVALIDARG);
    EXPECT_EQ(map->RemoveLayerByID(nullptr), E_INVALIDARG);
}

TEST_F(MapLayers, VisibilityByScale) {
    ASSERT_TRUE(Add(kNc));
    ComPtr<ICLayer> layer = LayerAt(0);
    // Read after the add, because the first layer sets the view and with it the scale.
    const double scale = Scale(map.get());
    ASSERT_GT(scale, 0);
    struct Case {
        double minScale, maxScale;
        bool visible;
    };
    // Limits are set around the current scale. At 1:1000, a MinScale of 2000 or a MaxScale of 500
    // hides the layer, while a MinScale of 500 or a MaxScale of 2000 leaves it visible. Both -1
    // and 0 stand for no limit.
    const Case cases[] = {
        {-1, -1, true}, {scale * 2, -1, false}, {scale / 2, -1, true}, {-1, scale / 2, false},
        {-1, scale * 2, true}, {0, 0, true},
    };
    for (const Case& c : cases) {
        layer->put_MinScale(c.minScale);
        layer->put_MaxScale(c.maxScale);
        VARIANT_BOOL visible = VARIANT_FALSE;
        ASSERT_EQ(map->IsLayerVisible(I4(0), &visible), S_OK);
        EXPECT_EQ(visible == VARIANT_TRUE, c.visible) << c.minScale << " " << c.maxScale;
    }
    // The limits are lifted first, so that Visible alone can be what hides the layer.
    layer->put_MinScale(-1);
    layer->put_MaxScale(-1);
    layer->put_Visible(VARIANT_FALSE);
    VARIANT_BOOL visible = VARIANT_TRUE;
    map->IsLayerVisible(I4(0), &visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    EXPECT_EQ(map->IsLayerVisible(I4(5), &visible), E_INVALIDARG);
}

TEST_F(MapLayers, LayerDefaultsAndSettings) {
    ASSERT_TRUE(Add(kCities));
    ComPtr<ICLayer> points = LayerAt(0);
    ComPtr<ISymbol> symbol;
    points->get_Symbol(symbol.put());
    int32_t size = 0;
    OLE_COLOR fill = 0;
    symbol->get_Size(&size);
    symbol->get_FillColor(&fill);
    EXPECT_EQ(size, 10);
    // An OLE_COLOR has red in its lowest byte, so 255 is pure red.
    EXPECT_EQ(fill, 255u);

    points->put_Opacity(0.5);
    // Values outside 0 to 1 are ignored without an error, so 0.5 is still there afterwards.
    for (double refused : {1.5, -0.1}) EXPECT_EQ(points->put_Opacity(refused), S_OK);
    double opacity = 0;
    points->get_Opacity(&opacity);
    EXPECT_EQ(opacity, 0.5);
    points->put_DrawLabelsImmediately(5);
    VARIANT_BOOL immediately = 0;
    points->get_DrawLabelsImmediately(&immediately);
    // The value is kept as given and not turned into VARIANT_TRUE, which is -1.
    EXPECT_EQ(immediately, 5);

    // A Tag given by reference keeps the value, not the caller's storage.
    VARIANT target = I4(42);
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &target;
    ASSERT_EQ(points->put_Tag(reference), S_OK);
    // Changes the caller's variable after the call; a Tag that had kept the reference would now
    // read 7. The type checked below is plain VT_I4 for the same reason.
    target.lVal = 7;
    VARIANT tag;
    VariantInit(&tag);
    points->get_Tag(&tag);
    EXPECT_EQ(tag.vt, VT_I4);
    EXPECT_EQ(tag.lVal, 42);

    EXPECT_EQ(points->putref_Symbol(nullptr), E_POINTER);
    EXPECT_EQ(points->putref_LabelFont(nullptr), E_POINTER);
    EXPECT_EQ(points->putref_Renderer(nullptr), E_POINTER);
    ComPtr<ICoordSystem> first, second;
    points->get_CoordinateSystem(first.put());
    points->get_CoordinateSystem(second.put());
    EXPECT_TRUE(first);
    // Both reads give the same object, so a change made through one is seen through the other.
    EXPECT_EQ(first.get(), second.get());

    ComPtr<ICLayer> bare = Create<ICLayer>(CLSID_Layer, IID_ICLayer);
    BSTR name = nullptr;
    VARIANT_BOOL visible = 0;
    // A bare Layer fails when asked for its name or visibility but accepts an opacity.
    EXPECT_EQ(bare->get_Name(&name), E_FAIL);
    EXPECT_EQ(bare->get_Visible(&visible), E_FAIL);
    EXPECT_EQ(bare->put_Opacity(0.25), S_OK);
}

class RenderedMap : public MapLayers {
protected:
    // Renders into a host bitmap of the Map's size.
    void Render(HostBitmap& bitmap) {
        // A failed ASSERT returns from this helper only; the calling test goes on and still makes
        // its pixel checks.
        ASSERT_TRUE(bitmap.Valid());
        ASSERT_EQ(map->DrawMapHdc(bitmap.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    }
};

TEST_F(RenderedMap, CountyFillsByValueAndBackgroundOutside) {
    // Points well inside a county must have the plain fill colour in either smoothing mode, since
    // only edges are blended.
    for (int mode : {0, 1}) {
        map = NewMap();
        map->put_Width(600);
        map->put_Height(300);
        map->put_BackColor(0xFFFFFF);
        map->put_SmoothingMode(static_cast<eSmoothingMode>(mode));
        ASSERT_TRUE(Add(kNc));
        ComPtr<ICLayer> layer = LayerAt(0);
        ComPtr<ISymbol> symbol;
        layer->get_Symbol(symbol.put());
        symbol->put_FillColor(0x00FF00);  // green
        ComPtr<IFeatureRenderer> renderer;
        layer->get_Renderer(renderer.put());
        BStr field{std::u16string_view(u"NAME")};
        renderer->put_Field(field.get());
        ComPtr<IFeature> wake;
        // Hands back the new class of the renderer, whose value and symbol are then filled in.
        // Records with another NAME fall to the default symbol, the layer's green one.
        renderer->Add(wake.put());
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(u"Wake");
        wake->put_Value(value);
        // The string allocated here still belongs to the test after put_Value, so it is freed
        // here.
        VariantClear(&value);
        ComPtr<ISymbol> wakeSymbol;
        wake->get_Symbol(wakeSymbol.put());
        // Colours set on symbols have red in the low byte, while those read from the bitmap have
        // it in the high byte: 0x0000FF here is 0xFF0000 in the checks.
        wakeSymbol->put_FillColor(0x0000FF);  // red

        HostBitmap bitmap(600, 300);
        Render(bitmap);
        // Points on the counties' surfaces (ogr2ogr ST_PointOnSurface).
        const POINT inWake = Pixel(-78.6157498, 35.7928200);
        const POINT inAshe = Pixel(-81.4949582, 36.4211235);
        // Inside the layer's extent, and so in the view, but outside its counties.
        const POINT atSea = Pixel(-76.0, 34.0);
        EXPECT_EQ(bitmap.At(inWake.x, inWake.y), 0xFF0000u) << "mode " << mode;
        EXPECT_EQ(bitmap.At(inAshe.x, inAshe.y), 0x00FF00u) << "mode " << mode;
        EXPECT_EQ(bitmap.At(atSea.x, atSea.y), 0xFFFFFFu) << "mode " << mode;

        // Without the default symbol only Wake is drawn.
        layer->put_UseDefaultSymbol(VARIANT_FALSE);
        // Draws over the first picture in the same bitmap. Ashe turns white only because drawing
        // also repaints the background.
        Render(bitmap);
        EXPECT_EQ(bitmap.At(inWake.x, inWake.y), 0xFF0000u);
        EXPECT_EQ(bitmap.At(inAshe.x, inAshe.y), 0xFFFFFFu);
    }
}

TEST_F(RenderedMap, CityMarkersOverCountries) {
    map->put_Width(800);
    map->put_Height(400);
    map->put_BackColor(0xFFFFFF);
    ASSERT_TRUE(Add(kCountries));
    ASSERT_TRUE(Add(kCities));
    // The countries were added first, so the cities now have index 0 and lie above them.
    ComPtr<ICLayer> countries = LayerAt(1);
    ComPtr<ISymbol> land;
    countries->get_Symbol(land.put());
    land->put_FillColor(0xC0C0C0);
    // The outline gets the fill's colour, so a border running through a tested pixel cannot change
    // the result.
    land->put_LineColor(0xC0C0C0);
    HostBitmap bitmap(800, 400);
    Render(bitmap);
    // ogrinfo: Nairobi POINT (36.814711 -1.2814009): the default marker is
    // a red circle of 10 pixels.
    const POINT nairobi = Pixel(36.814711, -1.2814009);
    EXPECT_EQ(bitmap.At(nairobi.x, nairobi.y), 0xFF0000u);
    // Inland Africa away from any city: the country fill.
    const POINT chad = Pixel(18.0, 15.0);
    EXPECT_EQ(bitmap.At(chad.x, chad.y), 0xC0C0C0u);
    // The South Pacific: background.
    const POINT ocean = Pixel(-130.0, -40.0);
    EXPECT_EQ(bitmap.At(ocean.x, ocean.y), 0xFFFFFFu);

    // The city layer hidden: the marker goes.
    LayerAt(0)->put_Visible(VARIANT_FALSE);
    Render(bitmap);
    // The view has not changed since nairobi was worked out, so the same pixel now shows the
    // country that the marker covered.
    EXPECT_EQ(bitmap.At(nairobi.x, nairobi.y), 0xC0C0C0u);
}

TEST_F(RenderedMap, CountriesCutAtTheViewKeepTheSeaEmpty) {
    // Zoomed in on North Carolina, every country crosses the view's edge
    // and is clipped.
    map->put_Width(600);
    map->put_Height(300);
    map->put_BackColor(0xFFFFFF);
    ASSERT_TRUE(Add(kCountries));
    ComPtr<ISymbol> land;
    LayerAt(0)->get_Symbol(land.put());
    land->put_FillColor(0xC0C0C0);
    land->put_LineColor(0xC0C0C0);
    // Sets the view before any call of Pixel, which has to work with this extent.
    ASSERT_EQ(map->putref_Extent(NewRectangle(-85, 37.5, -74, 33).get()), S_OK);
    HostBitmap bitmap(600, 300);
    Render(bitmap);
    // Off the coast but within the view. A clipped outline closed the wrong way round the edge
    // would fill this pixel, while the two land points show that clipping did not lose the
    // country.
    const POINT sea = Pixel(-75.0, 34.0);
    const POINT land1 = Pixel(-78.6, 35.8);
    const POINT land2 = Pixel(-83.0, 34.5);
    EXPECT_EQ(bitmap.At(sea.x, sea.y), 0xFFFFFFu);
    EXPECT_EQ(bitmap.At(land1.x, land1.y), 0xC0C0C0u);
    EXPECT_EQ(bitmap.At(land2.x, land2.y), 0xC0C0C0u);
}

TEST_F(RenderedMap, DisposeLeavesAUsableMap) {
    ASSERT_TRUE(Add(kNc));
    EXPECT_EQ(map->Dispose(), S_OK);
    int32_t count = -1;
    map->get_LayerCount(&count);
    EXPECT_EQ(count, 0);
    // Starts at 1 so that the 0 is seen to come from the call.
    intptr_t hdc = 1;
    map->get_MapHdc(&hdc);
    EXPECT_EQ(hdc, 0);
    ASSERT_TRUE(Add(kNc));
    HostBitmap bitmap(500, 400);
    // Drawing has to succeed again after Dispose; which pixels come out is not checked here.
    Render(bitmap);
}

}  // namespace
}  // namespace korvel::test
