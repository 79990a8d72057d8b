// The CTileLayer automation object: a tile service's place in a Map's layer
// list with its native extent and cache name, for the host, which fetches
// and draws the tiles itself. Nothing is fetched or drawn here.
#ifndef KORVEL_MAP_CCTILELAYER_H
#define KORVEL_MAP_CCTILELAYER_H

#include <korvel/korvel.h>

#include "map/CServiceLayerImp.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <optional>
#include <string>

namespace korvel {

class CCTileLayer final : public CDispatchObject<CCTileLayer, ICTileLayer> {
public:
    static constexpr const CLSID& kClassId = CLSID_CTileLayer;
    static constexpr bool kSupportsErrorInfo = true;

    CCTileLayer();

    // Copies the Rectangle's Left, Top, Right and Bottom; Nothing is
    // ignored. An extent never set, or set to four zeros, is none.
    HRESULT putref_NativeExtent(IRectangle* newVal) override;
    // Null until a text is put.
    HRESULT get_TileCacheID(BSTR* pVal) override;
    // A null text clears it.
    HRESULT put_TileCacheID(BSTR newVal) override;

    // IID_ILayer: the internal layer with one reference.
    bool QueryPrivateInterface(REFIID riid, void** object);

private:
    ComPtr<CServiceLayerImp> m_layer;
    std::optional<std::u16string> m_tileCacheId;
};

// For the class table: a new CTileLayer with one reference, or null.
IDispatch* CreateTileLayerObject();

}  // namespace korvel

#endif
