/*
 * Keeps a tile cache name itself and passes the native extent to an inner service layer, which
 * QueryPrivateInterface hands out to callers asking for ILayer.
 */
#include "map/CCTileLayer.h"

#include "typelib/ErrorReport.h"

namespace korvel {

IDispatch* CreateTileLayerObject() { return NewObject<CCTileLayer>(); }

CCTileLayer::CCTileLayer() : m_layer(new CServiceLayerImp(LayerSourceType::Tile)) {}

bool CCTileLayer::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid != IID_ILayer) return false;
    // The reference is taken on the inner layer, whose pointer is returned, not on this object.
    m_layer->AddRef();
    *object = static_cast<ILayer*>(m_layer.get());
    return true;
}

HRESULT CCTileLayer::putref_NativeExtent(IRectangle* newVal) {
    if (!newVal) return S_OK;
    DRect extent;
    // The four sides are read before the layer is touched, so a failing getter leaves the old
    // extent. Top is the larger y.
    if (FAILED(newVal->get_Left(&extent.xmin)) || FAILED(newVal->get_Top(&extent.ymax)) ||
        FAILED(newVal->get_Right(&extent.xmax)) || FAILED(newVal->get_Bottom(&extent.ymin)))
        return E_INVALIDARG;
    m_layer->SetNativeExtent(extent);
    return S_OK;
}

HRESULT CCTileLayer::get_TileCacheID(BSTR* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // An empty text that was put comes back as an empty string, not as null.
    if (!m_tileCacheId) return S_OK;
    *pVal = SysAllocStringLen(m_tileCacheId->data(), static_cast<UINT>(m_tileCacheId->size()));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CCTileLayer::put_TileCacheID(BSTR newVal) {
    return Guarded([&] {
        if (newVal)
            m_tileCacheId.emplace(newVal, SysStringLen(newVal));
        else
            m_tileCacheId.reset();
        return S_OK;
    });
}

}  // namespace korvel
