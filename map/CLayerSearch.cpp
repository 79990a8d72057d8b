/*
 * Each public method checks its arguments in a fixed order, builds at most one search region and
 * passes it with a method and an expression to Run, which asks the layer's data source for a
 * cursor. Hand then wraps that cursor in a Recordset that names the owner Layer. AllRecords and
 * NewRecord skip Run and take their cursors straight from the source. Run and Hand test neither
 * the layer nor the out-pointer, so a public method must have done so before it calls them.
 */
#include "map/CLayerSearch.h"

#include "datasources/IGeoDS.h"
#include "datasources/IRecset.h"
#include "datasources/SearchArgs.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/recordset/CCRecordset.h"
#include "datasources/regions/CCircleSearchRegion.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "geometry/geos/GeosBridge.h"
#include "geometry/objects/ObjectConversions.h"
#include "platform/comrt/ComPtr.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <cmath>

namespace korvel {

namespace {

constexpr uint32_t kMaxSearchMethod = 2;  // mcPointInPolygon
constexpr int kPolygonKind = 2;

// A null BSTR and one of length zero both count as no expression.
bool IsEmptyText(BSTR text) { return !text || SysStringLen(text) == 0; }

// A BSTR carries its own length, so a NUL can sit inside it: "ab", NUL, "cd" has length 5. The
// search covers that whole length; a null text gives an empty view and false.
bool HoldsNul(BSTR text) {
    const std::u16string_view whole(text ? text : u"", SysStringLen(text));
    return whole.find(u'\0') != std::u16string_view::npos;
}

HRESULT ReportLayer(const char16_t* text, HRESULT hr) {
    ReportError(CLSID_Layer, text);
    return hr;
}

HRESULT ReportLayer(uint32_t message, HRESULT hr) {
    ReportError(CLSID_Layer, message);
    return hr;
}

// The method as the source reads it: 0 inside, 1 intersect.
HRESULT CheckMethod(eSearchMethod method) {
    // The cast to unsigned turns negative numbers into large ones, so one comparison refuses both
    // -1 (4294967295) and 3.
    if (static_cast<uint32_t>(method) > kMaxSearchMethod) return ReportLayer(kMsgInvalidSearchMethod, E_INVALIDARG);
    return S_OK;
}

}  // namespace

HRESULT CLayerSearch::CheckLayer() const {
    // The raster test needs a layer to ask, so a null layer falls through to E_FAIL below.
    if (layer_ && layer_->GetShapeKind() == kImageLayerShapeKind)
        return ReportLayer(u"This property or method can't be used with raster layers.", E_INVALIDARG);
    if (!layer_) return E_FAIL;
    return S_OK;
}

// Writes the out-pointer only once the Recordset exists. The cursor may be null: Run passes null
// when the source selects nothing.
HRESULT CLayerSearch::Hand(IRecset* cursor, IRecordset** result) const {
    IRecordset* recordset = NewRecordsetObject(cursor, owner_);
    if (!recordset) return E_OUTOFMEMORY;
    *result = recordset;
    return S_OK;
}

// A null region leaves the expression as the only condition, and an empty expression leaves the
// region as the only one. A null sortCenter keeps the source's order.
HRESULT CLayerSearch::Run(ISearchRegion* region, int method, BSTR expression, const CPointFloat64* sortCenter,
                          IRecordset** result) {
    ComPtr<IGeoDS> source;
    if (!layer_->GetDataSource(source.put()) || !source) return E_OUTOFMEMORY;
    SearchArgs args(region, method);
    // Tested before both branches below, so a text with a NUL reaches neither the source nor the
    // compiler.
    if (HoldsNul(expression)) return ReportLayer(kTextExpressionWithNul, E_INVALIDARG);
    if (!IsEmptyText(expression)) {
        if (passthrough_) {
            // Copied with its explicit length; the source gets the text as the host wrote it and
            // no filter is compiled.
            args.expressionText.assign(expression, SysStringLen(expression));
        } else {
            // Compiled anew for every search: the source's fields may have
            // changed since the last one.
            ComPtr<IExpression> filter(new CExprProcessor());
            // The source itself describes the fields that names in the expression are resolved
            // against. A compile failure keeps the compiler's HRESULT.
            const HRESULT hr = filter->Compile(static_cast<IFieldDesc*>(source.get()), expression);
            if (FAILED(hr)) return ReportLayer(u"Invalid expression syntax", hr);
            args.filter = filter;
        }
    }
    ComPtr<IRecset> cursor;
    // A search the source turns down drops whatever cursor it left, and the host still gets a
    // Recordset rather than an error.
    if (!source->SearchRegion(args, cursor.put())) cursor = nullptr;
    // Sorted before the cursor is wrapped, so the Recordset starts out in distance order.
    if (cursor && sortCenter) cursor->SortByDistance(sortCenter->x, sortCenter->y);
    return Hand(cursor.get(), result);
}

HRESULT CLayerSearch::SearchShape(IDispatch* shape, eSearchMethod method, BSTR expression, IRecordset** result) {
    return Guarded([&]() -> HRESULT {
        // The order of these checks decides which failure the host sees. Until they have all
        // passed, the host's out-pointer is left as it was; after that it is null unless the
        // search succeeds.
        if (const HRESULT hr = CheckLayer(); FAILED(hr)) return hr;
        if (!shape || !result) return E_POINTER;
        if (const HRESULT hr = CheckMethod(method); FAILED(hr)) return hr;
        if (method == mcPointInPolygon && layer_->GetShapeKind() != kPolygonKind)
            return ReportLayer(kMsgPointInPolygonPolygonsOnly, E_INVALIDARG);
        *result = nullptr;
        ComPtr<ISearchRegion> region;
        // Point in polygon has its own region builder; the other two methods share one that takes
        // the shape as a search argument.
        const HRESULT hr =
            method == mcPointInPolygon ? BuildSearchRegion(shape, region.put()) : ShapeArgToSearch(shape, region.put());
        if (FAILED(hr)) return hr;
        // The source knows only inside and intersect, so method 2 is passed on as intersect once
        // the region is built for it.
        return Run(region.get(), method == mcPointInPolygon ? SearchArgs::kIntersect : method, expression, nullptr,
                   result);
    });
}

HRESULT CLayerSearch::SearchByDistance(IPoint* center, double radius, BSTR expression, IRecordset** result) {
    // VARIANT_FALSE means no sort, so the records keep the source's order.
    return SearchByDistanceEx(center, radius, mcInside, expression, VARIANT_FALSE, result);
}

HRESULT CLayerSearch::SearchByDistanceEx(IPoint* center, double radius, eSearchMethod method, BSTR expression,
                                         VARIANT_BOOL sort, IRecordset** result) {
    return Guarded([&]() -> HRESULT {
        if (const HRESULT hr = CheckLayer(); FAILED(hr)) return hr;
        if (!center || !result) return E_POINTER;
        if (const HRESULT hr = CheckMethod(method); FAILED(hr)) return hr;
        *result = nullptr;
        CPointFloat64 at;
        if (const HRESULT hr = GetPointFromIPoint(center, &at); FAILED(hr)) return hr;
        ComPtr<CCircleSearchRegion> region(new CCircleSearchRegion());
        // The sign of the radius is dropped: -5 searches the same circle as 5.
        region->Init(at, std::fabs(radius));
        const int searchMethod = method == mcPointInPolygon ? SearchArgs::kIntersect : method;
        // Only the exact value VARIANT_TRUE (-1) sorts; a host that passes 1 gets unsorted
        // records. The pointer to the local point is enough because Run sorts before it returns.
        return Run(region.get(), searchMethod, expression, sort == VARIANT_TRUE ? &at : nullptr, result);
    });
}

HRESULT CLayerSearch::SearchBuffer(IDispatch* shape, double distance, eSearchMethod method, BSTR expression,
                                   IRecordset** result) {
    return Guarded([&]() -> HRESULT {
        if (const HRESULT hr = CheckLayer(); FAILED(hr)) return hr;
        if (!shape || !result) return E_POINTER;
        if (const HRESULT hr = CheckMethod(method); FAILED(hr)) return hr;
        *result = nullptr;
        // GEOS cannot take every number: refuse them here, naming the
        // argument at fault, rather than let the buffer fail.
        if (!GeosAcceptsDistance(distance)) return ReportLayer(kTextInvalidDistance, E_INVALIDARG);
        ComPtr<IShape> geometry;
        // An argument without IShape skips this test and goes on to BufferSearchShape, which gives
        // the verdict on it.
        if (SUCCEEDED(shape->QueryInterface(IID_IShape, reinterpret_cast<void**>(geometry.put()))) && geometry &&
            !GeosAcceptsShape(geometry.get()))
            return ReportLayer(kTextInvalidCoordinates, E_INVALIDARG);
        ComPtr<ISearchRegion> region;
        if (const HRESULT hr = BufferSearchShape(shape, distance, region.put()); FAILED(hr)) return hr;
        // Here method 2 becomes inside, unlike in the shape and distance searches, where it
        // becomes intersect.
        return Run(region.get(), method == mcPointInPolygon ? SearchArgs::kInside : method, expression, nullptr,
                   result);
    });
}

HRESULT CLayerSearch::SearchExpression(BSTR expression, IRecordset** result) {
    return Guarded([&]() -> HRESULT {
        if (const HRESULT hr = CheckLayer(); FAILED(hr)) return hr;
        if (!result) return E_POINTER;
        // Refused because Run takes an empty expression as no filter, and without a region no
        // condition at all would be left.
        if (IsEmptyText(expression)) return ReportLayer(kTextEmptyExpression, E_INVALIDARG);
        *result = nullptr;
        return Run(nullptr, SearchArgs::kInside, expression, nullptr, result);
    });
}

HRESULT CLayerSearch::AllRecords(IRecordset** result) {
    return Guarded([&]() -> HRESULT {
        if (const HRESULT hr = CheckLayer(); FAILED(hr)) return hr;
        if (!result) return E_POINTER;
        *result = nullptr;
        ComPtr<IGeoDS> source;
        if (!layer_->GetDataSource(source.put()) || !source) return E_OUTOFMEMORY;
        ComPtr<IRecset> cursor;
        // A null cursor is a failure here, whereas Run turns it into a Recordset.
        if (!source->GetAllRecords(cursor.put()) || !cursor) return E_OUTOFMEMORY;
        return Hand(cursor.get(), result);
    });
}

HRESULT CLayerSearch::NewRecord(IRecordset** result) {
    return Guarded([&]() -> HRESULT {
        // CheckLayer is not used, so a raster layer is not refused by its kind; the answer depends
        // on whether its source has a table.
        if (!layer_) return E_FAIL;
        if (!result) return E_POINTER;
        *result = nullptr;
        ComPtr<IGeoDS> source;
        if (!layer_->GetDataSource(source.put()) || !source) return E_FAIL;
        ComPtr<IRecset> cursor;
        // The cursor comes from the source's attribute table, not from its shape records; a source
        // that yields none is reported as not editable.
        if (!source->GetTableRecords(cursor.put()) || !cursor) return ReportLayer(kMsgEditingNotSupported, E_FAIL);
        return Hand(cursor.get(), result);
    });
}

}  // namespace korvel
