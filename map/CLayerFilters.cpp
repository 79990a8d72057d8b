/*
 * Turns the host's COM arguments into calls on the internal layer and records in the shared state
 * what the host set, so the getters answer from that state without asking the layer. The shape and
 * the expression reach the layer at once, while the method is only stored until the next shape is
 * set. Relates are not recorded here; they live in the layer alone. Setters that need the layer
 * run inside Guarded and answer E_FAIL without one.
 */
#include "map/CLayerFilters.h"

#include "datasources/IGeoDS.h"
#include "datasources/ISearchRegion.h"
#include "datasources/ado/CADODS.h"
#include "datasources/expression/CExprProcessor.h"
#include "datasources/readers/HostReaders.h"
#include "datasources/regions/CreateShapeSearchRegion.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// COM treats a null BSTR as an empty string, so it is passed on as empty text rather than as null.
const char16_t* TextOf(BSTR text) { return text ? text : u""; }

}  // namespace

HRESULT CLayerFilters::GetFilterShape(ICShape** out) const {
    if (!out) return E_INVALIDARG;
    *out = state_.shape.get();
    // The caller receives a reference of its own and must release it. With no filter set the
    // answer is null and S_OK.
    if (*out) (*out)->AddRef();
    return S_OK;
}

HRESULT CLayerFilters::PutFilterShape(ICShape* shape) {
    return Guarded([&]() -> HRESULT {
        if (!layer_) return E_FAIL;
        if (!shape) {
            layer_->SetFilterShape(nullptr, state_.method);
            state_.shape = nullptr;
            return S_OK;
        }
        ComPtr<ISearchRegion> region;
        if (const HRESULT hr = ShapeArgToSearch(shape, region.put()); FAILED(hr)) return hr;
        layer_->SetFilterShape(region.get(), state_.method);
        // Recorded after the layer has taken the region, so the getter reports only a shape that
        // is in force.
        state_.shape = ComPtr<ICShape>(shape);
        return S_OK;
    });
}

HRESULT CLayerFilters::GetFilterMethod(eSearchMethod* out) const {
    if (!out) return E_POINTER;
    *out = static_cast<eSearchMethod>(state_.method);
    return S_OK;
}

// Needs no layer, as the value is only stored; unlike the other setters it also succeeds without
// one.
HRESULT CLayerFilters::PutFilterMethod(eSearchMethod method) {
    if (method != mcInside && method != mcIntersect) {
        ReportError(CLSID_Layer, kMsgInvalidFilterMethod);
        return E_INVALIDARG;
    }
    state_.method = method;
    return S_OK;
}

HRESULT CLayerFilters::GetFilterExpression(BSTR* out) const {
    if (!out) return E_INVALIDARG;
    // The conditional yields a temporary copy in both cases, and binding it to the const reference
    // keeps it alive until the function returns.
    const std::u16string& text = state_.expression ? *state_.expression : std::u16string();
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLayerFilters::PutFilterExpression(BSTR text) {
    return Guarded([&]() -> HRESULT {
        if (!layer_) return E_FAIL;
        // An empty text (what an Empty VARIANT becomes) sets no filter: it
        // clears the one there is, rather than hiding every feature.
        if (!text || SysStringLen(text) == 0) {
            state_.expression.reset();
            layer_->SetFilterExpression(nullptr);
            return S_OK;
        }
        std::u16string expression(text, SysStringLen(text));
        // A BSTR may hold NUL characters, but the layer takes NUL-terminated text and would see
        // only the part before the first one.
        if (expression.find(u'\0') != std::u16string::npos) {
            ReportError(CLSID_Layer, kTextExpressionWithNul);
            return E_INVALIDARG;
        }
        state_.expression = std::move(expression);
        layer_->SetFilterExpression(state_.expression->c_str());
        // The layer keeps even a text that does not compile (it then draws
        // nothing, and compiles it again at each draw, when the fields may
        // have changed); the host learns at once why it draws nothing.
        ComPtr<IGeoDS> source;
        // Without a source there are no fields to compile against, so the text is kept unjudged.
        if (!layer_->GetDataSource(source.put()) || !source) return S_OK;
        ComPtr<CExprProcessor> check(new CExprProcessor());
        const HRESULT hr = check->Compile(source->GetFieldDesc(), state_.expression->c_str());
        if (SUCCEEDED(hr)) return S_OK;
        const std::u16string reason = check->ErrorDescription();
        const std::u16string description =
            reason.empty() ? u"Invalid expression syntax" : u"Invalid expression syntax: " + reason;
        ReportError(CLSID_Layer, description.c_str());
        return hr;
    });
}

HRESULT CLayerFilters::AddRelate(BSTR fromField, const VARIANT& dataSource, BSTR toField, VARIANT_BOOL* result) {
    return Guarded([&]() -> HRESULT {
        // Set first, so that each early return below leaves a defined answer.
        if (result) *result = VARIANT_FALSE;
        if (!layer_) return E_FAIL;
        // A variable passed by reference arrives as VT_BYREF with one more level of pointer. The
        // object is borrowed from the VARIANT and not released here.
        IDispatch* object = nullptr;
        if (dataSource.vt == VT_DISPATCH)
            object = dataSource.pdispVal;
        else if (dataSource.vt == (VT_BYREF | VT_DISPATCH) && dataSource.ppdispVal)
            object = *dataSource.ppdispVal;
        if (!object) return S_OK;
        ComPtr<CADODS> table;
        if (!OpenAdoLayerFromObject(object, table.put()) || !table) return S_OK;
        const int ok = layer_->AddRelate(TextOf(fromField), TextOf(toField), table.get());
        if (result) *result = ok ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CLayerFilters::AddRelateDT(BSTR fromField, intptr_t dataTable, BSTR toField, VARIANT_BOOL* result) {
    // The reader is ours from here on: released once, whatever happens.
    TableReaderPtr reader(reinterpret_cast<ITableReader*>(dataTable));
    return Guarded([&]() -> HRESULT {
        if (result) *result = VARIANT_FALSE;
        if (!layer_) return E_FAIL;
        if (!reader) return S_OK;
        // release() ends the ownership held here, as AddRelateTable takes the reader over at once.
        // On the earlier returns it is still held and is freed on leaving.
        const int ok = layer_->AddRelateTable(TextOf(fromField), TextOf(toField), reader.release());
        if (result) *result = ok ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CLayerFilters::RemoveRelates() {
    return Guarded([&]() -> HRESULT {
        if (!layer_) return E_FAIL;
        layer_->RemoveRelates();
        return S_OK;
    });
}

}  // namespace korvel
