// The DynamicPoints and DynamicLayer objects as a host uses them: made by
// CreateUtil, called through the vtable and by name, added to Maps, drawn,
// searched and exported (read back by GDAL).
#include "../object/MapTestSupport.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/memory/LayerDataSource.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "datasources/support/DataSourceTestSupport.h"
#include "datasources/support/OgrOracle.h"
#include "drawing/IDrawer.h"
#include "drawing/text/ITrueFontOut.h"
#include "map/IRenderer.h"
#include "support/TempFolder.h"
#include "support/RecordsetIds.h"

#include <cmath>
#include <set>

namespace korvel::test {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// A COLORREF holds red in its low byte, so a colour put on a symbol is compared with a pixel
// through ToRgb. White reads the same in either byte order.
constexpr uint32_t kRed = 0x0000FF;   // COLORREF
constexpr uint32_t kBlue = 0xFF0000;  // COLORREF

ComPtr<IDynamicLayer> NewDynamicLayer() { return Create<IDynamicLayer>(CLSID_DynamicLayer, IID_IDynamicLayer); }
ComPtr<IDynamicPoints> NewDynamicPoints() { return Create<IDynamicPoints>(CLSID_DynamicPoints, IID_IDynamicPoints); }


// Returns the ID the layer gave the item. The ID starts at -1, so a refused AddShape that writes
// nothing can't pass for the first item, whose ID is 0.
int32_t AddPointItem(IDynamicLayer* layer, double x, double y, const char16_t* label = u"") {
    ComPtr<IPoint> p = NewPoint(x, y);
    BStr text(label);
    int32_t id = -1;
    EXPECT_EQ(layer->AddShape(p.get(), text.get(), Missing(), &id), S_OK);
    return id;
}

using testsupport::RecordsetIds;

// A Map of 100 x 100 pixels showing (0, 0)-(100, 100) on white, so map
// point (x, y) is pixel (x, 100 - y).
ComPtr<ICMap> SquareMap() {
    ComPtr<ICMap> map = NewMap();
    map->put_Width(100);
    map->put_Height(100);
    map->put_BackColor(kWhite);
    return map;
}

// The ASSERTs leave this helper, not the test that called it, so a test goes on after a failed
// add. The extent is set after the layer is added, so whatever extent AddLayer leaves, pixels lie
// where SquareMap's comment puts them.
void AddTo(ICMap* map, IDispatch* object) {
    VARIANT_BOOL added = VARIANT_FALSE;
    ASSERT_EQ(map->AddLayer(Dispatch(object), &added), S_OK);
    ASSERT_EQ(added, VARIANT_TRUE);
    ASSERT_EQ(map->putref_Extent(NewRectangle(0, 100, 100, 0).get()), S_OK);
}

// Draws the whole map again on each call, so it shows the items as they are now. The coordinates
// are pixels with y downwards: the item at map point (25, 25) is read at (25, 75). The bitmap's
// size is fixed, so this suits maps made by SquareMap.
uint32_t PixelAt(ICMap* map, int x, int y) {
    HostBitmap host(100, 100);
    EXPECT_TRUE(host.Valid());
    EXPECT_EQ(map->DrawMapHdc(host.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    return host.At(x, y);
}

// The index is the layer's position in the Map. A failed lookup is recorded but doesn't stop the
// test, so the caller may get an empty pointer.
ComPtr<ICLayer> LayerOf(ICMap* map, int32_t index) {
    ComPtr<ICLayer> layer;
    EXPECT_EQ(map->get_Layer(I4(index), layer.put()), S_OK);
    return layer;
}

// An item's ID stays with it for as long as it is in the layer, while its index closes up when an
// earlier item goes.
TEST(DynamicLayer, IdsAndIndexes) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    ASSERT_TRUE(layer);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AddPointItem(layer.get(), i, i), i);
    // The items with IDs 1 and 2 now stand at indexes 0 and 1, so index 2, valid a moment ago, is
    // past the end.
    ASSERT_EQ(layer->Remove(0), S_OK);

    struct IdCase {
        const char* reason;
        int32_t index;
        HRESULT hr;
        int32_t id;
    };
    const IdCase cases[] = {
        {"the first item left has ID 1", 0, S_OK, 1},
        {"the last", 1, S_OK, 2},
        {"past the end", 2, E_INVALIDARG, 0},
        {"negative", -1, E_INVALIDARG, 0},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.reason);
        int32_t id = 0;
        EXPECT_EQ(layer->GetID(c.index, &id), c.hr);
        // The ID is compared on success alone; for a refused index the test asks nothing of the
        // output.
        if (c.hr == S_OK) {
            EXPECT_EQ(id, c.id);
        }
    }
    ComPtr<ICShape> shape;
    EXPECT_EQ(layer->get_ShapeID(0, shape.put()), E_INVALIDARG) << "ID 0 was removed";
    EXPECT_EQ(layer->get_ShapeID(2, shape.put()), S_OK);
    BSTR label = nullptr;
    EXPECT_EQ(layer->get_LabelID(7, &label), E_INVALIDARG);
    // Removing an item that isn't there succeeds and does nothing, unlike the getters above, which
    // refuse it. The count of 2 afterwards shows that neither call touched the remaining items.
    EXPECT_EQ(layer->RemoveByID(7), S_OK);
    EXPECT_EQ(layer->Remove(9), S_OK);
    int32_t count = 0;
    layer->get_Count(&count);
    EXPECT_EQ(count, 2);

