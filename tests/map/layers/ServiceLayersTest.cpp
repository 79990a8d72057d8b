// WmsLayer and CTileLayer objects: their settings, and their place in a
// Map's layer list, where they report an extent and draw nothing.
#include "../object/MapTestSupport.h"

#include "map/ILayer.h"

#include <korvel/readers.h>

namespace korvel::test {
namespace {

// The VARIANT borrows the pointer without an AddRef, so it must not be passed to VariantClear,
// which would release a reference that was never taken. The caller's ComPtr has to keep the object
// alive during the call.
VARIANT Dispatch(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// Takes over the BSTR and frees it, so the caller must not read or free it afterwards. Null and
// empty both come out as an empty string; a test that has to tell them apart checks the pointer
// first.
std::u16string Text(BSTR text) {
    std::u16string out(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return out;
}

// The layer is read back at index 0, which suits the callers here because their map is new and
// empty. If the map refuses the object the result is null, so callers assert it before use.
ComPtr<ICLayer> AddService(ICMap* map, IDispatch* object) {
    VARIANT_BOOL added = VARIANT_FALSE;
    EXPECT_EQ(map->AddLayer(Dispatch(object), &added), S_OK);
    EXPECT_EQ(added, VARIANT_TRUE);
    ComPtr<ICLayer> layer;
    if (added) map->get_Layer(I4(0), layer.put());
    return layer;
}

TEST(WmsLayer, DefaultsThroughDispatch) {
    ComPtr<IWmsLayer> wms = Create<IWmsLayer>(CLSID_WmsLayer, IID_IWmsLayer);
    ASSERT_TRUE(wms);
    ByName call(wms.get());
    EXPECT_EQ(call.GetNumber(u"ImageFormat"), 3);
    EXPECT_EQ(call.GetNumber(u"Transparent"), 0);
    EXPECT_EQ(call.GetNumber(u"LayerCount"), 0);
    OLE_COLOR back = 0;
    ASSERT_EQ(wms->get_BackColor(&back), S_OK);
    // OLE_COLOR is unsigned; the cast turns 0xFFFFFFFF into the -1 that is expected.
    EXPECT_EQ(static_cast<int32_t>(back), -1);
    struct TextCase {
        const char16_t* name;
        const char16_t* value;
    };
    for (const TextCase& c : {TextCase{u"Version", u"1.1.1"}, TextCase{u"ServiceUrl", u""},
                              TextCase{u"ExceptionFormat", u"application/vnd.ogc.se_inimage"}}) {
        VARIANT v;
        ASSERT_EQ(call.Call(c.name, DISPATCH_PROPERTYGET, {}, &v), S_OK);
        // The type is asserted first because bstrVal is only meaningful for VT_BSTR. Text then
        // frees the string, so no VariantClear follows.
        ASSERT_EQ(v.vt, VT_BSTR);
        EXPECT_EQ(Text(v.bstrVal), c.value) << ToUtf8(c.name);
    }
    ComPtr<IRectangle> extent;
    EXPECT_EQ(wms->get_Extent(extent.put()), S_OK);
    EXPECT_FALSE(extent) << "no extent until the host gives one";
}

TEST(WmsLayer, SubLayersAndTexts) {
    ComPtr<IWmsLayer> wms = Create<IWmsLayer>(CLSID_WmsLayer, IID_IWmsLayer);
    // Refused without leaving an entry behind: "roads", added next, is found at index 0.
    EXPECT_EQ(wms->AddLayer(nullptr, BStr(u"x").get()), E_INVALIDARG);
    ASSERT_EQ(wms->AddLayer(BStr(u"roads").get(), nullptr), S_OK);
    BSTR text = nullptr;
    ASSERT_EQ(wms->get_LayerStyle(0, &text), S_OK);
    // This has to come before Text, which frees the string and would make a null look like an
    // empty one.
    EXPECT_NE(text, nullptr) << "a null style is kept as an empty text";
    EXPECT_EQ(Text(text), u"");
    ASSERT_EQ(wms->get_LayerName(0, &text), S_OK);
    EXPECT_EQ(Text(text), u"roads");
    // With one sublayer only index 0 is valid, so 1 and -1 probe just past both ends.
    EXPECT_EQ(wms->get_LayerName(1, &text), E_INVALIDARG);
    EXPECT_EQ(wms->get_LayerStyle(-1, &text), E_INVALIDARG);
    ASSERT_EQ(wms->ClearLayers(), S_OK);
    // Starting at -1 shows that the getter really wrote the 0.
    int32_t count = -1;
    wms->get_LayerCount(&count);
    EXPECT_EQ(count, 0);

    wms->put_ServiceUrl(BStr(u"http://example.org/wms").get());
    EXPECT_EQ(wms->put_ServiceUrl(nullptr), S_OK);
    wms->get_ServiceUrl(&text);
    EXPECT_EQ(Text(text), u"http://example.org/wms") << "a null URL is ignored";
    // Version has not been set in this test, so reading the default back shows that null left it
    // alone. ExceptionFormat below takes null differently.
    EXPECT_EQ(wms->put_Version(nullptr), S_OK);
    wms->get_Version(&text);
    EXPECT_EQ(Text(text), u"1.1.1");
    EXPECT_EQ(wms->put_ExceptionFormat(nullptr), S_OK);
    wms->get_ExceptionFormat(&text);
    EXPECT_EQ(Text(text), u"") << "a null exception format empties it";
}

TEST(WmsLayer, AMapWithOnlyAWmsLayerDrawsItsBackground) {
    ComPtr<IWmsLayer> wms = Create<IWmsLayer>(CLSID_WmsLayer, IID_IWmsLayer);
    // The arguments run left, top, right, bottom: x from 10 to 50 and y from 20 to 60.
    ComPtr<IRectangle> extent = NewRectangle(10, 60, 50, 20);
    ASSERT_EQ(wms->putref_Extent(extent.get()), S_OK);
    EXPECT_EQ(wms->putref_Extent(nullptr), S_OK);
    ComPtr<IRectangle> kept;
    wms->get_Extent(kept.put());
    EXPECT_EQ(kept.get(), extent.get()) << "the host's object itself, not a copy";

    ComPtr<ICMap> map = NewMap();
    map->put_Width(40);
    map->put_Height(40);
    map->put_BackColor(0x336699);
    ComPtr<ICLayer> layer = AddService(map.get(), wms.get());
    ASSERT_TRUE(layer);

    eLayerType type = mcPointLayer;
    EXPECT_EQ(layer->get_LayerType(&type), S_OK);
    EXPECT_EQ(type, 3);
    int32_t sourceType = 0;
    EXPECT_EQ(layer->get_DataSourceType(&sourceType), S_OK);
    EXPECT_EQ(sourceType, 7);
    BSTR name = nullptr;
    layer->get_Name(&name);
    EXPECT_EQ(Text(name), u"");
    // COM only guarantees pointer identity for IUnknown, so both sides are compared through that
    // interface.
    ComPtr<IUnknown> source, own;
    ASSERT_EQ(layer->get_LayerSource(source.put()), S_OK);
    wms->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(own.put()));
    EXPECT_EQ(source.get(), own.get());

    const DRect full = Extent(map.get());
    EXPECT_EQ(full.xmin <= 10 && full.xmax >= 50 && full.ymin <= 20 && full.ymax >= 60, true)
        << "the view fits the service's extent";
    // A later change of the host's rectangle moves the layer's extent.
    ComPtr<ILayer> inner;
    ASSERT_EQ(layer->QueryInterface(IID_ILayer, reinterpret_cast<void**>(inner.put())), S_OK);
    // Only the host's rectangle changes, with no second putref_Extent. The right side goes from 50
    // to 90 and must show up through the layer, which therefore cannot work from a copy.
    extent->put_Right(90);
    DRect read;
    ASSERT_EQ(inner->GetExtent(&read), 1);
    EXPECT_EQ(read, DRect(10, 60, 90, 20));

    HostBitmap host(40, 40);
    ASSERT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    // Steps of 13 visit 0, 13, 26 and 39, so the samples include the outermost pixels on all four
    // sides. The back colour has red in its low byte while the bitmap reads as 0xRRGGBB, hence
    // ToRgb.
    for (int y = 0; y < 40; y += 13)
        for (int x = 0; x < 40; x += 13) EXPECT_EQ(host.At(x, y), ToRgb(0x336699)) << x << ", " << y;
    EXPECT_FALSE(ImageBytes(map.get()).empty());
}

// A host walks every layer of a Map alike: on a service layer the vector
// members answer nothing, and nothing fails hard.
TEST(WmsLayer, VectorMembersOnAServiceLayerAnswerNothing) {
    ComPtr<IWmsLayer> wms = Create<IWmsLayer>(CLSID_WmsLayer, IID_IWmsLayer);
    ComPtr<ICMap> map = NewMap();
    map->put_Width(50);
    map->put_Height(50);
    ComPtr<ICLayer> layer = AddService(map.get(), wms.get());
    ASSERT_TRUE(layer);
    ComPtr<IRectangle> extent;
    EXPECT_EQ(layer->get_Extent(extent.put()), S_OK);
    ComPtr<IRecordset> found;
    layer->SearchExpression(BStr(u"1 = 1").get(), found.put());
    EXPECT_FALSE(found);
    // Starts true and is then set to true on the layer, so a false result can only come from the
    // getter itself.
    VARIANT_BOOL labels = VARIANT_TRUE;
    layer->put_ShowLabels(VARIANT_TRUE);
    layer->get_ShowLabels(&labels);
    EXPECT_FALSE(labels);
    ComPtr<IRecordset> identified;
    map->Identify(NewPoint(25, 25).get(), 5, identified.put());
    ComPtr<ICChartRenderer> charts;
    ASSERT_EQ(layer->get_ChartRenderer(charts.put()), S_OK);
    charts->AddItem(BStr(u"A").get(), 0xFF);
    EXPECT_FALSE(ImageBytes(map.get()).empty()) << "a chart renderer on a service layer has nothing to draw";
    EXPECT_EQ(map->RemoveLayer(0), S_OK);
    int32_t count = -1;
    wms->get_LayerCount(&count);
    EXPECT_EQ(count, 0) << "the object outlives its Layer";
}

// A table reader that only counts its releases.
class CountedTable final : public ITableReader {
public:
    // The counter belongs to the test, so it can still be read after the reader has deleted
    // itself.
    explicit CountedTable(int* released) : released_(released) {}
    int32_t GetXColumn() override { return -1; }
    int32_t GetYColumn() override { return -1; }
    int32_t GetGeometryColumn() override { return -1; }
    int32_t GetStorageKind() override { return 0; }
    int32_t GetColumnCount() override { return 0; }
    bool GetColumnName(int32_t, char16_t*, int32_t) override { return false; }
    int32_t GetColumnWidth(int32_t) override { return 0; }
    int32_t GetColumnDecimals(int32_t) override { return 0; }
    int32_t GetColumnType(int32_t) override { return 0; }
    int32_t GetRowCount() override { return 0; }
    bool GetValue(int32_t, int32_t, VARIANT*) override { return false; }
    bool SetValue(int32_t, int32_t, const VARIANT*) override { return false; }
    bool Update() override { return false; }
    bool Delete(int32_t) override { return false; }
    int32_t FindRow(int32_t, const VARIANT*) override { return -1; }
    // Deletes the object, so it must come from new and be released once; nothing may touch it
    // afterwards. The count goes up first because released_ is a member.
    void Release() override {
        ++*released_;
        delete this;
    }

private:
    int* released_;
};

// A relate a service layer refuses still releases the host's reader: the
// library takes it in every case.
TEST(WmsLayer, ARefusedRelateReleasesTheHostsReaderOnce) {
    ComPtr<IWmsLayer> wms = Create<IWmsLayer>(CLSID_WmsLayer, IID_IWmsLayer);
    ComPtr<ICMap> map = NewMap();
    ComPtr<ICLayer> layer = AddService(map.get(), wms.get());
    ASSERT_TRUE(layer);
    int released = 0;
    VARIANT_BOOL related = VARIANT_TRUE;
    // The reader crosses as a plain integer, which the compiler cannot adjust to a base class, so
    // ITableReader must stay the first base of CountedTable. The refusal arrives through related,
    // not through the HRESULT.
    EXPECT_EQ(layer->AddRelateDT(BStr(u"a").get(), reinterpret_cast<intptr_t>(new CountedTable(&released)),
                                 BStr(u"b").get(), &related),
              S_OK);
    EXPECT_EQ(related, VARIANT_FALSE);
    // Map and layer are still alive here, so the release happened during the call and not at
    // teardown.
    EXPECT_EQ(released, 1);
}

TEST(CTileLayer, ExtentsAndCacheName) {
    ComPtr<ICTileLayer> tiles = Create<ICTileLayer>(CLSID_CTileLayer, IID_ICTileLayer);
    ASSERT_TRUE(tiles);
    ComPtr<ILayer> inner;
    ASSERT_EQ(tiles->QueryInterface(IID_ILayer, reinterpret_cast<void**>(inner.put())), S_OK);
    EXPECT_EQ(inner->GetDataSourceType(), 8);
    EXPECT_EQ(inner->GetShapeKind(), 7);
    DRect extent;
    struct Case {
        const char* reason;
        DRect set;
        int answers;
    };
    EXPECT_EQ(inner->GetExtent(&extent), 0) << "never set";
    // DRect takes xmin, ymax, xmax, ymin, so "inside out" has xmin 5 above xmax 1 and ymin 3 above
    // ymax 0. The setter accepts all three; GetExtent is what answers 0 for the unusable ones. The
    // valid box must stay last, since the null check after the loop expects it to be still in
    // place.
    for (const Case& c : {Case{"four zeros", DRect(0, 0, 0, 0), 0}, Case{"inside out", DRect(5, 0, 1, 3), 0},
                          Case{"a box", DRect(-10, 50, 20, 40), 1}}) {
        SCOPED_TRACE(c.reason);
        ASSERT_EQ(tiles->putref_NativeExtent(NewRectangle(c.set.xmin, c.set.ymax, c.set.xmax, c.set.ymin).get()), S_OK);
        EXPECT_EQ(inner->GetExtent(&extent), c.answers);
        if (c.answers) {
            EXPECT_EQ(extent, c.set);
        }
    }
    EXPECT_EQ(tiles->putref_NativeExtent(nullptr), S_OK);
    EXPECT_EQ(inner->GetExtent(&extent), 1) << "Nothing keeps the extent";

    // A non-null dummy proves that the getter writes null for an unset name. It is no real string
    // and must never reach Text.
    BSTR id = reinterpret_cast<BSTR>(0x1);
    ASSERT_EQ(tiles->get_TileCacheID(&id), S_OK);
    EXPECT_EQ(id, nullptr);
    tiles->put_TileCacheID(BStr(u"osm").get());
    tiles->get_TileCacheID(&id);
    EXPECT_EQ(Text(id), u"osm");
    tiles->put_TileCacheID(nullptr);
    tiles->get_TileCacheID(&id);
    // Compared as a pointer because null clears the name to null, not to an empty text, and Text
    // would hide the difference.
    EXPECT_EQ(id, nullptr);

    ComPtr<ICMap> map = NewMap();
    map->put_Width(20);
    map->put_Height(20);
    ComPtr<ICLayer> layer = AddService(map.get(), tiles.get());
    ASSERT_TRUE(layer);
    int32_t sourceType = 0;
    layer->get_DataSourceType(&sourceType);
    EXPECT_EQ(sourceType, 8);
    EXPECT_FALSE(ImageBytes(map.get()).empty());
}

}  // namespace
}  // namespace korvel::test
