// The Map's layer list: adding layers from the sources a host passes,
// finding, moving and removing them, FileError and Dispose.
#include "map/CGeoMap.h"

#include "datasources/IGeoDS.h"
#include "datasources/ado/CADODS.h"
#include "datasources/ado/CDataSource.h"
#include "datasources/readers/HostReaders.h"
#include "datasources/virtual/CSpatialDS.h"
#include "datasources/virtual/DataTableDS.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/PathHelpers.h"
#include "map/CFeatureRenderer.h"
#include "map/CGeoLayer.h"
#include "map/CExtLayer.h"
#include "map/CLayerImp.h"
#include "map/ILayer.h"
#include "map/IRenderer.h"
#include "map/Module.h"
#include "platform/comrt/VariantValue.h"
#include "platform/comrt/WideString.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <algorithm>

namespace korvel {

namespace {

// {DCD63B81-989A-11D4-A1D1-E42B373BCC40}: the data source behind the
// DynamicPoints, DynamicLayer and Route objects.
constexpr IID IID_LayerDataSource = {0xDCD63B81, 0x989A, 0x11D4, {0xA1, 0xD1, 0xE4, 0x2B, 0x37, 0x3B, 0xCC, 0x40}};
// Layers over that data source all get this ID.
constexpr int kDataSourceObjectLayerId = 1;

bool IsValidIndex(int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

// WmsLayer and CTileLayer objects.
bool IsServiceLayer(IDispatch* object) {
    for (const IID* iid : {&IID_IWmsLayer, &IID_ICTileLayer}) {
        ComPtr<IUnknown> typed;
        if (SUCCEEDED(object->QueryInterface(*iid, reinterpret_cast<void**>(typed.put()))) && typed) return true;
    }
    return false;
}

// The internal layer made from a source, with the name and the extra
// objects the Layer object is given.
struct MadeLayer {
    ComPtr<ILayer> layer;
    std::u16string name;
    ComPtr<IRenderer> renderer;
    ComPtr<IUnknown> source;
};

}  // namespace

HRESULT CGeoMap::get_LayerCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<int32_t>(m_layers.size());
    return S_OK;
}

HRESULT CGeoMap::get_Layer(VARIANT index, ICLayer** pVal) {
    if (!pVal) return E_POINTER;
    Variant value;
    try {
        value = Variant::CopyIndirect(index);
    } catch (...) {
        return E_INVALIDARG;
    }
    const VARIANT& v = value.get();
    if (v.vt == VT_BSTR) {
        try {
            const std::u16string wanted = Trim(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
            for (const ComPtr<ICLayer>& layer : m_layers) {
                BSTR name = nullptr;
                if (FAILED(layer->get_Name(&name))) continue;
                const bool same = EqualsNoCase(std::u16string_view(name ? name : u"", SysStringLen(name)), wanted);
                SysFreeString(name);
                if (same) {
                    *pVal = ComPtr<ICLayer>(layer).detach();
                    return S_OK;
                }
            }
        } catch (...) {
        }
        return ReportError(CLSID_Map, kMsgInvalidLayerName);
    }
    int32_t number = 0;
    if (v.vt == VT_I4)
        number = v.lVal;
    else if (v.vt == VT_I2)
        number = v.iVal;
    else
        return E_INVALIDARG;
    if (!IsValidIndex(number, m_layers.size())) {
        ReportError(CLSID_Map, kMsgInvalidLayerNumber);
        return E_INVALIDARG;
    }
    *pVal = ComPtr<ICLayer>(m_layers[number]).detach();
    return S_OK;
}

HRESULT CGeoMap::AddLayer(VARIANT source, VARIANT_BOOL* result) { return AddLayerEx(source, VARIANT_TRUE, result); }

HRESULT CGeoMap::AddLayerEx(VARIANT source, VARIANT_BOOL setInitExtent, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    *result = AddLayerFrom(source, u"", setInitExtent != 0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeoMap::AddLayerEnc(VARIANT source, BSTR password, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    const std::u16string text(password ? password : u"", SysStringLen(password));
    *result = AddLayerFrom(source, text, true) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

namespace {

// FileError of an add whose argument is no kind of layer source at all.
constexpr char16_t kNotALayerSource[] =
    u"The layer source must be a file path, an ADO recordset, a table or spatial reader, or a layer object.";

}  // namespace

bool CGeoMap::AddLayerFrom(const VARIANT& source, const std::u16string& password, bool setInitExtent) {
    m_fileError.clear();
    std::u16string openWarning;
    try {
        MadeLayer made;
        Variant value;
        bool database = false;
        if (source.vt == VT_TABLEREADER || source.vt == VT_SPATIALREADER) {
            // The reader is the library's from here on: its source releases
            // it, also when the add fails below.
            VARIANT carrier = source;
            ComPtr<IGeoDS> dataSource;
            if (source.vt == VT_TABLEREADER) {
                TableReaderPtr reader = TakeTableReader(&carrier);
                if (!reader) return false;
                dataSource = ComPtr<IGeoDS>(new DataTableDS(std::move(reader)));
            } else {
                SpatialReaderPtr reader = TakeSpatialReader(&carrier);
                if (!reader) return false;
                dataSource = ComPtr<IGeoDS>(new CSpatialDS(std::move(reader)));
            }
            made.layer = ComPtr<ILayer>::Adopt(CreateVectorLayer(dataSource.get(), m_layerCounter));
            made.name = u"DatabaseLayer";
            database = true;
        } else {
            value = Variant::CopyIndirect(source);
        }
        const VARIANT& v = value.get();
        ComPtr<_Recordset> recordset;
        if (v.vt == VT_DISPATCH && v.pdispVal)
            v.pdispVal->QueryInterface(IID__Recordset, reinterpret_cast<void**>(recordset.put()));
        if (database) {
            // made above
        } else if (recordset) {
            DRect extent;
            ComPtr<IRectangle> rectangle;
            v.pdispVal->QueryInterface(IID_IRectangle, reinterpret_cast<void**>(rectangle.put()));
            if (rectangle) {
                double left = 0, top = 0, right = 0, bottom = 0;
                rectangle->get_Left(&left);
                rectangle->get_Top(&top);
                rectangle->get_Right(&right);
                rectangle->get_Bottom(&bottom);
                extent = DRect(left, top, right, bottom);
            }
            // A dataSource opened this recordset for the layer, so the layer
            // closes it; a host's recordset and connection stay the host's.
            ComPtr<IMyDataSource> described;
            v.pdispVal->QueryInterface(IID_IMyDataSource, reinterpret_cast<void**>(described.put()));
            ComPtr<IGeoDS> dataSource;
            std::u16string refusal;
            if (!OpenAdoLayer(recordset.get(), extent, static_cast<bool>(described), dataSource.put(), &refusal)) {
                m_fileError = std::move(refusal);
                return false;
            }
            made.layer = ComPtr<ILayer>::Adopt(CreateVectorLayer(dataSource.get(), m_layerCounter));
            made.name = u"DatabaseLayer";
        } else if (v.vt == VT_BSTR) {
            const std::u16string path(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
            char16_t error[kOpenErrorCapacity] = {};
            ComPtr<IGeoDS> dataSource;
            const int opened = OpenVectorDataSource(path, password, dataSource.put(), error);
            if (opened && dataSource) {
                made.layer = ComPtr<ILayer>::Adopt(CreateVectorLayer(dataSource.get(), m_layerCounter));
                // The layer opened without a part it could not read (its
                // projection file): the reason is kept for the host.
                openWarning = error;
            } else {
                // The raster format that took the file up explains its
                // refusal; a file no raster format knows keeps the vector
                // readers' reason.
                std::u16string refusal;
                made.layer = ComPtr<ILayer>::Adopt(OpenRasterLayer(path, Module().extFormats, &refusal));
                m_fileError = refusal.empty() ? std::u16string(error) : refusal;
            }
            made.name = GetFileTitle(path);
        } else if (v.vt == VT_DISPATCH && v.pdispVal && IsServiceLayer(v.pdispVal)) {
            // A WmsLayer or CTileLayer joins with its own internal layer and
            // stays the Layer's source object.
            v.pdispVal->QueryInterface(IID_ILayer, reinterpret_cast<void**>(made.layer.put()));
            made.source = ComPtr<IUnknown>(static_cast<IUnknown*>(v.pdispVal));
        } else if (v.vt == VT_DISPATCH && v.pdispVal) {
            ComPtr<IGeoDS> dataSource;
            v.pdispVal->QueryInterface(IID_LayerDataSource, reinterpret_cast<void**>(dataSource.put()));
            if (!dataSource) {
                // A dataSource is a layer source whose recordset did not
                // open: its reason, not the kinds of source, tells the host
                // what to mend.
                ComPtr<IMyDataSource> described;
                v.pdispVal->QueryInterface(IID_IMyDataSource, reinterpret_cast<void**>(described.put()));
                m_fileError = described ? DescribeDataSourceFailure(described.get()) : u"";
                if (m_fileError.empty()) m_fileError = kNotALayerSource;
                return false;
            }
            made.layer = ComPtr<ILayer>::Adopt(CreateVectorLayer(dataSource.get(), kDataSourceObjectLayerId));
            if (!made.layer) return false;
            made.layer->SetLabelField(u"LABEL");
            made.name = dataSource->GetSourceKind() == SourceKind::Points ? u"DynamicPoints" : u"DynamicLayer";
            v.pdispVal->QueryInterface(IID_IRenderer, reinterpret_cast<void**>(made.renderer.put()));
        } else {
            m_fileError = kNotALayerSource;
            return false;
        }
        if (!made.layer) return false;

        ComPtr<CGeoLayer> layer(NewObject<CGeoLayer>());
        if (!layer) return false;
        layer->Release();  // the ComPtr holds the one reference
        layer->Attach(m_proxy.get(), made.layer.get(), made.name, made.renderer.get(), made.source.get());

        const ComPtr<ICLayer> entry(static_cast<ICLayer*>(layer.get()));
        m_layers.insert(m_layers.begin(), entry);
        try {
            const DRect saved = m_scaler.GetFittedExtent();
            ZoomFullStep();
            const bool zoomToLayer = m_layers.size() == 1 && setInitExtent && (!m_viewSetByHost || m_layerCounter <= 1);
            m_scaler.SetVisibleExtent(zoomToLayer ? m_scaler.GetFullExtent() : saved);
        } catch (...) {
            // The add failed after the insert: the list is as it was.
            auto it = std::find(m_layers.begin(), m_layers.end(), entry);
            if (it != m_layers.end()) m_layers.erase(it);
            return false;
        }
        ++m_layerCounter;
        // What a format tried before the one that opened the file refused
        // is no error of this add; what the opened source left out is.
        m_fileError = openWarning;
        return true;
    } catch (...) {
        return false;
    }
}

HRESULT CGeoMap::RemoveLayer(int32_t index) {
    if (!IsValidIndex(index, m_layers.size())) {
        ReportError(CLSID_Map, kMsgInvalidLayerNumber);
        return E_INVALIDARG;
    }
    m_layers.erase(m_layers.begin() + index);
    return S_OK;
}

HRESULT CGeoMap::MoveLayer(int32_t From, int32_t To) {
    if (!IsValidIndex(From, m_layers.size()) || !IsValidIndex(To, m_layers.size())) {
        ReportError(CLSID_Map, kMsgInvalidLayerNumber);
        return E_INVALIDARG;
    }
    if (From < To)
        std::rotate(m_layers.begin() + From, m_layers.begin() + From + 1, m_layers.begin() + To + 1);
    else if (From > To)
        std::rotate(m_layers.begin() + To, m_layers.begin() + From, m_layers.begin() + From + 1);
    return S_OK;
}

HRESULT CGeoMap::RemoveAllLayers() {
    while (!m_layers.empty()) m_layers.erase(m_layers.begin());
    return S_OK;
}

HRESULT CGeoMap::RemoveLayerByID(ICLayer* layer) {
    if (!layer) return E_INVALIDARG;
    ComPtr<ILayer> inner;
    if (FAILED(layer->QueryInterface(IID_ILayer, reinterpret_cast<void**>(inner.put()))) || !inner)
        return E_INVALIDARG;
    // Several layers may share an ID (every layer over a DynamicPoints,
    // DynamicLayer or Route source has 1): the layer removed is the one
    // whose internal layer is the given Layer's own.
    for (auto it = m_layers.begin(); it != m_layers.end(); ++it) {
        ComPtr<ILayer> candidate = it->query<ILayer>(IID_ILayer);
        if (candidate && candidate.get() == inner.get()) {
            m_layers.erase(it);
            break;
        }
    }
    return S_OK;
}

HRESULT CGeoMap::IsLayerVisible(VARIANT layer, VARIANT_BOOL* result) {
    if (!result) return E_POINTER;
    ComPtr<ICLayer> found;
    const HRESULT hr = get_Layer(layer, found.put());
    if (FAILED(hr)) return hr;
    *result = IsLayerVisibleAtScale(found.get()) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeoMap::get_FileError(BSTR* pVal) {
    if (!pVal) return E_INVALIDARG;
    try {
        *pVal = SysAllocStringLen(m_fileError.data(), static_cast<UINT>(m_fileError.size()));
        m_fileError.clear();
        return *pVal ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CGeoMap::Dispose() {
    return Guarded([&] {
        for (const ComPtr<ICLayer>& layer : m_layers) {
            ComPtr<IFeatureRenderer> renderer;
            if (SUCCEEDED(layer->get_Renderer(renderer.put())) && renderer) {
                if (CFeatureRenderer* own = CFeatureRenderer::FromInterface(renderer.get())) own->ReleaseDrawingObjects();
            }
            if (ComPtr<ILayer> inner = layer.query<ILayer>(IID_ILayer)) inner->Close();
        }
        m_layers.clear();
        if (m_callouts) m_callouts->Clear();
        m_queue.Empty();
        m_queue.ResetExtent();
        m_image.reset();
        m_spareImage.reset();
        return S_OK;
    });
}

}  // namespace korvel