    // IDs start again after Clear.
    ASSERT_EQ(layer->Clear(), S_OK);
    layer->get_Count(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(AddPointItem(layer.get(), 5, 5), 0);
}

TEST(DynamicLayer, RefusalsAndLayerType) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    // Starts at 5, a value AddShape has no reason to return, so reading -1 proves that the refused
    // call wrote its output.
    int32_t id = 5;
    ComPtr<ICFont> font = Create<ICFont>(CLSID_Font, IID_ICFont);
    EXPECT_EQ(layer->AddShape(font.get(), nullptr, Missing(), &id), E_INVALIDARG) << "a Font is no shape";
    EXPECT_EQ(id, -1);
    EXPECT_EQ(layer->AddShape(nullptr, nullptr, Missing(), &id), E_INVALIDARG);
    // With one item in place index 0 is valid, so the next two refusals come from the null
    // argument. For the symbol it is the other way round: null is allowed there, and index 3 is
    // what gets refused.
    AddPointItem(layer.get(), 1, 1);
    EXPECT_EQ(layer->putref_Shape(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(layer->put_Label(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(layer->putref_Symbol(3, nullptr), E_INVALIDARG);

    struct TypeCase {
        int put;
        eLayerType read;
    };
    // The rows share one layer and run in order. After 5 and -1 the type reads as the polygon type
    // the first row left, while 3 is taken although it is neither point, line nor polygon. Moving
    // the rows would change what they expect.
    const TypeCase types[] = {
        {2, mcPolygonLayer}, {5, mcPolygonLayer}, {-1, mcPolygonLayer}, {3, eLayerType(3)}, {1, mcLineLayer},
    };
    for (const TypeCase& c : types) {
        layer->put_LayerType(static_cast<eLayerType>(c.put));
        eLayerType read = mcPointLayer;
        layer->get_LayerType(&read);
        EXPECT_EQ(read, c.read) << "after put " << c.put;
    }
}

TEST(DynamicLayer, ItemFieldsThroughVtableAndByName) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    ByName byName(layer.get());
    // Label and Tag left out, as a script may.
    ComPtr<IRectangle> box = NewRectangle(0, 10, 10, 0);
    VARIANT result;
    // Calls through IDispatch with the shape alone. The new item's ID, an output parameter in the
    // vtable call, comes back as the result VARIANT.
    ASSERT_EQ(byName.Call(u"AddShape", DISPATCH_METHOD, {Dispatch(box.get())}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);

    // A tag passed by reference keeps its value, not the reference.
    VARIANT held = I4(12);
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = &held;
    ASSERT_EQ(layer->put_TagID(0, reference), S_OK);
    // Had the layer stored the reference, get_Tag would now follow it to 99 instead of giving 12.
    held.lVal = 99;
    VARIANT tag;
    VariantInit(&tag);
    ASSERT_EQ(layer->get_Tag(0, &tag), S_OK);
    EXPECT_EQ(tag.vt, VT_I4);
    EXPECT_EQ(tag.lVal, 12);

    BStr name(u"Depot");
    ASSERT_EQ(layer->put_Label(0, name.get()), S_OK);
    VARIANT read;
    ASSERT_EQ(byName.Call(u"LabelID", DISPATCH_PROPERTYGET, {I4(0)}, &read), S_OK);
    ASSERT_EQ(read.vt, VT_BSTR);
    // The length comes from SysStringLen, as a BSTR carries its own length and may hold embedded
    // nulls. The text is copied before VariantClear frees it.
    EXPECT_EQ(std::u16string(read.bstrVal, SysStringLen(read.bstrVal)), u"Depot");
    VariantClear(&read);

    ComPtr<IRectangle> extent;
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    // DRect takes left, top, right, bottom, the same order as NewRectangle, so the larger y comes
    // second.
    EXPECT_EQ(ReadRect(extent.get()), DRect(0, 10, 10, 0));
    // The shape is the host's: the rectangle moved, the extent moves.
    box->put_Right(30);
    ASSERT_EQ(layer->get_Extent(extent.put()), S_OK);
    EXPECT_EQ(ReadRect(extent.get()), DRect(0, 10, 30, 0));

    ComPtr<ISymbol> symbol;
    // An item without a symbol is not an error: the call succeeds and gives a null pointer.
    ASSERT_EQ(layer->get_Symbol(0, symbol.put()), S_OK);
    EXPECT_FALSE(symbol) << "no symbol until one is set";
}

// The layer keeps the host's Point itself, so moving that Point is enough; no call tells the
// layer. Drawing and searching must both notice, or one of them would still use the old place.
TEST(DynamicLayer, MovedPointMovesItsItem) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    ComPtr<IPoint> vehicle = NewPoint(25, 25);
    int32_t id = -1;
    ASSERT_EQ(layer->AddShape(vehicle.get(), nullptr, Missing(), &id), S_OK);
    // A second item that stays put, at pixel (90, 90). It is clear of both pixels read below and
    // of the search box, so ID 1 must not turn up in any result.
    AddPointItem(layer.get(), 90, 10);
    ComPtr<ICMap> map = SquareMap();
    AddTo(map.get(), layer.get());
    ComPtr<ICLayer> mapLayer = LayerOf(map.get(), 0);
    ComPtr<IRectangle> around = NewRectangle(70, 80, 80, 70);

    struct Step {
        double x, y;
        uint32_t atOld, atNew;  // pixels at (25, 75) and (75, 25)
        std::set<int32_t> found;  // a search around (75, 75)
    };
    // The vehicle goes there and back. The last step repeats the first one's expectations, which
    // catches a position that is refreshed once and then kept. The search box spans 70 to 80 both
    // ways, so it holds the vehicle in the middle step alone.
    const Step steps[] = {
        {25, 25, ToRgb(kRed), ToRgb(kWhite), {}},
        {75, 75, ToRgb(kWhite), ToRgb(kRed), {0}},
        {25, 25, ToRgb(kRed), ToRgb(kWhite), {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        vehicle->put_X(s.x);
        vehicle->put_Y(s.y);
        // Map (25, 25) is pixel (25, 75) and map (75, 75) is pixel (75, 25), since y is turned
        // over. Both are read each time, so a ghost left at the old place fails as much as a
        // missing point at the new one.
        EXPECT_EQ(PixelAt(map.get(), 25, 75), s.atOld);
        EXPECT_EQ(PixelAt(map.get(), 75, 25), s.atNew);
        ComPtr<IRecordset> r;
        EXPECT_EQ(mapLayer->SearchShape(around.get(), mcIntersect, nullptr, r.put()), S_OK);
        EXPECT_EQ(RecordsetIds(r.get()), s.found);
    }
}

// Searches see the host's later edits of a stored Shape's parts, including
// parts the Shape made itself.
TEST(DynamicLayer, EditedShapePartsMoveTheirItem) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    layer->put_LayerType(mcPolygonLayer);
    ComPtr<ICShape> shape = Create<ICShape>(CLSID_Shape, IID_ICShape);
    shape->MakeRectangle(10, 20, 20, 10);
    int32_t id = -1;
    ASSERT_EQ(layer->AddShape(shape.get(), nullptr, Missing(), &id), S_OK);
    ComPtr<ICMap> map = SquareMap();
    AddTo(map.get(), layer.get());
    ComPtr<ICLayer> mapLayer = LayerOf(map.get(), 0);
    // Searches the layer in the Map, not the DynamicLayer, and gives what was found as a set, so
    // the order of the records doesn't matter.
    auto foundAt = [&](double left, double top, double right, double bottom) {
        ComPtr<IRecordset> r;
        EXPECT_EQ(mapLayer->SearchShape(NewRectangle(left, top, right, bottom).get(), mcIntersect, nullptr, r.put()),
                  S_OK);
        return RecordsetIds(r.get());
    };
    // The box lies wholly inside the rectangle and touches none of its edges or corners, so the
    // hit depends on the polygon's inside.
    EXPECT_EQ(foundAt(12, 18, 14, 16), std::set<int32_t>{0});

    ComPtr<IPoints> ring;
    // This is the Shape's own part, not a copy: clearing and refilling it edits the geometry of
    // the stored item without a call on the Shape or the layer.
    ASSERT_EQ(shape->get_Part(0, ring.put()), S_OK);
    ring->Clear();
    // A triangle whose first point is repeated to close the ring. It covers the side below the
    // line y = x, so the box from 65 to 66 in x and 62 to 63 in y lies inside it.
    for (auto [x, y] : {std::pair{60.0, 60.0}, {70.0, 60.0}, {70.0, 70.0}, {60.0, 60.0}}) ring->AddPoint(x, y);
    EXPECT_EQ(foundAt(12, 18, 14, 16), std::set<int32_t>{});
    EXPECT_EQ(foundAt(65, 63, 66, 62), std::set<int32_t>{0});

    // A Shape set in place of the first is followed as well.
    ComPtr<ICShape> other = Create<ICShape>(CLSID_Shape, IID_ICShape);
    // The new Shape is still empty when it is handed over and gets its rectangle on the next line.
    // It is found at 80 to 90 only if the layer follows edits of the replacement too.
    ASSERT_EQ(layer->putref_ShapeID(0, other.get()), S_OK);
    other->MakeRectangle(80, 90, 90, 80);
    EXPECT_EQ(foundAt(65, 63, 66, 62), std::set<int32_t>{});
    EXPECT_EQ(foundAt(85, 85, 86, 84), std::set<int32_t>{0});
}

TEST(DynamicLayer, ItemSymbolAndFontOverrideTheLayers) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    AddPointItem(layer.get(), 25, 25, u"plain");
    AddPointItem(layer.get(), 75, 75, u"styled");
    ComPtr<ISymbol> blue = Create<ISymbol>(CLSID_Symbol, IID_ISymbol);
    blue->put_FillColor(kBlue);
    blue->put_Size(10);
    ComPtr<ICFont> font = Create<ICFont>(CLSID_Font, IID_ICFont);
    // Symbol and font are set on the second item alone, so the first shows what the Layer's own
    // style gives. IDs and indexes agree here because nothing was removed.
    ASSERT_EQ(layer->putref_SymbolID(1, blue.get()), S_OK);
    ASSERT_EQ(layer->putref_Font(1, font.get()), S_OK);
    ComPtr<ICMap> map = SquareMap();
    AddTo(map.get(), layer.get());

    EXPECT_EQ(PixelAt(map.get(), 25, 75), ToRgb(kRed)) << "the layer's symbol";
    EXPECT_EQ(PixelAt(map.get(), 75, 25), ToRgb(kBlue)) << "the item's symbol";

    // The style the Layer hands the draw loop carries the item's font for
    // item 1 and the Layer's for item 0.
    ComPtr<ICLayer> mapLayer = LayerOf(map.get(), 0);
    ComPtr<IRenderer> renderer = mapLayer.query<IRenderer>(IID_IRenderer);
    ASSERT_TRUE(renderer);
    // Symbols and fonts of single items count as style rules, which is how the Layer's renderer
    // reports that its style can differ from record to record.
    EXPECT_EQ(renderer->HasStyleRules(), 1);
    // The DynamicLayer is itself the data source: its IGeoDS is asked for by the LayerDataSource
    // ID. Its records supply the attributes that GetFeatureStyle uses to tell the items apart.
    ComPtr<IGeoDS> source = ComPtr<IDynamicLayer>(layer).query<IGeoDS>(IID_LayerDataSource);
    ASSERT_TRUE(source);
    ComPtr<IRecset> all;
    ASSERT_TRUE(source->GetAllRecords(all.put()));
    IUnknown* itemFont = nullptr;
    // Gives a counted reference, released after the loop. The pointers are held to be compared by
    // identity with the font in each style.
    ASSERT_EQ(font->GetTrueFont(&itemFont), S_OK);
    ComPtr<ICFont> layerFont;
    mapLayer->get_LabelFont(layerFont.put());
    IUnknown* defaultFont = nullptr;
    ASSERT_EQ(layerFont->GetTrueFont(&defaultFont), S_OK);
    int record = 0;
    // The record number is the item's position, so record 1 is the styled item and must carry the
    // item's font; record 0 must carry the Layer's.
    for (int more = all->MoveFirst(); more; more = all->MoveNext(), ++record) {
        ComPtr<IShapeAttr> attributes;
        ASSERT_TRUE(all->GetAttributes(attributes.put()));
        SFeatureStyle style;
        ASSERT_EQ(renderer->GetFeatureStyle(attributes.get(), 0, 1.0, &style), S_OK);
        EXPECT_EQ(static_cast<IUnknown*>(style.labelFont), record == 1 ? itemFont : defaultFont) << record;
        // The style hands its drawers and font over as counted references, so each one present is
        // released before the next record fills a new style. Those that are null are passed over.
        if (style.drawer) style.drawer->Release();
        if (style.labelFont) style.labelFont->Release();
        if (style.shieldDrawer) style.shieldDrawer->Release();
    }
    itemFont->Release();
    defaultFont->Release();

    // Without its symbol the item is drawn with the Layer's again.
    ASSERT_EQ(layer->putref_Symbol(1, nullptr), S_OK);
    EXPECT_EQ(PixelAt(map.get(), 75, 25), ToRgb(kRed));
}

TEST(DynamicLayer, SearchesByRectangleAndDistance) {
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    std::vector<CPointFloat64> points;
    // A grid of 20 x 20 points, 5 apart from 0 to 95. The list is kept in the order the items are
    // added, so a place in it is also the item's index in the layer.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) points.push_back({i * 5.0, j * 5.0});
    for (const CPointFloat64& p : points) AddPointItem(layer.get(), p.x, p.y);
    // Removals renumber the records: the searches give positions.
    for (int k = 0; k < 30; ++k) {
        // Both lists shrink in step, so k * 7 counts in what is left: the removals take the items
        // first added as numbers 0, 8, 16 and so on to 232. The last index, 203, is still in range
        // with 371 items left. From here on indexes and IDs differ.
        layer->Remove(k * 7);
        points.erase(points.begin() + k * 7);
    }
    ComPtr<ICMap> map = SquareMap();
    AddTo(map.get(), layer.get());
    ComPtr<ICLayer> mapLayer = LayerOf(map.get(), 0);

    struct SearchCase {
        const char* reason;
        DRect rect;  // rectangle search when radius < 0
        CPointFloat64 center;
        double radius;
    };
    // Edges on multiples of 5 put points exactly on the boundary, where the search must agree with
    // ContainsPoint. For the first distance, (40, 60) is about 10.6 away and found, (35, 50) about
    // 12.2 away and not. In the last case the nearest points are about 3.5 away, so the result
    // must be an empty set, not an error.
    const SearchCase cases[] = {
        {"rectangle", DRect(12, 41, 33, 18), {}, -1},
        {"rectangle on grid lines", DRect(10, 40, 30, 20), {}, -1},
        {"distance", {}, {47, 52}, 11},
        {"distance reaching no point", {}, {2.5, 2.5}, 1},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.reason);
        std::set<int32_t> expected;
        // The expected set is worked out by testing every point in turn, without any index, and
        // holds positions in the shortened list rather than IDs.
        for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
            const CPointFloat64& p = points[i];
            const bool hit = c.radius < 0 ? c.rect.ContainsPoint(p)
                                          : std::hypot(p.x - c.center.x, p.y - c.center.y) <= c.radius;
            if (hit) expected.insert(i);
        }
        ComPtr<IRecordset> r;
        if (c.radius < 0) {
            ComPtr<IRectangle> rect = NewRectangle(c.rect.xmin, c.rect.ymax, c.rect.xmax, c.rect.ymin);
            EXPECT_EQ(mapLayer->SearchShape(rect.get(), mcIntersect, nullptr, r.put()), S_OK);
        } else {
            EXPECT_EQ(mapLayer->SearchByDistance(NewPoint(c.center.x, c.center.y).get(), c.radius, nullptr, r.put()),
                      S_OK);
        }
        EXPECT_EQ(RecordsetIds(r.get()), expected);
    }
}

TEST(DynamicPoints, AddsDrawsAndSearchesAsALayer) {
    ComPtr<IDynamicPoints> points = NewDynamicPoints();
    ASSERT_TRUE(points);
    ByName byName(points.get());
    VARIANT x = R8(25), y = R8(25);
    ASSERT_EQ(byName.Call(u"AddPoint", DISPATCH_METHOD, {x, y}, nullptr), S_OK) << "Label and Tag left out";
    BStr label(u"b"), tag(u"t");
    ASSERT_EQ(points->AddPoint(75, 75, label.get(), tag.get()), S_OK);
    EXPECT_EQ(byName.GetNumber(u"Count"), 2);
    // A DynamicPoints still reads as type 0 after 3 is put, where a DynamicLayer takes the 3.
    points->put_Type(static_cast<eLayerType>(3));
    EXPECT_EQ(byName.GetNumber(u"Type"), 0);

    ComPtr<ICMap> map = SquareMap();
    AddTo(map.get(), points.get());
    EXPECT_EQ(PixelAt(map.get(), 25, 75), ToRgb(kRed));
    EXPECT_EQ(PixelAt(map.get(), 75, 25), ToRgb(kRed));
    ComPtr<IRecordset> r;
    ComPtr<ICLayer> mapLayer = LayerOf(map.get(), 0);
    ASSERT_EQ(mapLayer->SearchShape(NewRectangle(70, 80, 80, 70).get(), mcIntersect, nullptr, r.put()), S_OK);
    // Position 1 is the point at (75, 75); the one at (25, 25) lies outside the box.
    EXPECT_EQ(RecordsetIds(r.get()), std::set<int32_t>{1});
    // A point added after the layer shows at the next render.
    points->AddPoint(50, 50, nullptr, nullptr);
    EXPECT_EQ(PixelAt(map.get(), 50, 50), ToRgb(kRed));
}

TEST(DynamicPoints, DisposeEmptiesTheSourceForEveryMapSharingIt) {
    ComPtr<IDynamicPoints> points = NewDynamicPoints();
    points->AddPoint(10, 10, nullptr, nullptr);
    ComPtr<ICMap> first = SquareMap(), second = SquareMap();
    AddTo(first.get(), points.get());
    AddTo(second.get(), points.get());
    // Disposing one Map reaches through to the shared source and empties it, so a host that shares
    // a source between Maps loses its points in all of them.
    ASSERT_EQ(first->Dispose(), S_OK);
    // Starts at -1, so the 0 expected below has to come from the call.
    int32_t count = -1;
    points->get_Count(&count);
    EXPECT_EQ(count, 0);
    int32_t layers = -1;
    second->get_LayerCount(&layers);
    EXPECT_EQ(layers, 1) << "the other Map keeps its layer, now empty";
    // Pixel (10, 90) is where the point at (10, 10) was drawn; white means the second Map draws
    // from the emptied source and keeps no points of its own.
    EXPECT_EQ(PixelAt(second.get(), 10, 90), ToRgb(kWhite));
}

TEST(DynamicLayer, ExportWidthsAsGdalReadsThem) {
    testsupport::TempFolder folder;
    ComPtr<IDynamicLayer> layer = NewDynamicLayer();
    // Starts as true, so the false expected below must have been written by Export. A layer
    // without items is reported through this flag, not through the result code.
    VARIANT_BOOL written = VARIANT_TRUE;
    const BStr none(folder.Wide("none.shp"));
    EXPECT_EQ(layer->Export(none.get(), &written), S_OK);
    EXPECT_EQ(written, VARIANT_FALSE) << "no items, no file";
    EXPECT_FALSE(folder.Has("none.shp"));

    AddPointItem(layer.get(), 1, 2, u"first");
    ComPtr<IPoint> second = NewPoint(3, 4);
    int32_t id = 0;
    VARIANT number = I4(12);
    // This item has a tag but no label, the first a label but no tag, so each column is checked by
    // a value from one item.
    ASSERT_EQ(layer->AddShape(second.get(), nullptr, number, &id), S_OK);

    struct WidthCase {
        const char* name;
        int32_t label, tag;  // -2: Export
        int wantLabel, wantTag;
    };
    // The rows run in order on one layer, because a width outlasts the call that set it: the third
    // row's -1 leaves the tag at the 10 of the second. A width of 300 is cut to 254, the most a
    // dBASE text field holds, and the last Export puts both back to 254.
    const WidthCase cases[] = {
        {"export", -2, -2, 254, 254},
        {"too wide label", 300, 10, 254, 10},
        {"negative tag keeps 10", 30, -1, 30, 10},
        {"export resets", -2, -2, 254, 254},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.Path() / (std::string(c.name) + ".shp")).string();
        const BStr wide(FromUtf8(path));
        written = VARIANT_FALSE;
        // The -2 picks the plain Export and is not passed on; -1 is a real argument for ExportEx.
        if (c.label == -2) {
            ASSERT_EQ(layer->Export(wide.get(), &written), S_OK);
        } else {
            ASSERT_EQ(layer->ExportEx(wide.get(), c.label, c.tag, &written), S_OK);
        }
        ASSERT_EQ(written, VARIANT_TRUE);
        testsupport::OgrDataset ds(path);
        ASSERT_TRUE(ds);
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(ds.Layer());
        ASSERT_EQ(OGR_FD_GetFieldCount(defn), 2);
        EXPECT_STREQ(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, 0)), "LABEL");
        EXPECT_EQ(OGR_Fld_GetWidth(OGR_FD_GetFieldDefn(defn, 0)), c.wantLabel);
        EXPECT_EQ(OGR_Fld_GetWidth(OGR_FD_GetFieldDefn(defn, 1)), c.wantTag);
        const testsupport::OgrLayer read = testsupport::ReadWithOgr(path);
        ASSERT_EQ(read.count, 2);
        // Values are indexed by record, then field. The tag was the number 12 and comes back as
        // the text "12".
        EXPECT_EQ(read.values[0][0].text, "first");
        EXPECT_EQ(read.values[1][1].text, "12");
        EXPECT_EQ(read.extent, DRect(1, 4, 3, 2));
    }

    // A folder that is not there: false and nothing written.
    const BStr nowhere(folder.Wide("missing/out.shp"));
    EXPECT_EQ(layer->Export(nowhere.get(), &written), S_OK);
    EXPECT_EQ(written, VARIANT_FALSE);
    EXPECT_FALSE(folder.Has("missing"));
}

