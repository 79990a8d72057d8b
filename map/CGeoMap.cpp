// The Map's lifetime, interfaces and plain properties.
#include "map/CGeoMap.h"

#include "map/ObjectFactory.h"
#include "map/SelfReference.h"
#include "resources/StringTable.h"
#include "typelib/ErrorReport.h"

#include <cmath>

namespace korvel {

// Builds and tears down a Map and serves its plain settings to the host. Most setters just store a
// member that other parts of the class read later, while width, height and rotation go straight on
// to the shared scaler, so they change the view at once. Getters refuse a null out pointer with
// E_POINTER. Setters that check a range ignore a bad value and still return S_OK, so a host learns
// of the refusal only by reading the property back. The bitmap members work on the picture only
// while one exists.
CGeoMap::CGeoMap() : m_proxy(new CMapProxy) {
    m_proxy->SetMap(this);
    // Made once here, so the getter hands out this same collection on each call.
    m_callouts = CreateClassObject(CLSID_Callouts).query<ICallouts>(IID_ICallouts);
}

// Layers hold a counted pointer to an ICMapProxy, so the proxy can live longer than the Map, and
// its back pointer has to be cleared here.
CGeoMap::~CGeoMap() {
    // Layers that outlive the Map must not reach it any more.
    m_proxy->SetMap(nullptr);
}

bool CGeoMap::QueryPrivateInterface(REFIID riid, void** object) {
    if (riid == IID_IGeometryObject) {
        // The reference is counted on the Map itself, because the inner object forwards AddRef and
        // Release to its owner. The caller's pointer therefore keeps the whole Map alive.
        m_geometryObject.AddRef();
        *object = static_cast<IGeometryObject*>(&m_geometryObject);
        return true;
    }
    return false;
}

IDispatch* CreateMapObject() { return NewObject<CGeoMap>(); }

// Properties.

HRESULT CGeoMap::get_BackColor(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_backColor;
    return S_OK;
}

HRESULT CGeoMap::put_BackColor(int32_t newVal) {
    // Pixels already drawn keep their colour; FillBackColor paints the stored value into the
    // bitmap.
    m_backColor = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_Width(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_width;
    return S_OK;
}

HRESULT CGeoMap::put_Width(int32_t newVal) {
    if (newVal <= 0 || newVal == m_width) return S_OK;
    // The view keeps its scale about its centre.
    const double scale = m_scaler.GetMapScale();
    // The scale must be read before this point, since the new device rectangle changes what the
    // scaler works from. From the default 500 by 400, a width of 800 gives the rectangle 0, 0,
    // 800, 400, and then the old scale is put back.
    m_width = newVal;
    m_scaler.SetDeviceRect(RECT{0, 0, m_width, m_height});
    m_scaler.SetMapScale(scale);
    return S_OK;
}

HRESULT CGeoMap::get_Height(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_height;
    return S_OK;
}

HRESULT CGeoMap::put_Height(int32_t newVal) {
    if (newVal <= 0 || newVal == m_height) return S_OK;
    const double scale = m_scaler.GetMapScale();
    m_height = newVal;
    m_scaler.SetDeviceRect(RECT{0, 0, m_width, m_height});
    m_scaler.SetMapScale(scale);
    return S_OK;
}

HRESULT CGeoMap::get_ImageFormat(::eImageFormat* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<::eImageFormat>(m_imageFormat);
    return S_OK;
}

HRESULT CGeoMap::put_ImageFormat(::eImageFormat newVal) {
    if (newVal >= 0 && newVal <= 3) m_imageFormat = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_JPEGCompression(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_jpegQuality;
    return S_OK;
}

HRESULT CGeoMap::put_JPEGCompression(int32_t newVal) {
    // With the default of 80, setting 101 leaves 80 in place.
    if (newVal >= 0 && newVal <= 100) m_jpegQuality = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_Interlaced(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_interlaced ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeoMap::put_Interlaced(VARIANT_BOOL newVal) {
    // Any nonzero value counts as true, so a host that passes 1 reads back VARIANT_TRUE, which is
    // -1.
    m_interlaced = newVal ? 1 : 0;
    return S_OK;
}

HRESULT CGeoMap::get_Callouts(ICallouts** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<ICallouts>(m_callouts).detach();
    return S_OK;
}

HRESULT CGeoMap::get_DrawingUnits(eDrawingUnits* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eDrawingUnits>(m_drawingUnits);
    return S_OK;
}

HRESULT CGeoMap::put_DrawingUnits(eDrawingUnits newVal) {
    m_drawingUnits = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_SmoothingMode(eSmoothingMode* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<eSmoothingMode>(m_smoothingMode);
    return S_OK;
}

HRESULT CGeoMap::put_SmoothingMode(eSmoothingMode newVal) {
    m_smoothingMode = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_FontQuality(::eFontQuality* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<::eFontQuality>(m_fontQuality);
    return S_OK;
}

HRESULT CGeoMap::put_FontQuality(::eFontQuality newVal) {
    m_fontQuality = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_DrawBackColor(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_drawBackColor ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeoMap::put_DrawBackColor(VARIANT_BOOL newVal) {
    m_drawBackColor = newVal ? 1 : 0;
    return S_OK;
}

HRESULT CGeoMap::get_BackMap(ICMap** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<ICMap>(m_backMap).detach();
    return S_OK;
}

HRESULT CGeoMap::putref_BackMap(ICMap* newVal) {
    // A Map drawn behind itself would hold itself and never be freed.
    if (IsSameObject(newVal, static_cast<ICMap*>(this))) {
        ReportError(kClassId, kTextSelfReference);
        return E_INVALIDARG;
    }
    // Reached only after the self check, so a refused call leaves the earlier back map in place.
    m_backMap = ComPtr<ICMap>(newVal);
    return S_OK;
}

HRESULT CGeoMap::get_RefreshCount(int32_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_refreshCount;
    return S_OK;
}

HRESULT CGeoMap::put_RefreshCount(int32_t newVal) {
    // The smallest accepted count is 100; setting 99 keeps the former value.
    if (newVal >= 100) m_refreshCount = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_MapHdc(intptr_t* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = HasBitmap() ? reinterpret_cast<intptr_t>(m_image->GetDC()) : 0;
    return S_OK;
}

HRESULT CGeoMap::get_ImageOpacity(double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_imageOpacity;
    return S_OK;
}

HRESULT CGeoMap::put_ImageOpacity(double newVal) {
    // NaN fails both comparisons, so it is ignored like any number outside 0 to 1.
    if (newVal >= 0.0 && newVal <= 1.0) m_imageOpacity = newVal;
    return S_OK;
}

HRESULT CGeoMap::get_Rotation(double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_scaler.GetRotation();
    return S_OK;
}

HRESULT CGeoMap::put_Rotation(double newVal) {
    // A turn by NaN or infinity degrees has no direction; it would only
    // poison every coordinate of later renders.
    if (std::isfinite(newVal)) m_scaler.SetRotation(newVal);
    return S_OK;
}

HRESULT CGeoMap::get_IsAnythingPainted(VARIANT_BOOL* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_painted ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CGeoMap::FillBackColor() {
    // Without a bitmap, before a render or after the output has released it, this does nothing and
    // still succeeds.
    if (HasBitmap()) m_image->Clear(static_cast<COLORREF>(m_backColor));
    return S_OK;
}

}  // namespace korvel
