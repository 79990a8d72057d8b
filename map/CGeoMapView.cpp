// The Map's view, units, conversions and settings by code. Every change of
// the view goes through the scaler's fitting; the members here decide what
// is kept around it (mostly the map scale).
#include "map/CGeoMap.h"

#include "geometry/FiniteRect.h"
#include "geometry/common/Exceptions.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/objects/CMyRectangleObj.h"
#include "geometry/objects/CPointObj.h"
#include "geometry/objects/ObjectConversions.h"
#include "geometry/units/UnitsOfMeasure.h"
#include "map/ILayer.h"
#include "map/LayerExtent.h"
#include "typelib/ErrorReport.h"

#include <cmath>
#include <limits>

namespace korvel {

namespace {

// Settings by code (SetProp, GetProp).
constexpr int32_t kPropMinUnitsPerPixel = 1;
// The stored value takes effect in PrepareImageForOutput, and only when above 0; 0 or less leaves
// the image resolution as it is.
constexpr int32_t kPropOutputResolution = 2;
constexpr int32_t kPropDpi = 3;

// Truncates towards zero into the int32 range; out-of-range values clamp
// and NaN gives `fallback`.
int32_t TruncToInt32(double v, int32_t fallback) {
    // NaN must be caught first: it fails both range tests below and would reach the cast, which is
    // undefined for NaN and for values outside int32. With the guards, 2.9 gives 2, -2.9 gives -2
    // and 1e12 gives 2147483647.
    if (std::isnan(v)) return fallback;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

bool ScaleOutside(double scale, double minScale, double maxScale) {
    if (minScale > 0 && std::floor(minScale) > std::floor(scale)) return true;
    if (maxScale > 0 && std::floor(maxScale) < std::floor(scale)) return true;
    return false;
}

}  // namespace

// Failure is reported by exception, so the callers here run it inside a Guarded body.
CPointFloat64 CGeoMap::ReadPoint(IPoint* point) {
    CPointFloat64 p;
    if (FAILED(GetPointFromIPoint(point, &p))) throw CInvalidArgException();
    return p;
}

DRect CGeoMap::ReadRectangle(IRectangle* rect) {
    DRect r;
    if (FAILED(GetRectFromIRectangle(rect, &r))) throw CInvalidArgException();
    return NormalizeRect(r);
}

// Adopt takes over the reference the new object comes with. Callers that return the point to the
// host detach it, which passes on that same reference.
ComPtr<IPoint> CGeoMap::NewPoint(double x, double y) {
    ComPtr<IPoint> point = ComPtr<IPoint>::Adopt(NewPointObject({x, y}));
    if (!point) throw CMemoryException();
    return point;
}

ComPtr<IRectangle> CGeoMap::NewRectangle(const DRect& rect) {
    ComPtr<IRectangle> r = ComPtr<IRectangle>::Adopt(NewRectangleObject(rect));
    if (!r) throw CMemoryException();
    return r;
}

// The pointer carries a reference that the caller must release; the callers here wrap it in
// ComPtr::Adopt. Null means no coordinate system or one that cannot supply its inner system.
ICoordSys* CGeoMap::GetMapCoordSys() {
    if (!m_coordSystem) return nullptr;
    intptr_t system = 0;
    if (FAILED(m_coordSystem->GetICoordSys(&system))) return nullptr;
    return reinterpret_cast<ICoordSys*>(system);
}

// An extent set by the host wins outright and nothing is summed. Otherwise the result joins the
// layers, visible or not, with the queued items and the cached extent, and stays empty when none
// of them has one.
DRect CGeoMap::ComputeFullExtent() {
    if (!m_hostFullExtent.IsEmpty()) return m_hostFullExtent;
    DRect full;
    const ComPtr<ICoordSys> mapSystem = ComPtr<ICoordSys>::Adopt(GetMapCoordSys());
    // Declared after mapSystem so that it is destroyed before it, while the system it refers to is
    // still alive.
    const ReleaseTransformBuffers buffers(mapSystem.get());
    for (const ComPtr<ICLayer>& layer : m_layers) {
        ComPtr<ILayer> inner = layer.query<ILayer>(IID_ILayer);
        if (!inner) continue;
        // A database layer whose table gives no extent has its records'.
        DRect extent = LayerExtent(inner.get());
        if (extent.IsEmpty()) continue;
        // Unchanged when either system is missing or unknown.
        TransformRectBetween(inner->GetCoordSys(), mapSystem.get(), &extent);
        // A layer whose extent cannot be placed (a transform gone wild) must
        // not blank the others.
        if (!IsFiniteRect(extent)) continue;
        full.Union(extent);
    }
    // These two are joined without a transform, so they must already be in the map's coordinates.
    full.Union(m_queue.GetExtent());
    full.Union(m_cachedLayersExtent);
    return full;
}

// Refits the scaler to the current picture size and full extent. Unlike ZoomFull it leaves
// m_viewSetByHost alone, so callers can use it as one step of a larger change.
void CGeoMap::ZoomFullStep() { m_scaler.SetView(RECT{0, 0, m_width, m_height}, ComputeFullExtent()); }

bool CGeoMap::IsLayerVisibleAtScale(ICLayer* layer) {
    VARIANT_BOOL visible = VARIANT_FALSE;
    if (FAILED(layer->get_Visible(&visible)) || !visible) return false;
    const double scale = m_scaler.GetMapScale();
    // Without a usable scale the limits cannot be compared, so visibility alone decides.
    if (scale <= 0) return true;
    // A getter that fails without writing leaves -1, which ScaleOutside reads as no limit.
    double minScale = -1, maxScale = -1;
    layer->get_MinScale(&minScale);
    layer->get_MaxScale(&maxScale);
    return !ScaleOutside(scale, minScale, maxScale);
}

// Labels have to pass the layer's own visibility and scale limits first, then their separate label
// limits.
bool CGeoMap::AreLabelsVisibleAtScale(ICLayer* layer) {
    if (!IsLayerVisibleAtScale(layer)) return false;
    const double scale = m_scaler.GetMapScale();
    if (scale <= 0) return true;
    double minScale = -1, maxScale = -1;
    layer->get_LabelMinScale(&minScale);
    layer->get_LabelMaxScale(&maxScale);
    return !ScaleOutside(scale, minScale, maxScale);
}

// View.

HRESULT CGeoMap::get_Extent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        // Reading the extent can change the view: an empty one is first fitted to the full extent.
        // If that is empty too, the host gets an empty rectangle and S_OK.
        if (m_scaler.GetFittedExtent().IsEmpty()) {
            const DRect full = ComputeFullExtent();
            if (!full.IsEmpty()) {
                // The scaler fits only inside a full extent of its own.
                if (m_scaler.GetFullExtent().IsEmpty())
                    m_scaler.SetView(RECT{0, 0, m_width, m_height}, full);
                else
                    m_scaler.SetVisibleExtent(full);
            }
        }
        *pVal = NewRectangle(m_scaler.GetFittedExtent()).detach();
        return S_OK;
    });
}