// What a text field of an exported set reads back as, by GDAL and by our
// own shapefile reader, with the set's ".cpg" and language driver id.
struct ExportedText {
    std::string gdal;      // UTF-8
    std::u16string ours;
    std::string cpg;
    // A header byte is between 0 and 255, so -1 can only mean that the table was missing or too
    // short.
    int languageDriver = -1;
};

// Reads the field from the first record, once with GDAL and once with the library's own reader.
// Whatever can't be read is left at its default, so a failure shows up in the caller's comparison.
ExportedText ReadExportedText(const std::string& shp, int field) {
    ExportedText out;
    const testsupport::OgrLayer read = testsupport::ReadWithOgr(shp);
    if (!read.values.empty() && static_cast<int>(read.values[0].size()) > field)
        out.gdal = read.values[0][static_cast<size_t>(field)].text;
    ComPtr<IGeoDS> source;
    if (CreateShapefileSource(FromUtf8(shp), u"", source.put(), nullptr) == 1) {
        ComPtr<IRecset> records;
        ComPtr<IShapeAttr> attributes;
        CIStr text;
        // Each step runs only if the one before gave something, so a file without records or a
        // failed read ends the chain instead of using a null pointer.
        if (source->GetAllRecords(records.put()) && records && records->MoveFirst() &&
            records->GetAttributes(attributes.put()) && attributes && attributes->GetString(field, &text))
            out.ours = text.Text();
    }
    std::filesystem::path base(shp);
    // replace_extension changes the path in place, so the next call starts from the ".cpg" name
    // and turns it into ".dbf".
    out.cpg = testsupport::ReadFile(base.replace_extension(".cpg"));
    const std::string dbf = testsupport::ReadFile(base.replace_extension(".dbf"));
    // Byte 29 of a dBASE header is the language driver ID. The cast to unsigned keeps values above
    // 127 from turning negative where char is signed.
    if (dbf.size() > 29) out.languageDriver = static_cast<uint8_t>(dbf[29]);
    return out;
}

