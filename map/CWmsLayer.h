// The WmsLayer automation object: a web map service's settings kept in a
// Map's layer list for the host, which builds the requests and draws the
// layer itself. Nothing is fetched or drawn here.
//
// Added to a Map, the object joins through its own internal layer and
// becomes the Layer's LayerSource: both are shared, so later changes show
// to every Map and host that holds them.
#ifndef KORVEL_MAP_CWMSLAYER_H
#define KORVEL_MAP_CWMSLAYER_H

#include <korvel/korvel.h>

#include "map/CServiceLayerImp.h"
#include "platform/comrt/ComObject.h"
#include "platform/comrt/ComPtr.h"

#include <string>
#include <vector>

namespace korvel {

struct SWmsInfo {
    std::u16string layerName;
    std::u16string style;
};

class CWmsLayer final : public CDispatchObject<CWmsLayer, IWmsLayer> {
public:
    static constexpr const CLSID& kClassId = CLSID_WmsLayer;
    static constexpr bool kSupportsErrorInfo = true;

    CWmsLayer();

    // A null Layer is E_INVALIDARG; a null style is stored as "".
    HRESULT AddLayer(BSTR Layer, BSTR style) override;
    HRESULT ClearLayers() override;
    HRESULT get_ImageFormat(::eImageFormat* pVal) override;
    // Any value is kept.
    HRESULT put_ImageFormat(::eImageFormat newVal) override;
    HRESULT get_Transparent(VARIANT_BOOL* pVal) override;
    HRESULT put_Transparent(VARIANT_BOOL newVal) override;
    HRESULT get_ServiceUrl(BSTR* pVal) override;
    // A null text is ignored.
    HRESULT put_ServiceUrl(BSTR newVal) override;
    HRESULT get_BackColor(OLE_COLOR* pVal) override;
    HRESULT put_BackColor(OLE_COLOR newVal) override;
    HRESULT get_LayerCount(int32_t* pVal) override;
    // An index outside the sub-layers is E_INVALIDARG.
    HRESULT get_LayerName(int32_t Index, BSTR* pVal) override;
    HRESULT get_LayerStyle(int32_t Index, BSTR* pVal) override;
    // The host's Rectangle itself (Nothing when none was set): later
    // changes to it move the layer's extent.
    HRESULT get_Extent(IRectangle** pVal) override;
    // Nothing is ignored.
    HRESULT putref_Extent(IRectangle* newVal) override;
    HRESULT get_Version(BSTR* pVal) override;
    // A null text is ignored.
    HRESULT put_Version(BSTR newVal) override;
    HRESULT get_ExceptionFormat(BSTR* pVal) override;
    // A null text empties it.
    HRESULT put_ExceptionFormat(BSTR newVal) override;

    // IID_ILayer: the internal layer with one reference.
    bool QueryPrivateInterface(REFIID riid, void** object);

private:
    bool IsValidIndex(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_layers.size(); }

    ComPtr<CServiceLayerImp> m_layer;
    std::vector<SWmsInfo> m_layers;
    VARIANT_BOOL m_transparent = 0;
    int32_t m_imageFormat = mcGIF;
    std::u16string m_serviceUrl;
    std::u16string m_version = u"1.1.1";
    OLE_COLOR m_backColor = 0xFFFFFFFF;
    std::u16string m_exceptionFormat = u"application/vnd.ogc.se_inimage";
};

// For the class table: a new WmsLayer with one reference, or null.
IDispatch* CreateWmsLayerObject();

}  // namespace korvel

#endif