HRESULT CGeoMap::putref_Extent(IRectangle* newVal) {
    if (!newVal) return E_POINTER;
    return Guarded([&] {
        // A rectangle that cannot be read throws here, before either the view or the flag has
        // changed.
        m_scaler.SetVisibleExtent(ReadRectangle(newVal));
        m_viewSetByHost = 1;
        return S_OK;
    });
}

HRESULT CGeoMap::get_FullExtent(IRectangle** pVal) {
    if (!pVal) return E_POINTER;
    return Guarded([&] {
        *pVal = NewRectangle(ComputeFullExtent()).detach();
        return S_OK;
    });
}

// The scale is read before the refit and put back after it, so a new full extent does not zoom the
// map. Null drops the host's extent, and ComputeFullExtent then goes back to the layers. An empty
// or non-finite rectangle is ignored, still with S_OK.
HRESULT CGeoMap::putref_FullExtent(IRectangle* newVal) {
    return Guarded([&] {
        const double scale = m_scaler.GetMapScale();
        if (newVal) {
            const DRect full = ReadRectangle(newVal);
            if (!full.IsEmpty() && IsFiniteRect(full)) {
                // Must be stored before ZoomFullStep, which reads it back through
                // ComputeFullExtent.
                m_hostFullExtent = full;
                ZoomFullStep();
            }
        } else {
            m_hostFullExtent.SetEmpty();
        }
        m_scaler.SetMapScale(scale);
        return S_OK;
    });
}

// Also called by RunPasses when the fitted extent is empty and by OnLayerCoordSysChanged, so
// m_viewSetByHost can become 1 without a direct call from the host.
HRESULT CGeoMap::ZoomFull() {
    return Guarded([&] {
        ZoomFullStep();
        m_scaler.SetVisibleExtent(ComputeFullExtent());
        m_viewSetByHost = 1;
        return S_OK;
    });
}