// Text of any script comes back from both exports as it went in: a table
// that code page 1252 holds is written in it, as it always was; any other
// is written in UTF-8 and its ".cpg" says so. A text longer than a dBASE
// field keeps the field's 254 bytes, cut between characters.
TEST(DynamicExports, EveryCharacterReadsBackInGdalAndOurReader) {
    testsupport::TempFolder folder;
    const std::u16string x300(300, u'x');
    const std::u16string alpha300(300, u'\u03B1');
    const std::u16string tokyo300 = [] {
        std::u16string t;
        for (int i = 0; i < 150; ++i) t += u"\u6771\u4EAC";
        return t;
    }();
    struct TextCase {
        const char* reason;
        std::u16string label;
        std::u16string expected;  // as read back
        const char* cpg;
        int languageDriver;
    };
    // Cuts count bytes in the table's encoding. An x takes one byte, so 254 fit; a Greek letter
    // takes two, so 127 fit; a CJK character takes three, so 84 fit in 252 bytes and the last two
    // stay unused. The combining row expects its letters and accents back as separate characters,
    // so nothing may compose them.
    const TextCase cases[] = {
        {"latin1", u"Zo\u00EB \u00BD \u20AC", u"Zo\u00EB \u00BD \u20AC", "1252", 87},
        {"greek", u"\u0391\u03B8\u03AE\u03BD\u03B1", u"\u0391\u03B8\u03AE\u03BD\u03B1", "UTF-8", 0},
        {"cjk", u"\u6771\u4EAC", u"\u6771\u4EAC", "UTF-8", 0},
        {"hebrew", u"\u05E9\u05DC\u05D5\u05DD", u"\u05E9\u05DC\u05D5\u05DD", "UTF-8", 0},
        {"combining", u"e\u0301te\u0301", u"e\u0301te\u0301", "UTF-8", 0},
        {"astral", u"\U0001F30D map", u"\U0001F30D map", "UTF-8", 0},
        {"200 characters", std::u16string(200, u'y'), std::u16string(200, u'y'), "1252", 87},
        {"300 characters", x300, x300.substr(0, 254), "1252", 87},
        {"300 Greek letters", alpha300, alpha300.substr(0, 127), "UTF-8", 0},
        {"300 CJK characters", tokyo300, tokyo300.substr(0, 84), "UTF-8", 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.reason);
        const BStr text(c.label);

        ComPtr<IDynamicPoints> points = NewDynamicPoints();
        ASSERT_EQ(points->AddPoint(1, 2, text.get(), text.get()), S_OK);
        const std::string pointsPath = (folder.Path() / (std::string(c.reason) + " points.shp")).string();
        VARIANT_BOOL written = VARIANT_FALSE;
        ASSERT_EQ(points->Export(BStr(FromUtf8(pointsPath)).get(), &written), S_OK);
        ASSERT_EQ(written, VARIANT_TRUE);

        ComPtr<IDynamicLayer> layer = NewDynamicLayer();
        ComPtr<IPoint> p = NewPoint(1, 2);
        VARIANT tag;
        VariantInit(&tag);
        tag.vt = VT_BSTR;
        // The VARIANT doesn't own this string, which is freed with text; calling VariantClear on
        // the tag would free it twice.
        tag.bstrVal = text.get();  // borrowed
        int32_t id = 0;
        ASSERT_EQ(layer->AddShape(p.get(), text.get(), tag, &id), S_OK);
        // A second item whose text 1252 holds is written in the table's
        // encoding too.
        const BStr latin(u"Zo\u00EB");
        // Without a tag, and in the same table as the first item, so the encoding is chosen for
        // the table as a whole: one Greek label puts this Latin one in UTF-8 as well.
        ASSERT_EQ(layer->AddShape(p.get(), latin.get(), Missing(), &id), S_OK);
        const std::string layerPath = (folder.Path() / (std::string(c.reason) + " layer.shp")).string();
        written = VARIANT_FALSE;
        ASSERT_EQ(layer->Export(BStr(FromUtf8(layerPath)).get(), &written), S_OK);
        ASSERT_EQ(written, VARIANT_TRUE);

        // Points: "Tag" then "Label"; the layer: LABEL then TAG. Both
        // hold the same text.
        for (const auto& [path, field] : {std::pair{pointsPath, 1}, {pointsPath, 0}, {layerPath, 0}, {layerPath, 1}}) {
            SCOPED_TRACE(path + " field " + std::to_string(field));
            const ExportedText read = ReadExportedText(path, field);
            EXPECT_EQ(read.gdal, ToUtf8(c.expected));
            EXPECT_EQ(read.ours, c.expected);
            EXPECT_EQ(read.cpg, c.cpg);
            EXPECT_EQ(read.languageDriver, c.languageDriver);
        }
        const testsupport::OgrLayer second = testsupport::ReadWithOgr(layerPath);
        ASSERT_EQ(second.count, 2);
        // GDAL hands text back in UTF-8, so the expected bytes are the same whether the table was
        // written in code page 1252 or in UTF-8.
        EXPECT_EQ(second.values[1][0].text, "Zo\xC3\xAB");
    }
}

