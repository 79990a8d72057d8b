/*
 * Keeps a web map service's settings in plain members and hands them back through property calls,
 * while the extent lives in the internal layer that a Map obtains through QueryPrivateInterface.
 * Text comes in through TextOf and goes out through CopyText, so callers get their own BSTR.
 * Getters check the out-pointer before writing, and the indexed ones then check the index. Setters
 * need no particular order, since none depends on another.
 */
#include "map/CWmsLayer.h"

#include "typelib/ErrorReport.h"

namespace korvel {

namespace {

// The explicit length keeps embedded nulls, and an empty text still yields an allocated BSTR, so a
// null result can only mean that memory ran out.
HRESULT CopyText(const std::u16string& text, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

// SysStringLen answers 0 for null, and the literal spares the string constructor a null pointer.
std::u16string TextOf(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

}  // namespace

IDispatch* CreateWmsLayerObject() { return NewObject<CWmsLayer>(); }

CWmsLayer::CWmsLayer() : m_layer(new CServiceLayerImp(LayerSourceType::Wms)) {}

bool CWmsLayer::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_ILayer) return false;
    // This reference belongs to the caller, who must release it.
    m_layer->AddRef();
    *object = static_cast<ILayer*>(m_layer.get());
    return true;
}

HRESULT CWmsLayer::AddLayer(BSTR Layer, BSTR style) {
    if (!Layer) return E_INVALIDARG;
    try {
        m_layers.push_back(SWmsInfo{TextOf(Layer), TextOf(style)});
    } catch (...) {
        // Nothing was appended; the call still succeeds.
    }
    return S_OK;
}

HRESULT CWmsLayer::ClearLayers() {
    m_layers.clear();
    return S_OK;
}

HRESULT CWmsLayer::get_ImageFormat(::eImageFormat* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<::eImageFormat>(m_imageFormat);
    return S_OK;
}

HRESULT CWmsLayer::put_ImageFormat(::eImageFormat newVal) {
    m_imageFormat = newVal;
    return S_OK;
}

HRESULT CWmsLayer::get_Transparent(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_transparent;
    return S_OK;
}

HRESULT CWmsLayer::put_Transparent(VARIANT_BOOL newVal) {
    m_transparent = newVal;
    return S_OK;
}

HRESULT CWmsLayer::get_ServiceUrl(BSTR* pVal) { return CopyText(m_serviceUrl, pVal); }

HRESULT CWmsLayer::put_ServiceUrl(BSTR newVal) {
    if (!newVal) return S_OK;
    return Guarded([&] {
        // TextOf builds the new string before the assignment, so if that allocation throws, the
        // old text is kept.
        m_serviceUrl = TextOf(newVal);
        return S_OK;
    });
}

HRESULT CWmsLayer::get_BackColor(OLE_COLOR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_backColor;
    return S_OK;
}

HRESULT CWmsLayer::put_BackColor(OLE_COLOR newVal) {
    m_backColor = newVal;
    return S_OK;
}

HRESULT CWmsLayer::get_LayerCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<int32_t>(m_layers.size());
    return S_OK;
}

HRESULT CWmsLayer::get_LayerName(int32_t Index, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    // With two sub-layers, 0 and 1 pass while -1 and 2 are refused before the vector is indexed.
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    return CopyText(m_layers[Index].layerName, pVal);
}

HRESULT CWmsLayer::get_LayerStyle(int32_t Index, BSTR* pVal) {
    if (!pVal) return E_POINTER;
    if (!IsValidIndex(Index)) return E_INVALIDARG;
    return CopyText(m_layers[Index].style, pVal);
}

HRESULT CWmsLayer::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<IRectangle>(m_layer->GetExtentObject()).detach();
    return S_OK;
}

HRESULT CWmsLayer::putref_Extent(IRectangle* newVal) {
    // Once set, an extent can be replaced through this property but not removed.
    if (newVal) m_layer->SetExtentObject(newVal);
    return S_OK;
}

HRESULT CWmsLayer::get_Version(BSTR* pVal) { return CopyText(m_version, pVal); }

HRESULT CWmsLayer::put_Version(BSTR newVal) {
    if (!newVal) return S_OK;
    return Guarded([&] {
        m_version = TextOf(newVal);
        return S_OK;
    });
}

HRESULT CWmsLayer::get_ExceptionFormat(BSTR* pVal) { return CopyText(m_exceptionFormat, pVal); }

HRESULT CWmsLayer::put_ExceptionFormat(BSTR newVal) {
    return Guarded([&] {
        m_exceptionFormat = TextOf(newVal);
        return S_OK;
    });
}

}  // namespace korvel