HRESULT CGeoMap::CenterAt(IPoint* point) {
    if (!point) return E_POINTER;
    return Guarded([&] {
        const CPointFloat64 p = ReadPoint(point);
        // Taken before the move and applied again after it, so that centering pans without
        // zooming.
        const double scale = m_scaler.GetMapScale();
        m_scaler.CenterAt(p);
        m_viewSetByHost = 1;
        m_scaler.SetMapScale(scale);
        return S_OK;
    });
}

HRESULT CGeoMap::ZoomIn(IPoint* point) {
    if (!point) return E_POINTER;
    return Guarded([&] {
        m_scaler.ZoomIn(ReadPoint(point));
        m_viewSetByHost = 1;
        return S_OK;
    });
}

HRESULT CGeoMap::ZoomOut(IPoint* point) {
    if (!point) return E_POINTER;
    return Guarded([&] {
        m_scaler.ZoomOut(ReadPoint(point));
        m_viewSetByHost = 1;
        return S_OK;
    });
}

HRESULT CGeoMap::ZoomScale(IPoint* point, double scale) {
    if (!point) return E_POINTER;
    return Guarded([&] {
        m_scaler.ZoomScale(ReadPoint(point), scale);
        return S_OK;
    });
}

HRESULT CGeoMap::get_MapScale(double* pVal) {
    if (!pVal) return E_POINTER;
    *pVal = m_scaler.GetMapScale();
    return S_OK;
}

HRESULT CGeoMap::put_MapScale(double newVal) {
    m_scaler.SetMapScale(newVal);
    return S_OK;
}

// Null clears the extent; a non-finite one is ignored and the previous value stays. The view does
// not move here: the extent counts the next time the full extent is computed.
HRESULT CGeoMap::SetCachedLayersExtent(IRectangle* extent) {
    return Guarded([&] {
        if (!extent) {
            m_cachedLayersExtent.SetEmpty();
        } else if (const DRect cached = ReadRectangle(extent); IsFiniteRect(cached)) {
            m_cachedLayersExtent = cached;
        }
        return S_OK;
    });
}

HRESULT CGeoMap::UseMapCenterInScaleCalculation(VARIANT_BOOL value) {
    // VARIANT_TRUE is -1, so the value is reduced to 1 or 0.
    m_scaler.SetUseCenter(value ? 1 : 0);
    return S_OK;
}

// Units.

HRESULT CGeoMap::get_MapUnit(eMeasureUnit* pVal) {
    if (!pVal) return E_POINTER;
    if (m_coordSystem) return m_coordSystem->get_Unit(pVal);
    *pVal = static_cast<eMeasureUnit>(m_scaler.GetUnit());
    return S_OK;
}

// Without a coordinate system the given unit is used. With one, its own unit is used, or the
// scaler's present unit if it cannot tell.
HRESULT CGeoMap::put_MapUnit(eMeasureUnit newVal) {
    eMeasureUnit unit = newVal;
    // A coordinate system decides the unit; the value given is then ignored.
    if (m_coordSystem && FAILED(m_coordSystem->get_Unit(&unit))) unit = static_cast<eMeasureUnit>(m_scaler.GetUnit());
    m_scaler.SetUnit(unit);
    return S_OK;
}

HRESULT CGeoMap::get_CoordinateSystem(ICoordSystem** pVal) {
    if (!pVal) return E_POINTER;
    *pVal = ComPtr<ICoordSystem>(m_coordSystem).detach();
    return S_OK;
}

HRESULT CGeoMap::putref_CoordinateSystem(ICoordSystem* newVal) {
    return Guarded([&] {
        m_coordSystem = ComPtr<ICoordSystem>(newVal);
        // Removing the system leaves the unit and the view as they were.
        if (!newVal) return S_OK;
        // Read before the unit and extents change. The old view's coordinates mean nothing in the
        // new system, so the map goes to the full extent and only the scale is carried over.
        const double scale = m_scaler.GetMapScale();
        eMeasureUnit unit = static_cast<eMeasureUnit>(m_scaler.GetUnit());
        if (SUCCEEDED(newVal->get_Unit(&unit))) m_scaler.SetUnit(unit);
        ZoomFullStep();
        // Now in the new system.
        m_scaler.SetVisibleExtent(ComputeFullExtent());
        m_scaler.SetMapScale(scale);
        return S_OK;
    });
}

void CGeoMap::OnLayerCoordSysChanged() {
    const double scale = m_scaler.GetMapScale();
    if (m_coordSystem) {
        // The map's own system has not changed, so the saved view is still valid in it and can be
        // restored once ZoomFull has refitted the scaler to the layers' new full extent.
        const DRect saved = m_scaler.GetFittedExtent();
        ZoomFull();
        if (!saved.IsEmpty()) m_scaler.SetVisibleExtent(saved);
    }
    m_scaler.SetMapScale(scale);
}