// The countries drawn from a DynamicLayer of their shapes land on the same
// pixels as the shapefile drawn as a layer.
TEST(DynamicLayer, CountriesDrawWhereTheShapefileDraws) {
    KORVEL_REQUIRE_DATA(path, "python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp");
    // Gives both maps the same symbol, size and extent, so the source of the shapes is all that
    // can make their pixels differ.
    auto styled = [&path](ICMap* map, IDispatch* source, bool fromFile) {
        VARIANT v;
        VariantInit(&v);
        // Declared outside the branch because the VARIANT only borrows the string, which has to
        // last until AddLayer has returned.
        BStr file(FromUtf8(path));
        if (fromFile) {
            v.vt = VT_BSTR;
            v.bstrVal = file.get();
        } else {
            v = Dispatch(source);
        }
        VARIANT_BOOL added = VARIANT_FALSE;
        EXPECT_EQ(map->AddLayer(v, &added), S_OK);
        EXPECT_EQ(added, VARIANT_TRUE);
        ComPtr<ICLayer> layer = LayerOf(map, 0);
        ComPtr<ISymbol> symbol;
        layer->get_Symbol(symbol.put());
        symbol->put_FillColor(0x40A040);
        symbol->put_LineColor(0x202020);
        symbol->put_Size(1);
        map->put_Width(720);
        map->put_Height(360);
        // 360 by 180 degrees on 720 x 360 pixels is two pixels a degree both ways, so the extent
        // fits the map's shape exactly.
        map->putref_Extent(NewRectangle(-180, 90, 180, -90).get());
    };
    ComPtr<ICMap> fileMap = NewMap();
    styled(fileMap.get(), nullptr, true);

    ComPtr<IDynamicLayer> countries = NewDynamicLayer();
    countries->put_LayerType(mcPolygonLayer);
    ComPtr<IRecordset> records;
    ASSERT_EQ(LayerOf(fileMap.get(), 0)->get_Recordset(records.put()), S_OK);
    // Starts as true, so if get_EOF fails and writes nothing the loop doesn't run, and the count
    // of added shapes shows it.
    VARIANT_BOOL eof = VARIANT_TRUE;
    int added = 0;
    for (records->get_EOF(&eof); !eof; records->MoveNext(), records->get_EOF(&eof)) {
        ComPtr<ICShape> shape;
        ASSERT_EQ(records->get_Shape(shape.put()), S_OK);
        int32_t id = 0;
        // Shapes are added in the file's order, so where countries share a border both maps paint
        // them in the same sequence.
        ASSERT_EQ(countries->AddShape(shape.get(), nullptr, Missing(), &id), S_OK);
        ++added;
    }
    EXPECT_EQ(added, 177);
    ComPtr<ICMap> itemMap = NewMap();
    styled(itemMap.get(), countries.get(), false);

    HostBitmap fromFile(720, 360), fromItems(720, 360);
    ASSERT_EQ(fileMap->DrawMapHdc(fromFile.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    ASSERT_EQ(itemMap->DrawMapHdc(fromItems.Handle(), 0, 0, VARIANT_TRUE), S_OK);
    int differing = 0, land = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 720; ++x) {
            // Compared exactly, with no tolerance for a neighbouring shade or a shifted edge.
            if (fromFile.At(x, y) != fromItems.At(x, y)) ++differing;
            if (fromFile.At(x, y) == ToRgb(0x40A040)) ++land;
        }
    // Two blank bitmaps would also have no differing pixels. At least a tenth of the image, over
    // 25,920 pixels, must therefore have the fill colour.
    EXPECT_GT(land, 720 * 360 / 10) << "the countries were drawn";
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace korvel::test