// Conversions.

HRESULT CGeoMap::ToMapPoint(int32_t X, int32_t Y, IPoint** result) {
    if (!result) return E_POINTER;
    return Guarded([&] {
        POINT device{X, Y};
        CPointFloat64 world;
        // The last argument picks the direction: 0 turns device into world, 1 world into device.
        // The side being converted to is overwritten.
        m_scaler.ConvertPoint(&world, &device, 0);
        *result = NewPoint(world.x, world.y).detach();
        return S_OK;
    });
}

HRESULT CGeoMap::FromMapPoint(IPoint* point, VARIANT* X, VARIANT* Y) {
    if (!point || !X || !Y) return E_POINTER;
    return Guarded([&] {
        // Cleared before the point is read, so an unreadable point leaves both empty. VariantClear
        // needs variants the caller has already initialized.
        VariantClear(X);
        VariantClear(Y);
        CPointFloat64 world = ReadPoint(point);
        POINT device{};
        // The scaler clamps device coordinates, so any world point gives a
        // defined pixel.
        m_scaler.ConvertPoint(&world, &device, 1);
        X->vt = VT_I4;
        X->lVal = device.x;
        Y->vt = VT_I4;
        Y->lVal = device.y;
        return S_OK;
    });
}

// The result is in map units: 10 pixels at 2.5 units per pixel give 25.
HRESULT CGeoMap::ToMapDistance(int32_t pixels, double* result) {
    if (!result) return E_POINTER;
    *result = pixels * m_scaler.GetUnitsPerPixel();
    return S_OK;
}

// Straight-line distance in the map's own units, so (0,0) to (3,4) gives 5. On a map in degrees
// the result is in degrees; ConvertDegrees gives miles. The result is zeroed first, so a failed
// call leaves 0.
HRESULT CGeoMap::MeasureDistance(IPoint* point1, IPoint* point2, double* result) {
    if (!result) return E_POINTER;
    *result = 0;
    if (!point1 || !point2) return E_POINTER;
    return Guarded([&] {
        const CPointFloat64 a = ReadPoint(point1);
        const CPointFloat64 b = ReadPoint(point2);
        *result = std::hypot(b.x - a.x, b.y - a.y);
        return S_OK;
    });
}

HRESULT CGeoMap::ConvertDegrees(IPoint* point1, IPoint* point2, double* result) {
    if (!result) return E_POINTER;
    *result = 0;
    if (!point1 || !point2) return E_POINTER;
    return Guarded([&] {
        const CPointFloat64 a = ReadPoint(point1);
        const CPointFloat64 b = ReadPoint(point2);
        // Statute miles: entry 0 of the distance index.
        *result = DistanceInUnits(b, a, 0);
        return S_OK;
    });
}

HRESULT CGeoMap::CalculateScale(double mapWidth, eMeasureUnit unit, int32_t imageWidth, double* result) {
    if (!result) return E_POINTER;
    *result = m_scaler.CalculateScale(mapWidth, unit, imageWidth);
    return S_OK;
}

HRESULT CGeoMap::ConvertDistance(double distance, eMeasureUnit from, eMeasureUnit to, double* result) {
    if (!result) return E_POINTER;
    *result = m_scaler.ConvertDistance(distance, from, to);
    return S_OK;
}

// Settings by code.

HRESULT CGeoMap::SetProp(int32_t code, double value) {
    switch (code) {
        case kPropMinUnitsPerPixel:
            // Once switched off (0 or less) the zoom-in limit stays off.
            if (m_scaler.GetMinUnitsPerPixel() > 0) m_scaler.SetMinUnitsPerPixel(value);
            break;
        // Fractions are dropped, so 300.9 is stored as 300, and NaN keeps the current value.
        case kPropOutputResolution: m_outputResolution = TruncToInt32(value, m_outputResolution); break;
        case kPropDpi: m_scaler.SetDpi(TruncToInt32(value, 0)); break;
        default: break;
    }
    return S_OK;
}

HRESULT CGeoMap::GetProp(int32_t code, double* result) {
    if (!result) return E_POINTER;
    switch (code) {
        case kPropMinUnitsPerPixel: *result = m_scaler.GetUnitsPerPixel(); break;
        case kPropOutputResolution: *result = m_outputResolution; break;
        case kPropDpi: *result = m_scaler.GetDpi(); break;
        // An unknown code leaves the caller's value untouched and still returns S_OK.
        default: break;
    }
    return S_OK;
}

}  // namespace korvel
